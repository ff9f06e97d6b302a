// The program under load: a 5 MB paste, the longest character line, a thousand uses of
// every writing aid in a row and ten thousand writes of the user phrases. Nothing may
// crash or be lost, every window goes when it closes, and the memory in use after each
// load is reported beside the size of the text itself.

#include "app/mainwindow.h"
#include "app/textbox.h"
#include "settings/usdicset.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int uses = 1000;

// Under AddressSanitizer freed memory waits in its quarantine, so the memory in use says
// nothing about what the program keeps.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool memoryTellsWhatIsKept = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool memoryTellsWhatIsKept = false;
#else
constexpr bool memoryTellsWhatIsKept = true;
#endif
#else
constexpr bool memoryTellsWhatIsKept = true;
#endif

// The process's resident memory now and at its peak, in kilobytes.
struct Memory
{
    qint64 now = 0;
    qint64 peak = 0;
};

Memory memory()
{
    Memory m;
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return m;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2 && fields[0] == "VmRSS:")
            m.now = fields[1].toLongLong();
        else if (fields.size() >= 2 && fields[0] == "VmHWM:")
            m.peak = fields[1].toLongLong();
    }
    return m;
}

void report(const QString &load, const Memory &before, qsizetype textUnits)
{
    const Memory after = memory();
    qInfo("%s: resident %lld KB before, %lld KB after (%+lld KB), peak %lld KB; "
          "the text itself %lld KB",
          qPrintable(load), before.now, after.now, after.now - before.now, after.peak,
          qlonglong(textUnits * 2 / 1024));
}

void run(MainWindow &window, const char *item)
{
    window.findChild<QAction *>(QString::fromLatin1(item))->trigger();
}

// Runs a menu item that opens a modal window and hands the window, once it is up, to
// `act`; a window that `act` leaves open is closed. Whether a modal window was seen.
bool withModalWindow(MainWindow &window, const char *item,
                     const std::function<void(QWidget *)> &act)
{
    bool seen = false;
    QTimer::singleShot(0, &window, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        seen = modal != nullptr;
        if (!modal)
            return;
        act(modal);
        if (modal->isVisible())
            modal->close();
    });
    run(window, item);
    return seen;
}

void doubleClickRow(QWidget *window, const QString &list, int row)
{
    auto *widget = window->findChild<QListWidget *>(list);
    QVERIFY(widget);
    widget->setCurrentRow(row);
    emit widget->itemDoubleClicked(widget->item(row));
}

// What the user does in an aid's window.
enum class Act { Nothing, DoubleClickRow, ClickOk, Generate };

} // namespace

class LoadTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<MainWindow> window;
    QString documentPath;

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void pasteOfFiveMegabytes();
    void longestCharacterLine();
    void thousandUsesOfEachAid_data();
    void thousandUsesOfEachAid();
    void tenThousandPhraseWrites();
};

void LoadTest::initTestCase()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    QFile ini(folder->filePath(u"Data.ini"_s));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[usDic]\r\nlt1=\x92\xe8\x8c\x5e\x95\xb6\r\n"); // 定型文
    ini.close();
    documentPath = folder->filePath(u"doc.txt"_s);
    DocumentPrompts prompts;
    prompts.ask = [](QWidget *, const Question &) { return QMessageBox::Yes; };
    prompts.chooseFile = [](QWidget *, ComdlgFile::Mode) { return FilePath(); };
    window = std::make_unique<MainWindow>(Ini(folder->path()), FilePath::fromText(documentPath),
                                          prompts);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void LoadTest::cleanupTestCase()
{
    window.reset();
    folder.reset();
}

void LoadTest::init()
{
    window->textBox()->setDocumentText(QString());
    QCoreApplication::processEvents();
}

void LoadTest::pasteOfFiveMegabytes()
{
    QString pasted;
    for (int line = 0; pasted.size() < 2'600'000; ++line)
        pasted += u"%1行目：日本語の文章を貼り付けます。ｶﾀｶﾅも、ASCII too.\r\n"_s.arg(line);
    const Memory before = memory();
    QApplication::clipboard()->setText(pasted);
    run(*window, "mnuEditPaste");
    QCoreApplication::processEvents();
    TextBox &box = *window->textBox();
    QCOMPARE(box.characterCount(), int(pasted.size()));
    QCOMPARE(box.text(), pasted);
    QVERIFY(box.isModified());

    // Saved whole, in CP932; it ends in a line end already, so nothing is added.
    QCOMPARE(window->SaveProc(FilePath::fromText(documentPath)), MainWindow::SaveResult::Saved);
    QFile saved(documentPath);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.size(), encodeDocument(pasted, DocumentEncoding::Cp932).size());
    report(u"5 MB paste and its save"_s, before, pasted.size());

    run(*window, "mnuEditUndo");
    QCOMPARE(box.characterCount(), 0);
    run(*window, "mnuEditUndo");
    QCOMPARE(box.characterCount(), int(pasted.size()));

    // Pasted and taken out again and again behind a text read with LF and CR line ends,
    // the text leaves no memory behind, and the last edit can still be undone.
    const QString read = u"LF\nCR\r"_s;
    // Text from another program takes the document's line end, LF.
    const QString pastedWithLf = QString(pasted).replace(u"\r\n"_s, u"\n"_s);
    box.setDocumentText(read);
    box.setAlignment(EditBox::Alignment::Center);
    const int kept = box.characterCount();
    Memory start;
    for (int round = 0; round <= 10; ++round) {
        box.setSelection(kept, box.characterCount() - kept);
        box.replaceSelection(QString());
        run(*window, "mnuEditPaste");
        // The texts let go of are freed on workers, which a loaded machine may hold up.
        QThreadPool::globalInstance()->waitForDone();
        if (round == 0)
            start = memory();
    }
    QCOMPARE(box.text(), read + pastedWithLf);
    report(u"10 more pastes of 5 MB, each taken out"_s, start, pasted.size());
    if (memoryTellsWhatIsKept)
        QVERIFY2(memory().now - start.now < 3 * 5 * 1024, "the edits' history is kept in memory");

    // A selection, the look and the undo of the next edit all survive the document being
    // built afresh.
    box.setSelection(kept, box.characterCount() - kept);
    box.replaceSelection(QString());
    run(*window, "mnuEditUndo");
    box.setSelection(kept + 1, 3);
    box.replaceSelection(u"X"_s);
    QCOMPARE(box.text(), read + pastedWithLf.left(1) + u"X"_s + pastedWithLf.mid(4));
    QCOMPARE(box.selectionStart(), kept + 2);
    QCOMPARE(box.document()->defaultTextOption().alignment(), Qt::AlignHCenter);
    run(*window, "mnuEditUndo");
    QCOMPARE(box.text(), read + pastedWithLf);
    box.setAlignment(EditBox::Alignment::Left);
    QApplication::clipboard()->clear();
}

// The count box takes any number, so the line is as long as the largest count allows,
// of the longest pattern the box takes (a character of two 16-bit units).
void LoadTest::longestCharacterLine()
{
    const Memory before = memory();
    QVERIFY(withModalWindow(*window, "mnuToolMozi", [](QWidget *modal) {
        modal->findChild<QLineEdit *>(u"Cmbmozisen"_s)->setText(u"😀"_s);
        modal->findChild<QLineEdit *>(u"textnom"_s)->setText(u"1E+300"_s);
        modal->findChild<QPushButton *>(u"Command1"_s)->click();
    }));
    QCoreApplication::processEvents();
    const QString line = u"😀"_s.repeated(100000);
    QCOMPARE(window->textBox()->text(), line);
    QCOMPARE(window->textBox()->document()->blockCount(), 1);
    report(u"longest character line"_s, before, line.size());
}

void LoadTest::thousandUsesOfEachAid_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<Act>("act");
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("sameEachTime");
    QTest::newRow("顔文字") << u"mnuToolKao"_s << Act::DoubleClickRow << u"ListKao"_s << 12 << true;
    QTest::newRow("文字線") << u"mnuToolMozi"_s << Act::ClickOk << QString() << 0 << true;
    QTest::newRow("簡易グラフ") << u"mnuToolGraph"_s << Act::ClickOk << QString() << 0 << true;
    QTest::newRow("ことわざ辞典") << u"mnuToolKotowaza"_s << Act::DoubleClickRow << u"kotowaza"_s
                                  << 27 << true;
    QTest::newRow("ランダム文書") << u"mnuToolRandom"_s << Act::Nothing << QString() << 0 << false;
    QTest::newRow("雪") << u"mnuToolSpSnow"_s << Act::Nothing << QString() << 0 << true;
    QTest::newRow("草原") << u"mnuToolSpField"_s << Act::Nothing << QString() << 0 << true;
    QTest::newRow("海") << u"mnuToolSpSea"_s << Act::Nothing << QString() << 0 << true;
    QTest::newRow("通常") << u"mnuTempMailn"_s << Act::Nothing << QString() << 0 << true;
    QTest::newRow("謹む") << u"mnuTempMailr"_s << Act::Nothing << QString() << 0 << true;
    QTest::newRow("急用") << u"mnuTempMailb"_s << Act::Nothing << QString() << 0 << true;
    QTest::newRow("返信") << u"mnuTempMailt"_s << Act::Nothing << QString() << 0 << true;
    QTest::newRow("readme") << u"mnuTempRm"_s << Act::Generate << QString() << 0 << true;
    QTest::newRow("ユーザー定型文")
        << u"mnuToolCust"_s << Act::DoubleClickRow << u"usDicList"_s << 0 << true;
}

void LoadTest::thousandUsesOfEachAid()
{
    QFETCH(QString, item);
    QFETCH(Act, act);
    QFETCH(QString, list);
    QFETCH(int, row);
    QFETCH(bool, sameEachTime);
    TextBox &box = *window->textBox();
    const QByteArray name = item.toLatin1();
    const auto acting = [&](QWidget *modal) {
        switch (act) {
        case Act::DoubleClickRow:
            doubleClickRow(modal, list, row);
            break;
        case Act::ClickOk:
            modal->findChild<QPushButton *>(u"Command1"_s)->click();
            break;
        case Act::Generate:
            modal->findChild<QAction *>(u"mnuFileSaveAs"_s)->trigger();
            break;
        case Act::Nothing:
            break;
        }
    };
    const qsizetype windows = QApplication::topLevelWidgets().size();
    const qsizetype children = window->findChildren<QObject *>().size();
    const Memory before = memory();

    QString first;
    int previousCount = 0;
    for (int use = 0; use < uses; ++use) {
        if (act == Act::Nothing)
            run(*window, name.constData());
        else
            QVERIFY(withModalWindow(*window, name.constData(), acting));
        QVERIFY(box.characterCount() > previousCount);
        previousCount = box.characterCount();
        if (use == 0)
            first = box.text();
    }
    QCoreApplication::processEvents();
    if (sameEachTime)
        QCOMPARE(box.text(), first.repeated(uses));
    QCOMPARE(QApplication::topLevelWidgets().size(), windows);
    QCOMPARE(window->findChildren<QObject *>().size(), children);
    report(QString::fromUtf8(QTest::currentDataTag()) + u" ×1000"_s, before, box.text().size());
}

// The phrase editor saves all ten phrases a thousand times: the file keeps its lines,
// holds the last phrases, and no temporary file is left.
void LoadTest::tenThousandPhraseWrites()
{
    const Ini ini(folder->path());
    const Memory before = memory();
    qsizetype lines = -1;
    for (int save = 0; save < uses; ++save) {
        usDicset editor(
            ini, [](QWidget *, const Question &) { return QMessageBox::Ok; }, window.get());
        for (int slot = 1; slot <= 10; ++slot) {
            editor.findChild<QLineEdit *>(u"Text%1"_s.arg(slot))
                ->setText(u"定型文%1の%2回目"_s.arg(slot).arg(save));
        }
        editor.findChild<QPushButton *>(u"Command1"_s)->click();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QFile file(ini.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qsizetype now = file.readAll().count('\n');
        if (lines < 0)
            lines = now;
        QCOMPARE(now, lines);
    }
    for (int slot = 1; slot <= 10; ++slot) {
        QCOMPARE(ini.GetIniValue(u"usDic"_s, u"lt%1"_s.arg(slot)),
                 u"定型文%1の%2回目"_s.arg(slot).arg(uses - 1));
    }
    QCOMPARE(QDir(folder->path()).entryList({u".*"_s}, QDir::Files | QDir::Hidden), QStringList());
    report(u"10000 phrase writes"_s, before, 0);
}

QTEST_MAIN(LoadTest)

#include "tst_load.moc"
