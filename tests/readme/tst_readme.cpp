/*
 * Checks the readme text, the form that collects its entries and the command that opens the form.
 * The composition tests fill a ReadmeFields and pick lines out of what ComposeReadme returns; the
 * form tests build a w_rm on a FakeEditBox and reach its controls by object name. The last tests
 * go through DocumentWindow and ReadmeCommand, where a timer set beforehand acts inside the modal
 * wizard's event loop. The form's initial entries are compared with a fixture file as CP932 bytes,
 * and cleanup() checks after each test that no wizard is still visible.
 */
#include "platform/encodings/cp932.h"
#include "readme/composereadme.h"
#include "readme/readmecommand.h"
#include "readme/w_rm.h"
#include "tests/support/fakeeditbox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

using namespace Qt::StringLiterals;

using Field = QString ReadmeFields::*;
// QtTest stores table values by meta type, so the member pointer has to be declared before it can
// be a column. A row can then name the field it sets or reads.
Q_DECLARE_METATYPE(Field)

namespace {

// Splitting at the full pair leaves a lone line feed inside its line, where a comparison shows it.
const QString CrLf = u"\r\n"_s;

// Reads the file without QIODevice::Text, so its line ends stay as stored and are compared too.
// The function returns a value, which rules out QVERIFY; qFatal ends the program instead.
QByteArray initialEntriesFixture()
{
    QFile file(QStringLiteral(INITIAL_ENTRIES_FIXTURE));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", INITIAL_ENTRIES_FIXTURE);
    return file.readAll();
}

// The lines of `text` that follow the line `after` and precede the first line that
// starts with `before`.
QStringList linesBetween(const QString &text, const QString &after, const QString &before)
{
    const QStringList lines = text.split(CrLf);
    // `after` has to equal a whole line. If no line does, indexOf gives -1 and first becomes 0, so
    // the result starts at the top of the text.
    const qsizetype first = lines.indexOf(after) + 1;
    qsizetype last = first;
    // Only the beginning has to match here, so callers can pass part of a line. Without a match
    // the result runs to the end of the text.
    while (last < lines.size() && !lines[last].startsWith(before))
        ++last;
    return lines.mid(first, last - first);
}

// Looks through all descendants for a control with this type and object name. A wrong name or type
// ends the program here, so callers can use the result without a null check; the window still owns
// it.
template <typename T> T *child(QWidget &window, const char *name)
{
    T *found = window.findChild<T *>(QLatin1StringView(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

void trigger(QWidget &window, const char *action)
{
    child<QAction>(window, action)->trigger();
}

// A stand-in for the document window: a widget to own the wizard and a field to type in.
struct DocumentWindow
{
    // Declared first because the members below take its address. It is therefore destroyed last,
    // and deletes the children it still has, the field among them.
    QWidget window;
    QLineEdit *typing = new QLineEdit(&window);
    FakeEditBox box;
    ReadmeCommand command{&window, box};

    DocumentWindow()
    {
        (new QVBoxLayout(&window))->addWidget(typing);
        // The window has to be shown before type() is used: windowHandle() gives null until the
        // native window exists.
        window.resize(600, 400);
        window.show();
        // Keys sent to the window go to the widget with the focus, so the field must have it for
        // type() to reach it.
        typing->setFocus();
    }

    // Types one character into the document window as the window system would deliver
    // it, so that a modal window in front of it blocks the key.
    void type(char character) { QTest::keyClick(window.windowHandle(), character); }

    // Calls run() and, once the modal wizard is shown, hands it to `act`, which must
    // close it. Returns whether the modal wizard was found.
    bool runWithModal(const std::function<void(w_rm &)> &act)
    {
        bool found = false;
        // Has to be set before run(), which does not return while the modal wizard is open. The
        // timer fires once an event loop runs, and that is the wizard's own. If run() opens no
        // modal wizard, the callback comes later and does nothing when it finds none.
        QTimer::singleShot(0, &window, [&] {
            // The cast also gives null for a modal window of another class, so only a w_rm is
            // handed to `act`.
            if (auto *wizard = qobject_cast<w_rm *>(QApplication::activeModalWidget())) {
                found = true;
                act(*wizard);
            }
        });
        // A wizard that stays open would hang the test; close it after a while.
        QTimer guard;
        guard.setSingleShot(true);
        guard.callOnTimeout([] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        // Five seconds. The guard is a local object, so it stops when this function returns and
        // cannot close a wizard of a later call.
        guard.start(5000);
        command.run();
        return found;
    }

    // A closed wizard remains a child of the window until its deletion is carried out, so being a
    // child does not mean being open; only visible ones count.
    QList<w_rm *> visibleWizards() const
    {
        QList<w_rm *> shown;
        for (w_rm *wizard : window.findChildren<w_rm *>())
            if (wizard->isVisible())
                shown << wizard;
        return shown;
    }
};

} // namespace

// QtTest runs the private slots in the order of their declaration. A slot ending in _data fills
// the table for the slot of the same name, which then runs once for each row, and cleanup()
// follows every such run.
class ReadmeTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    // The composition
    void headerLines_data();
    void headerLines();
    void copyrightAndLiability_data();
    void copyrightAndLiability();
    void redistribution_data();
    void redistribution();
    void sectionHeadings_data();
    void sectionHeadings();

    // The form
    void initialEntriesGiveTheFixture();
    void captions_data();
    void captions();
    void comboBoxes_data();
    void comboBoxes();
    void textBoxes();
    void initialChoices();
    void optionPairsAreIndependent();
    void typedComboText_data();
    void typedComboText();
    void insertion_data();
    void insertion();

    // Opening, closing and reset
    void quitInsertsNothingAndNextOpeningIsFresh();
    void resetShowsFreshModelessWizard();
    void modelessWizardLifecycle();
};

void ReadmeTest::cleanup()
{
    // Dialogs that have a parent are top-level widgets too, so wizards owned by a document window
    // are covered. A hidden one that waits for deletion passes.
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY2(!(qobject_cast<w_rm *>(widget) && widget->isVisible()), "a wizard was left open");
}

void ReadmeTest::headerLines_data()
{
    QTest::addColumn<Field>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("expected");

    // Every other field is empty.
    QTest::newRow("empty number") << &ReadmeFields::title << u""_s << 1
                                  << u"=================================================="
                                     u"softwere#==="_s;
    // The number goes between "#" and "===" unpadded, so 042 gives "#042===" and an empty one
    // "#===".
    QTest::newRow("number")
        << &ReadmeFields::number << u"042"_s << 1
        << u"==================================================softwere#042==="_s;
    QTest::newRow("empty title ends in colon space")
        << &ReadmeFields::title << u""_s << 2 << u"【タイトル】 : "_s;
    // Nothing is trimmed: the two leading blanks and the trailing one all reach the text.
    QTest::newRow("title kept with its blanks")
        << &ReadmeFields::title << u"  題 名 "_s << 2 << u"【タイトル】 :   題 名 "_s;
    QTest::newRow("genre") << &ReadmeFields::genre << u"RPG"_s << 3 << u"【ジャンル】 : RPG"_s;
    QTest::newRow("data name") << &ReadmeFields::dataName << u"a.exe"_s << 4
                               << u"【データ名】 : a.exe"_s;
    QTest::newRow("author") << &ReadmeFields::author << u"ABC"_s << 5 << u"【製作者名】 : ABC"_s;
    // The separators of the date do not depend on its parts: a year alone gives "1999:/", a month
    // alone ":13/".
    QTest::newRow("year only") << &ReadmeFields::year << u"1999"_s << 6
                               << u"【製作年:月/日】 : 1999:/"_s;
    // Entries are free text, so a month of 13 passes through unchanged.
    QTest::newRow("month only") << &ReadmeFields::month << u"13"_s << 6
                                << u"【製作年:月/日】 : :13/"_s;
    QTest::newRow("part of month only")
        << &ReadmeFields::monthPart << u"下旬"_s << 6 << u"【製作年:月/日】 : :/下旬"_s;
    // An empty kind leaves two blanks side by side, one after the colon and one before the
    // bracket.
    QTest::newRow("empty kind keeps the tail")
        << &ReadmeFields::kind << u""_s << 7
        << u"【ソフト種別】 :   (著作権等に関しては下記をご覧ください。)"_s;
    QTest::newRow("systems") << &ReadmeFields::systems << u"Windows98"_s << 8
                             << u"【対応ＯＳ】 : Windows98"_s;
    QTest::newRow("runtime") << &ReadmeFields::runtime << u"不必要"_s << 9
                             << u"【必要ＤＬＬ】 : 不必要"_s;
    QTest::newRow("mail") << &ReadmeFields::mail << u"a@b"_s << 10 << u"【メール宛先】 : a@b"_s;
    QTest::newRow("web") << &ReadmeFields::web << u"x"_s << 11 << u"【ホームページ】 : x"_s;
    QTest::newRow("environment") << &ReadmeFields::environment << u"特に指定はなし"_s << 12
                                 << u"【推奨環境】 : 特に指定はなし"_s;
    QTest::newRow("archive") << &ReadmeFields::archive << u"zip形式"_s << 13
                             << u"【圧縮形式】 : zip形式"_s;
    QTest::newRow("closing rule") << &ReadmeFields::title << u""_s << 14 << QString(63, u'=');
}

void ReadmeTest::headerLines()
{
    QFETCH(Field, field);
    QFETCH(QString, value);
    QFETCH(int, line);
    QFETCH(QString, expected);

    ReadmeFields fields;
    // Sets the one member the row points to; the other text fields keep their empty default.
    fields.*field = value;
    const QString text = ComposeReadme(fields);
    QVERIFY(text.startsWith(CrLf));
    QVERIFY(text.endsWith(CrLf));
    // value() gives an empty string for a line that does not exist, so a text that is too short
    // fails the comparison and does not stop the program.
    QCOMPARE(text.split(CrLf).value(line), expected);
}

void ReadmeTest::copyrightAndLiability_data()
{
    QTest::addColumn<ReadmeFields::Copyright>("copyright");
    QTest::addColumn<ReadmeFields::Liability>("liability");
    QTest::addColumn<QStringList>("expected");

    const QString copyrightOpening =
        u">このソフト（プログラム及び関連ドキュメントを含める）の著作権は"_s;
    const QStringList kept = {
        copyrightOpening,
        u"製作者:ABCに属すこととします。よって日本国著作権法および"_s,
        u"国際条約の規定によって保護されている為、基本的に無断での使用、"_s,
        u"公開等は禁じられています。"_s,
    };
    const QStringList waived = {copyrightOpening, u"フリーとします。\u3000\u3000製作者：ABC"_s};
    const QString liabilityOpening =
        u">このソフト（プログラム及び関連ドキュメントを含める）を使用した"_s;
    const QStringList notLiable = {
        u"『免責事項』"_s,
        liabilityOpening,
        u"いかなる問題に対しても、作者（著作者）は、一切の責任を負わない"_s,
        u"ものとします。"_s,
    };
    const QStringList askTheAuthor = {
        u"『免責事項』"_s,
        liabilityOpening,
        u"際の問題は、作者に問い合わせてください。"_s,
    };
    using C = ReadmeFields::Copyright;
    using L = ReadmeFields::Liability;
    QTest::newRow("kept, not liable") << C::Kept << L::None << kept + notLiable;
    QTest::newRow("kept, ask the author") << C::Kept << L::Author << kept + askTheAuthor;
    QTest::newRow("waived, not liable") << C::Waived << L::None << waived + notLiable;
    QTest::newRow("waived, ask the author") << C::Waived << L::Author << waived + askTheAuthor;
}

void ReadmeTest::copyrightAndLiability()
{
    QFETCH(ReadmeFields::Copyright, copyright);
    QFETCH(ReadmeFields::Liability, liability);
    QFETCH(QStringList, expected);

    ReadmeFields fields;
    fields.author = u"ABC"_s;
    fields.copyright = copyright;
    fields.liability = liability;
    const QString text = ComposeReadme(fields);
    QCOMPARE(linesBetween(text, u"『著作権について』"_s, u"『配布,転載に関して』"_s), expected);
    // The author's name appears a second time in the closing lines, after two blanks.
    QVERIFY(text.endsWith(u"このソフトをご使用いただき、ありがとうございます。  ABC"_s + CrLf +
                          u"バグの発見等、ご一報いただければ幸いです。"_s + CrLf));
}

// The choice is the text of a list item and has to match it exactly. A text that matches none adds
// no lines and raises no error.
void ReadmeTest::redistribution_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("nothing chosen") << QString() << QStringList();
    // One empty line is expected here, which is a list with one empty string; the row above
    // expects a list with no entries.
    QTest::newRow("blank adds an empty line") << u"それ以外（空白）"_s << QStringList{QString()};
    QTest::newRow("allowed with notice")
        << u"許可－連絡要"_s
        << QStringList{u">このプログラム・関連ドキュメントの利益を伴わない再配布、"_s,
                       u"または転載等は基本的に自由としますが、その際は作者への"_s,
                       u"連絡を必要とし、また一切のデータはオリジナルの場合に限ります。"_s};
    QTest::newRow("allowed without notice")
        << u"許可－連絡無"_s
        << QStringList{u">このプログラム・関連ドキュメントの利益を伴わない再配布、"_s,
                       u"または転載等は基本的に自由とします。その際作者への"_s,
                       u"連絡を必要としません。※一切のデータはオリジナルの場合に限ります。"_s};
    QTest::newRow("forbidden") << u"不許可"_s
                               << QStringList{
                                      u">このプログラム・関連ドキュメントの再配布、または転載"_s,
                                      u"等は基本的に禁止とします。"_s};
    QTest::newRow("near miss is no item") << u"不許可 "_s << QStringList();
    // The item contains a full-width dash. The half-width one looks alike but is another
    // character, so no rule is found.
    QTest::newRow("half-width dash is no item") << u"許可-連絡要"_s << QStringList();
}

void ReadmeTest::redistribution()
{
    QFETCH(QString, choice);
    QFETCH(QStringList, expected);

    ReadmeFields fields;
    fields.redistribution = choice;
    QCOMPARE(
        linesBetween(ComposeReadme(fields), u"『配布,転載に関して』"_s, u"このソフトをご使用"_s),
        expected);
}

// The numbers in "ticked" are indexes into ReadmeFields::sections, and the expected headings stand
// in the order of these indexes.
void ReadmeTest::sectionHeadings_data()
{
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QStringList>("expected");

    const QStringList headings = {
        u"『内容説明』"_s, u"『操作ガイド』"_s, u"『進行・概要』"_s, u"『ファイル構成』"_s,
        u"『ＦＡＱ』"_s,   u"『更新履歴』"_s,   u"『THANKS』"_s,
    };
    // Row names are the form's check boxes: index 0 belongs to Check5 and index 6 to Check11. This
    // array and the headings need at least SectionCount entries, since the loop below reads both
    // by index.
    const char *names[] = {"Check5", "Check6", "Check7", "Check8", "Check9", "Check10", "Check11"};
    QTest::newRow("none") << QList<int>() << QStringList();
    for (int i = 0; i < ReadmeFields::SectionCount; ++i)
        QTest::newRow(names[i]) << QList<int>{i} << QStringList{headings[i]};
    // The sections are ticked from last to first, yet the headings come out from first to last,
    // because ticking only sets flags.
    QTest::newRow("all seven in order") << QList<int>{6, 5, 4, 3, 2, 1, 0} << headings;
    QTest::newRow("first and last") << QList<int>{6, 0} << QStringList{headings[0], headings[6]};
}

void ReadmeTest::sectionHeadings()
{
    QFETCH(QList<int>, ticked);
    QFETCH(QStringList, expected);

    ReadmeFields fields;
    // The headings have no line of their own in front of them. Choosing this rule puts a known
    // line there, the last one of the rule, from which linesBetween can start.
    fields.redistribution = u"不許可"_s;
    for (int section : ticked)
        fields.sections[section] = true;
    QCOMPARE(linesBetween(ComposeReadme(fields), u"等は基本的に禁止とします。"_s,
                          u"このソフトをご使用"_s),
             expected);
}

void ReadmeTest::initialEntriesGiveTheFixture()
{
    FakeEditBox box;
    w_rm wizard(box, nullptr);
    wizard.show();
    trigger(wizard, "mnuFileSaveAs");

    // Compares bytes and not strings, so the encoding and the line ends must match the fixture as
    // well.
    QCOMPARE(encodeCp932(box.content), initialEntriesFixture());
    // The whole readme has to arrive as a single change of the edit box.
    QCOMPARE(box.changes, 1);
    QVERIFY(!wizard.isVisible());
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
}

void ReadmeTest::captions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");

    const std::pair<const char *, QString> captions[] = {
        {"mnuFile", u"ファイル(&F)"_s},
        {"mnuFileSaveAs", u"readme生成(&S)"_s},
        {"mnuQuit", u"終了(&X)"_s},
        {"mnuEdit", u"編集(&E)"_s},
        {"mnuEditReset", u"すべて初期化(&R)"_s},
        {"Label1", u"タイトル"_s},
        {"Label2", u"ジャンル"_s},
        {"Label3", u"データ名"_s},
        {"Label4", u"製作者"_s},
        {"Label5", u"製作日"_s},
        {"Label6", u"種別"_s},
        {"Label7", u"対応OS"_s},
        {"Label8", u"必要DLL"_s},
        {"Label9", u"メール"_s},
        {"Label10", u"アドレス"_s},
        {"Label11", u"推奨環境"_s},
        {"Label12", u"圧縮形式"_s},
        {"Label18", u"S.W番号"_s},
        {"Label15", u"著作権"_s},
        {"Option1", u"確保"_s},
        {"Option2", u"放棄(※)"_s},
        {"Label14", u"免責事項"_s},
        {"Label17", u"いかなる責任を"_s},
        {"Option3", u"負わない"_s},
        {"Option4", u"負う(※)"_s},
        {"Label13", u"転載・配布"_s},
        {"Label16", u"\u2015\u2015\u3000雛形\u3000\u2015\u2015"_s},
        {"Check5", u"内容説明"_s},
        {"Check6", u"操作ガイド"_s},
        {"Check7", u"進行・概要"_s},
        {"Check8", u"ファイル構成"_s},
        {"Check9", u"FAQ"_s},
        {"Check10", u"更新履歴"_s},
        {"Check11", u"THANKS"_s},
    };
    // The control's name is also the name of the row, so a failure tells which control it
    // concerns.
    for (const auto &[name, caption] : captions)
        QTest::newRow(name) << QString::fromLatin1(name) << caption;
}

void ReadmeTest::captions()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);

    FakeEditBox box;
    w_rm wizard(box, nullptr);
    QCOMPARE(wizard.windowTitle(), u"read me作成ウィザード"_s);
    // Looked up as a plain QObject because the table mixes menus, actions, labels and buttons.
    QObject *control = wizard.findChild<QObject *>(name);
    QVERIFY(control);
    // A QMenu has a title and no "text" property. The other kinds all have that property, so one
    // generic read serves them.
    if (auto *menu = qobject_cast<QMenu *>(control))
        QCOMPARE(menu->title(), caption);
    else
        QCOMPARE(control->property("text").toString(), caption);
}

// The initial text is kept apart from the items because it need not be one of them: Combo2 starts
// with "01" while its list begins at "02".
void ReadmeTest::comboBoxes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initialText");
    QTest::addColumn<QStringList>("items");

    QTest::newRow("Combo6 genre") << u"Combo6"_s << u"オールラウンド"_s
                                  << QStringList{
                                         u"シミュレーション"_s, u"RPG"_s,
                                         u"テーブルゲーム"_s,   u"ツール"_s,
                                         u"アドベンチャー"_s,   u"マルチメディアプレイヤー"_s,
                                         u"デジタルノベル"_s,   u"その他"_s};
    QTest::newRow("Combo1 year") << u"Combo1"_s << u"非公開"_s
                                 << QStringList{u"2001"_s, u"2002"_s, u"2003"_s, u"不明"_s};
    QTest::newRow("Combo2 month, initial text no item")
        << u"Combo2"_s << u"01"_s
        << QStringList{u"02"_s, u"03"_s, u"04"_s, u"05"_s, u"06"_s, u"07"_s,
                       u"08"_s, u"09"_s, u"10"_s, u"11"_s, u"12"_s};
    QTest::newRow("Combo3 part of month")
        << u"Combo3"_s << u"日付"_s << QStringList{u"初旬"_s, u"中旬"_s, u"下旬"_s};
    QTest::newRow("Combo5 kind") << u"Combo5"_s << u"非設定"_s
                                 << QStringList{u"free soft"_s,    u"free were"_s,
                                                u"フリーソフト"_s, u"フリーウェア"_s,
                                                u"share were"_s,   u"シェアウェア"_s,
                                                u"カンパウェア"_s, u"フリーウェア（寄付歓迎）"_s,
                                                u"メールウェア"_s};
    QTest::newRow("Combo4 systems")
        << u"Combo4"_s << u"不明"_s
        << QStringList{u"Windows98"_s, u"Windows95"_s, u"Windows2000"_s,
                       u"WindowsNT"_s, u"WindowsMe"_s, u"Windows汎用"_s};
    QTest::newRow("Combo7 runtime")
        << u"Combo7"_s << u"不明"_s
        << QStringList{u"VB6ランタイム"_s, u"VB5ランタイム"_s, u"VB4ランタイム"_s, u"不必要"_s};
    QTest::newRow("Combo8 mail placeholder") << u"Combo8"_s << u"***@*"_s << QStringList{u"@"_s};
    QTest::newRow("Combo9 web placeholder")
        << u"Combo9"_s << u"http://www.***"_s << QStringList{u"http://www."_s};
    QTest::newRow("Combo10 environment")
        << u"Combo10"_s << u"メモリ64MB以上"_s
        << QStringList{u"266MHz以上,メモリ64MB以上"_s, u"150MHz以上,メモリ64MB以上"_s,
                       u"特に指定はなし"_s};
    QTest::newRow("Combo11 archive")
        << u"Combo11"_s << u"不明"_s
        << QStringList{u"zip形式"_s, u"lzh形式"_s, u"cab形式"_s, u"exe形式"_s, u"自己解凍形式"_s};
    QTest::newRow("Combo12 number, initial text also an item")
        << u"Combo12"_s << u"000"_s
        << QStringList{u"001"_s, u"002"_s, u"003"_s, u"004"_s, u"005"_s, u"000"_s};
}

void ReadmeTest::comboBoxes()
{
    QFETCH(QString, name);
    QFETCH(QString, initialText);
    QFETCH(QStringList, items);

    FakeEditBox box;
    w_rm wizard(box, nullptr);
    auto *combo = wizard.findChild<QComboBox *>(name);
    QVERIFY(combo);
    QVERIFY(combo->isEditable());
    // For an editable combo box currentText() is what stands in its edit field, whether or not it
    // is an item.
    QCOMPARE(combo->currentText(), initialText);
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i)
        shown << combo->itemText(i);
    QCOMPARE(shown, items);
}

void ReadmeTest::textBoxes()
{
    FakeEditBox box;
    w_rm wizard(box, nullptr);
    const std::pair<const char *, QString> boxes[] = {
        {"Text1", u"非設定"_s}, {"Text3", u".exe"_s}, {"Text4", u"非公開"_s}};
    for (const auto &[name, initial] : boxes) {
        auto *edit = child<QLineEdit>(wizard, name);
        QCOMPARE(edit->text(), initial);
        // QLineEdit cuts text at 32767 characters unless told otherwise, so 40000 characters
        // survive only if the form raises that limit.
        const QString longText(40000, u'字');
        edit->setText(longText);
        QCOMPARE(edit->text(), longText); // no length limit
    }
}

void ReadmeTest::initialChoices()
{
    FakeEditBox box;
    w_rm wizard(box, nullptr);
    wizard.show();
    QVERIFY(child<QRadioButton>(wizard, "Option1")->isChecked());
    QVERIFY(!child<QRadioButton>(wizard, "Option2")->isChecked());
    QVERIFY(child<QRadioButton>(wizard, "Option3")->isChecked());
    QVERIFY(!child<QRadioButton>(wizard, "Option4")->isChecked());

    auto *list = child<QListWidget>(wizard, "List1");
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    QCOMPARE(items, (QStringList{u"それ以外（空白）"_s, u"許可－連絡要"_s, u"許可－連絡無"_s,
                                 u"不許可"_s}));
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(!list->isSortingEnabled());
    // Giving the list the focus must not choose a rule for the user.
    list->setFocus(Qt::TabFocusReason);
    QVERIFY(list->selectedItems().isEmpty());
    // Without a selection the rule is empty, for which ComposeReadme writes no redistribution
    // lines.
    QCOMPARE(wizard.fields().redistribution, QString());

    for (const char *name :
         {"Check5", "Check6", "Check7", "Check8", "Check9", "Check10", "Check11"})
        QVERIFY2(!child<QCheckBox>(wizard, name)->isChecked(), name);

    // Index 3 is the fourth item, 不許可, and its text is passed on as it stands.
    list->item(3)->setSelected(true);
    QCOMPARE(wizard.fields().redistribution, u"不許可"_s);
    wizard.close();
}

void ReadmeTest::optionPairsAreIndependent()
{
    FakeEditBox box;
    w_rm wizard(box, nullptr);
    auto option = [&](const char *name) { return child<QRadioButton>(wizard, name); };
    // Gives one digit for each of Option1 to Option4, 1 for checked: "1010" means Option1 and
    // Option3.
    auto checked = [&] {
        QString state;
        for (const char *name : {"Option1", "Option2", "Option3", "Option4"})
            state += option(name)->isChecked() ? u'1' : u'0';
        return state;
    };
    QCOMPARE(checked(), u"1010"_s);
    option("Option2")->click();
    // Choosing Option2 clears Option1 and leaves Option3 alone. Were the four buttons in one
    // exclusive group, this click would clear Option3 too and give "0100".
    QCOMPARE(checked(), u"0110"_s);
    option("Option4")->click();
    QCOMPARE(checked(), u"0101"_s);
    option("Option1")->click();
    QCOMPARE(checked(), u"1001"_s);
    option("Option3")->click();
    QCOMPARE(checked(), u"1010"_s);
    option("Option3")->click(); // clicking the chosen one keeps it
    QCOMPARE(checked(), u"1010"_s);
}

void ReadmeTest::typedComboText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Field>("field");

    QTest::newRow("year missing from the list") << u"Combo1"_s << u"1999"_s << &ReadmeFields::year;
    // 20 begins the items 2001, 2002 and 2003. The completion an editable combo box has by default
    // would extend it, so the field must keep exactly what was typed.
    QTest::newRow("prefix of an item is not completed")
        << u"Combo1"_s << u"20"_s << &ReadmeFields::year;
    QTest::newRow("case differs from an item")
        << u"Combo5"_s << u"Free Soft"_s << &ReadmeFields::kind;
    QTest::newRow("emptied field") << u"Combo6"_s << QString() << &ReadmeFields::genre;
    QTest::newRow("month beyond the list") << u"Combo2"_s << u"13"_s << &ReadmeFields::month;
}

void ReadmeTest::typedComboText()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(Field, field);

    FakeEditBox box;
    w_rm wizard(box, nullptr);
    wizard.show();
    auto *combo = wizard.findChild<QComboBox *>(name);
    QVERIFY(combo);
    // Counted before typing, because an editable combo box by default adds the entered text to its
    // list on Return.
    const int items = combo->count();
    combo->setFocus();
    // The initial text is selected and deleted first, so that the keys replace it. In the row with
    // no text to type, the field simply stays empty.
    combo->lineEdit()->selectAll();
    QTest::keyClick(combo->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(combo->lineEdit(), typed);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);

    QCOMPARE(wizard.fields().*field, typed);
    QCOMPARE(combo->count(), items); // the typed text is not added to the list
    QVERIFY(wizard.isVisible());     // Enter does not close the wizard

    // Choosing an item afterwards puts the item's text into the field.
    combo->setCurrentIndex(combo->count() - 1);
    QCOMPARE(wizard.fields().*field, combo->itemText(combo->count() - 1));
    wizard.close();
}

// "before" and "after" are the parts of the document expected to remain on either side of the
// inserted text.
void ReadmeTest::insertion_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    QTest::newRow("empty document") << QString() << 0 << 0 << QString() << QString();
    QTest::newRow("caret inside a line splits it")
        << u"abc\r\ndef"_s << 1 << 0 << u"a"_s << u"bc\r\ndef"_s;
    QTest::newRow("caret at the end") << u"abc"_s << 3 << 0 << u"abc"_s << QString();
    // A line break counts as two characters. Four from position 2 in "abc\r\ndef" are c, CR, LF
    // and d, which leaves "ab" and "ef".
    QTest::newRow("selection is replaced") << u"abc\r\ndef"_s << 2 << 4 << u"ab"_s << u"ef"_s;
    QTest::newRow("whole text selected") << u"abc"_s << 0 << 3 << QString() << QString();
}

void ReadmeTest::insertion()
{
    QFETCH(QString, document);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, before);
    QFETCH(QString, after);

    FakeEditBox box;
    box.content = document;
    box.setSelection(start, length);
    w_rm wizard(box, nullptr);
    wizard.show();
    child<QLineEdit>(wizard, "Text4")->setText(u"ABC"_s);
    // Composed from the same entries before the action is triggered, because that closes the
    // wizard.
    const QString readme = ComposeReadme(wizard.fields());
    trigger(wizard, "mnuFileSaveAs");

    QCOMPARE(box.content, before + readme + after);
    // The caret ends up right behind the inserted text with nothing selected. With "a" before it,
    // that is 1 plus the length of the readme.
    QCOMPARE(box.selectionStart(), int(before.size() + readme.size()));
    QCOMPARE(box.selectionLength(), 0);
    QCOMPARE(box.changes, 1);
    QVERIFY(!wizard.isVisible());
}

void ReadmeTest::quitInsertsNothingAndNextOpeningIsFresh()
{
    DocumentWindow document;
    document.box.content = u"keep"_s;

    QVERIFY(document.runWithModal([](w_rm &wizard) {
        // Changes a text box, a combo box and a check box, so that the second opening below would
        // show any entry carried over from this one.
        child<QLineEdit>(wizard, "Text1")->setText(u"changed"_s);
        child<QComboBox>(wizard, "Combo1")->setEditText(u"1999"_s);
        child<QCheckBox>(wizard, "Check9")->setChecked(true);
        trigger(wizard, "mnuQuit");
    }));
    QCOMPARE(document.box.content, u"keep"_s);
    QCOMPARE(document.box.changes, 0);
    QVERIFY(document.visibleWizards().isEmpty());

    QByteArray composed;
    QVERIFY(document.runWithModal([&](w_rm &wizard) {
        // The entries have to be read inside the callback, while the wizard is open; the composed
        // bytes are kept for the check after run() has returned.
        composed = encodeCp932(ComposeReadme(wizard.fields()));
        wizard.close(); // the close box
    }));
    QCOMPARE(composed, initialEntriesFixture());
    QCOMPARE(document.box.changes, 0);
}

void ReadmeTest::resetShowsFreshModelessWizard()
{
    DocumentWindow document;
    // The callback only records what it sees and the checks follow after run(). A failing QVERIFY
    // in the lambda would leave just the lambda, skip the reset and keep the wizard open until the
    // guard closes it.
    bool modal = false;
    QString typedWhileModal;

    QVERIFY(document.runWithModal([&](w_rm &wizard) {
        modal = wizard.isModal() && wizard.parentWidget() == &document.window;
        document.type('x');
        typedWhileModal = document.typing->text();
        // The next lines change one control of each kind, so a reset that missed a kind would show
        // in the comparison with the fixture.
        child<QLineEdit>(wizard, "Text1")->setText(u"changed"_s);
        child<QComboBox>(wizard, "Combo12")->setEditText(u"123"_s);
        child<QRadioButton>(wizard, "Option2")->setChecked(true);
        child<QRadioButton>(wizard, "Option4")->setChecked(true);
        child<QListWidget>(wizard, "List1")->item(1)->setSelected(true);
        child<QCheckBox>(wizard, "Check11")->setChecked(true);
        // Closes the modal wizard, which lets run() return, and leaves a new one open.
        trigger(wizard, "mnuEditReset");
    }));
    QVERIFY(modal);
    QCOMPARE(typedWhileModal, QString()); // the modal wizard blocked the document

    // run() has returned; a fresh wizard is shown without modality.
    const QList<w_rm *> shown = document.visibleWizards();
    QCOMPARE(shown.size(), 1);
    w_rm *wizard = shown.first();
    QVERIFY(!wizard->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    // Matching the fixture means that none of the entries changed above is left.
    QCOMPARE(encodeCp932(ComposeReadme(wizard->fields())), initialEntriesFixture());

    // The same kind of key press that was blocked before now reaches the field, although a wizard
    // is still open.
    document.type('y');
    QCOMPARE(document.typing->text(), u"y"_s);
    QCOMPARE(document.box.changes, 0);
    wizard->close();
}

void ReadmeTest::modelessWizardLifecycle()
{
    DocumentWindow document;
    QVERIFY(document.runWithModal([](w_rm &wizard) { trigger(wizard, "mnuEditReset"); }));
    // A QPointer becomes null when its object is deleted, which is how the test notices that a
    // wizard is gone. value(0) gives null for an empty list, so a missing wizard fails the next
    // check.
    QPointer<w_rm> first = document.visibleWizards().value(0);
    QVERIFY(first);

    // "read me(&R)" again brings the open wizard forward instead of opening another.
    QVERIFY(!document.runWithModal([](w_rm &wizard) { wizard.close(); }));
    // Comparing the pointer shows that it is still the same wizard. The callback did not run,
    // since no modal wizard was found, so nothing closed it.
    QCOMPARE(document.visibleWizards(), QList<w_rm *>{first.data()});

    // Resetting the modeless wizard replaces it with a fresh one, again modeless.
    child<QLineEdit>(*first, "Text1")->setText(u"changed"_s);
    trigger(*first, "mnuEditReset");
    const QList<w_rm *> shown = document.visibleWizards();
    QCOMPARE(shown.size(), 1);
    QPointer<w_rm> second = shown.first();
    QVERIFY(second != first);
    QVERIFY(!second->isModal());
    QCOMPARE(child<QLineEdit>(*second, "Text1")->text(), u"非設定"_s);
    // The old wizard is hidden at once but deleted only when events are processed, so the check
    // has to be repeated while the event loop runs.
    QTRY_VERIFY(!first); // the closed one is discarded

    // The caret moves in the document while the wizard is open; generating inserts
    // where it now is.
    document.box.content = u"abcd"_s;
    // Set after the wizard was opened. With the caret at 2, "abcd" has to become "ab", the readme
    // and then "cd"; a position remembered from the opening would put the text elsewhere.
    document.box.setSelection(2, 0);
    trigger(*second, "mnuFileSaveAs");
    QCOMPARE(document.box.content.left(2), u"ab"_s);
    QVERIFY(document.box.content.endsWith(u"幸いです。\r\ncd"_s));
    QCOMPARE(document.box.changes, 1);
    QVERIFY(document.visibleWizards().isEmpty());
    QTRY_VERIFY(!second);

    // With no wizard open, "read me(&R)" opens a modal one again.
    bool modal = false;
    // The modeless wizard is gone by now, so the command must open a modal one again and not look
    // for the old one.
    QVERIFY(document.runWithModal([&](w_rm &wizard) {
        modal = wizard.isModal();
        trigger(wizard, "mnuQuit");
    }));
    QVERIFY(modal);
    QVERIFY(document.visibleWizards().isEmpty());
}

// Supplies main() with a QApplication, which the widgets need before the first of them is created.
// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(ReadmeTest)
#include "tst_readme.moc"
