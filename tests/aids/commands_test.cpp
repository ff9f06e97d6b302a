// The menu commands: what each inserts, with one edit, and the modal windows they open.

#include "aidtests.h"

#include "aids/T_glf.h"
#include "aids/T_koto.h"
#include "aids/aidcommands.h"
#include "aids/compose.h"
#include "aids/phrases.h"
#include "aids/t_kao.h"
#include "aids/t_sen.h"
#include "tests/support/fakeeditbox.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using Command = void (*)(QWidget *, EditBox &);

struct InstantCommand
{
    const char *name;
    Command run;
};

const InstantCommand instantCommands[] = {
    {"mnuTempMailn", aids::mnuTempMailn},   {"mnuTempMailr", aids::mnuTempMailr},
    {"mnuTempMailb", aids::mnuTempMailb},   {"mnuTempMailt", aids::mnuTempMailt},
    {"mnuToolSpSnow", aids::mnuToolSpSnow}, {"mnuToolSpField", aids::mnuToolSpField},
    {"mnuToolSpSea", aids::mnuToolSpSea},
};

Command instantCommand(const QString &name)
{
    for (const InstantCommand &command : instantCommands) {
        if (name == QLatin1StringView(command.name))
            return command.run;
    }
    return nullptr;
}

// Runs a command that opens a modal window and, once the window is up, hands it to
// `act`. A window that `act` leaves open is closed afterwards, so that no test hangs;
// the result tells whether a modal window was seen at all.
bool withModalWindow(Command command, QWidget *owner, EditBox &box,
                     const std::function<void(QWidget *)> &act)
{
    bool seen = false;
    QTimer::singleShot(0, owner, [&] {
        QWidget *window = QApplication::activeModalWidget();
        seen = window != nullptr;
        if (!window)
            return;
        act(window);
        if (window->isVisible())
            window->close();
    });
    command(owner, box);
    return seen;
}

// A regular expression for one random sentence: a CR LF, four phrases, a CR LF, two
// phrases, each phrase captured from its own list and nothing else admitted.
QRegularExpression sentencePattern()
{
    QStringList lists;
    for (const Phrases &list : randomPhrases) {
        QStringList alternatives;
        for (QStringView phrase : list)
            alternatives << QRegularExpression::escape(phrase.toString());
        lists << u"("_s + alternatives.join(u'|') + u")"_s;
    }
    return QRegularExpression(u"\\A\r\n"_s + lists.mid(0, 4).join(QString()) + u"\r\n"_s +
                              lists.mid(4).join(QString()) + u"\\z"_s);
}

} // namespace

class CommandTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void instantCommandReplacesSelection_data();
    void instantCommandReplacesSelection();
    void pictureTwiceInARow();
    void randomDocumentDrawsEveryPhrase();

    void toolWindowsOpenModally_data();
    void toolWindowsOpenModally();
    void eachOpeningStartsAfresh();

private:
    QWidget *m_owner = nullptr;
};

void CommandTest::init()
{
    m_owner = new QWidget;
    m_owner->setObjectName(u"owner"_s);
    m_owner->setGeometry(80, 60, 640, 480); // within the offscreen screen of 800 × 600
    m_owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_owner));
}

void CommandTest::cleanup()
{
    delete m_owner;
    m_owner = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets())
        QVERIFY2(!window->isVisible(), qPrintable(window->objectName()));
}

void CommandTest::instantCommandReplacesSelection_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("inserted");
    QTest::newRow("通常") << u"mnuTempMailn"_s << u"拝啓\r\n\r\n敬具"_s;
    QTest::newRow("謹む") << u"mnuTempMailr"_s << u"謹啓\r\n\r\n敬具"_s;
    QTest::newRow("急用") << u"mnuTempMailb"_s << u"急啓\r\n\r\n草々"_s;
    QTest::newRow("返信") << u"mnuTempMailt"_s << u"拝復\r\n\r\n敬具"_s;
    QTest::newRow("雪") << u"mnuToolSpSnow"_s << ComposePicture(Picture::Snow);
    QTest::newRow("草原") << u"mnuToolSpField"_s << ComposePicture(Picture::Meadow);
    QTest::newRow("海") << u"mnuToolSpSea"_s << ComposePicture(Picture::Sea);
}

// The selected word is replaced by the whole text with one edit, the caret behind it.
void CommandTest::instantCommandReplacesSelection()
{
    QFETCH(QString, command);
    QFETCH(QString, inserted);
    FakeEditBox box;
    box.content = u"前文 選択語 後文"_s;
    box.setSelection(3, 3);
    const QColor text = box.textColour;
    const QColor background = box.backgroundColour;
    const double size = box.size;

    instantCommand(command)(m_owner, box);
    QCOMPARE(box.content, u"前文 "_s + inserted + u" 後文"_s);
    QCOMPARE(box.selectionStart(), 3 + int(inserted.size()));
    QCOMPARE(box.selectionLength(), 0);
    QCOMPARE(box.changes, 1);
    // Nothing but the text changes.
    QCOMPARE(box.textColour, text);
    QCOMPARE(box.backgroundColour, background);
    QCOMPARE(box.size, size);
    QCOMPARE(box.alignment, EditBox::Alignment::Left);
}

void CommandTest::pictureTwiceInARow()
{
    FakeEditBox box;
    aids::mnuToolSpSea(m_owner, box);
    aids::mnuToolSpSea(m_owner, box);
    const QString sea = ComposePicture(Picture::Sea);
    QCOMPARE(box.content, sea + sea);
    QCOMPARE(box.selectionStart(), int(box.content.size()));
    QCOMPARE(box.changes, 2);
}

// Over many uses every phrase of every list is drawn, and each use inserts exactly one
// sentence of the six lists in place of the selection, with one edit.
void CommandTest::randomDocumentDrawsEveryPhrase()
{
    const QRegularExpression sentence = sentencePattern();
    QVERIFY(sentence.isValid());
    std::array<QSet<QString>, 6> drawn;
    for (int use = 0; use < 10000; ++use) {
        FakeEditBox box;
        box.content = u"前選択後"_s;
        box.setSelection(1, 2);
        aids::mnuToolRandom(m_owner, box);
        QCOMPARE(box.changes, 1);
        QVERIFY(box.content.startsWith(u'前') && box.content.endsWith(u'後'));
        QCOMPARE(box.selectionStart(), int(box.content.size()) - 1);
        const QString inserted = box.content.mid(1, box.content.size() - 2);
        const QRegularExpressionMatch match = sentence.match(inserted);
        QVERIFY2(match.hasMatch(), qPrintable(inserted));
        for (int list = 0; list < 6; ++list)
            drawn[std::size_t(list)].insert(match.captured(list + 1));
    }
    for (const QSet<QString> &phrases : drawn)
        QCOMPARE(phrases.size(), phrasesPerList);
}

void CommandTest::toolWindowsOpenModally_data()
{
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("inserted");

    QTest::newRow("顔文字: double-click position 12") << u"t_kao"_s << 0 << u"( ; _ ; )"_s;
    QTest::newRow("文字線: OK with the initial contents") << u"t_sen"_s << 1 << u"☆☆☆☆☆☆☆☆☆☆"_s;
    QTest::newRow("簡易グラフ: 作成 with the initial texts")
        << u"T_glf"_s << 2
        << u" \r\n＿＿＿＿＿＿＿＿＿HF＿＿＿＿＿＿＿＿＿Max\r\n"_s + u"■"_s.repeated(20) +
               u"\r\n"_s + u"■"_s.repeated(16) + u"\r\n"_s + u"■"_s.repeated(12) + u"\r\n"_s +
               u"■"_s.repeated(8) + u"\r\n"_s + u"■"_s.repeated(4);
    QTest::newRow("ことわざ辞典: double-click 晴天の霹靂") << u"T_koto"_s << 3 << u"晴天の霹靂"_s;
}

// Each command opens its window modally over the document window, the window acts on
// its event, closes, and only then does the command return.
void CommandTest::toolWindowsOpenModally()
{
    QFETCH(QString, windowClass);
    QFETCH(int, command);
    QFETCH(QString, inserted);
    const Command commands[] = {aids::mnuToolKao, aids::mnuToolMozi, aids::mnuToolGraph,
                                aids::mnuToolKotowaza};
    FakeEditBox box;
    box.content = u"[選択]"_s;
    box.setSelection(1, 2);

    bool closed = false;
    const bool seen = withModalWindow(commands[command], m_owner, box, [&](QWidget *window) {
        QCOMPARE(QString::fromLatin1(window->metaObject()->className()), windowClass);
        QCOMPARE(window->parentWidget(), m_owner);
        QCOMPARE(window->windowModality(), Qt::ApplicationModal);
        const QPoint offset = window->frameGeometry().center() - m_owner->frameGeometry().center();
        QVERIFY(offset.manhattanLength() <= 2);
        if (auto *kao = qobject_cast<t_kao *>(window))
            doubleClickRow(kao->findChild<QListWidget *>(u"ListKao"_s), 12);
        else if (auto *koto = qobject_cast<T_koto *>(window))
            doubleClickRow(koto->findChild<QListWidget *>(u"kotowaza"_s), 27);
        else
            QTest::mouseClick(window->findChild<QPushButton *>(u"Command1"_s), Qt::LeftButton);
        closed = !window->isVisible();
    });
    QVERIFY(seen);
    QVERIFY(closed);
    QCOMPARE(box.content, u"["_s + inserted + u"]"_s);
    QCOMPARE(box.selectionStart(), 1 + int(inserted.size()));
    QCOMPARE(box.changes, 1);
    QVERIFY(m_owner->findChildren<QDialog *>().isEmpty()); // discarded after closing
}

// Nothing survives from one opening to the next.
void CommandTest::eachOpeningStartsAfresh()
{
    FakeEditBox box;
    const auto edit = [](QWidget *window) {
        window->findChild<QLineEdit *>(u"textnom"_s)->setText(u"5"_s);
        window->findChild<QLineEdit *>(u"Cmbmozisen"_s)->setText(u"x"_s);
    };
    QVERIFY(withModalWindow(aids::mnuToolMozi, m_owner, box, edit));
    QString count;
    QString pattern;
    QVERIFY(withModalWindow(aids::mnuToolMozi, m_owner, box, [&](QWidget *window) {
        count = window->findChild<QLineEdit *>(u"textnom"_s)->text();
        pattern = window->findChild<QLineEdit *>(u"Cmbmozisen"_s)->text();
    }));
    QCOMPARE(count, u"10"_s);
    QCOMPARE(pattern, u"☆"_s);

    QVERIFY(withModalWindow(aids::mnuToolGraph, m_owner, box, [](QWidget *window) {
        window->findChild<QLineEdit *>(u"Text1"_s)->setText(u"0"_s);
        QTest::mouseClick(window->findChild<QPushButton *>(u"Command1"_s), Qt::LeftButton);
    }));
    QString maximum;
    QVERIFY(withModalWindow(aids::mnuToolGraph, m_owner, box, [&](QWidget *window) {
        maximum = window->findChild<QLineEdit *>(u"Text1"_s)->text();
    }));
    QCOMPARE(maximum, u"100"_s);
    QCOMPARE(box.changes, 1); // the error graph of the first opening only
}

static RegisterTest<CommandTest> registerCommandTest;

#include "commands_test.moc"
