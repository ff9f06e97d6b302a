#include "scripteduser.h"
#include "tests.h"

#include "app/recovery.h"
#include "platform/journalformat.h"

#include "tests/support/testfiles.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using Action = std::function<void(MainWindow &)>;

// The journal's document as a next start would read it.
JournalFormat::Parsed readJournal(const QString &path)
{
    return JournalFormat::parse(fileContents(path));
}

QStringList journalsIn(const QString &folder)
{
    return QDir(folder).entryList({u"*.journal"_s}, QDir::Files);
}

void key(MainWindow &window, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(window.textBox(), key, modifiers);
}

JournalState stateOf(const QString &text, const QString &title)
{
    JournalState state;
    state.text = text;
    state.title = FilePath::fromText(title);
    return state;
}

// A window that journals into its own folder.
struct JournaledWindow
{
    QTemporaryDir settings;
    QTemporaryDir state;
    ScriptedUser user;
    std::unique_ptr<MainWindow> window;

    explicit JournaledWindow(const QString &argument = {})
    {
        window = std::make_unique<MainWindow>(Ini(settings.path()), FilePath::fromText(argument),
                                              user.prompts());
        window->keepRecoveryJournal(state.path());
    }
    QString folder() const { return state.path(); }
};

} // namespace

void RecoveryTest::journalFollowsEveryEdit_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Action>("edit");

    const Action typing = [](MainWindow &w) {
        QTest::keyClicks(w.textBox(), u"abc def"_s);
        w.textBox()->replaceSelection(u"あいう"_s);
    };
    QTest::newRow("typing into an empty document") << QByteArray() << typing;
    QTest::newRow("Enter, Backspace and Delete around LF and CR breaks")
        << "one\ntwo\rthree\r\n"_ba << Action([](MainWindow &w) {
               w.textBox()->setSelection(3, 0);
               key(w, Qt::Key_Delete); // the LF
               key(w, Qt::Key_Return);
               w.textBox()->setSelection(9, 0);
               key(w, Qt::Key_Backspace); // the CR
               key(w, Qt::Key_End, Qt::ControlModifier);
               key(w, Qt::Key_Backspace);
           });
    QTest::newRow("undo brings back a deleted LF break")
        << "a\nb\nc"_ba << Action([](MainWindow &w) {
               w.textBox()->setSelection(1, 3);
               w.textBox()->replaceSelection(u"XY"_s);
               run(w, "mnuEditUndo");
               run(w, "mnuEditUndo");
               run(w, "mnuEditUndo");
           });
    QTest::newRow("paste and cut of several lines") << "head\n"_ba << Action([](MainWindow &w) {
        QGuiApplication::clipboard()->setText(u"p1\np2\r\np3"_s);
        w.textBox()->setSelection(2, 0);
        run(w, "mnuEditPaste");
        w.textBox()->setSelection(1, 6);
        run(w, "mnuEditCut");
    });
    QTest::newRow("undecodable bytes kept")
        << "\x82\xa0ok\x81\n\xff"_ba << Action([](MainWindow &w) {
               w.textBox()->setSelection(4, 0);
               w.textBox()->replaceSelection(u"日本"_s);
           });
    QTest::newRow("select all and type over it") << "x\ny\n"_ba << Action([](MainWindow &w) {
        run(w, "mnuEditAll");
        QTest::keyClicks(w.textBox(), u"z"_s);
    });
    QTest::newRow("a writing aid and the date") << QByteArray() << Action([](MainWindow &w) {
        run(w, "mnuToolSpSnow");
        run(w, "mnuEditDate");
    });
    QTest::newRow("a large paste and a large cut") << "a\nb\n"_ba << Action([](MainWindow &w) {
        QGuiApplication::clipboard()->setText(QString(70000, u'貼'));
        w.textBox()->setSelection(2, 0);
        run(w, "mnuEditPaste");
        w.textBox()->setSelection(1, 69000);
        run(w, "mnuEditCut");
    });
    QTest::newRow("edits that outweigh the snapshot") << "s\n"_ba << Action([](MainWindow &w) {
        const QString block(30000, u'長');
        for (int i = 0; i < 6; ++i) {
            type(w, block);
            w.textBox()->setSelection(0, 20000);
            w.textBox()->replaceSelection(u"\r\n"_s);
        }
    });
}

void RecoveryTest::journalFollowsEveryEdit()
{
    QFETCH(QByteArray, file);
    QFETCH(Action, edit);
    JournaledWindow w;
    const QString path = w.settings.filePath(u"doc.txt"_s);
    writeFile(path, file);
    w.user.paths = files({path});
    run(*w.window, "mnuFileOpen");
    QVERIFY(journalsIn(w.folder()).isEmpty());

    edit(*w.window);
    const JournalFormat::Parsed journal = readJournal(w.window->recoveryJournalPath());
    QCOMPARE(journal.status, JournalFormat::Parsed::Status::Readable);
    QCOMPARE(journal.state.text, w.window->textBox()->text());
    QCOMPARE(journal.state.title, FilePath::fromText(path));
    JournalSyncer::instance().waitUntilIdle();
    QCOMPARE(journalsIn(w.folder()).size(), 1); // older generations are gone
}

void RecoveryTest::randomEditsOnMixedLineEnds()
{
    // Edits, undos and redos in any order, on a text with every kind of line end: after
    // each, the journal holds exactly the box's text.
    JournaledWindow w;
    TextBox &box = *w.window->textBox();
    box.setDocumentText(u"one\ntwo\rthree\r\nfour\n\nfive\r\r\nsix\xdc82"_s);
    QRandomGenerator random(16);
    const QStringList pieces = {u"x"_s, u"\r\n"_s, u"y\nz"_s, QString(), u"\r"_s, u"漢"_s};
    for (int step = 0; step < 300; ++step) {
        const int count = box.characterCount();
        switch (random.bounded(4)) {
        case 0:
        case 1: {
            const int start = random.bounded(count + 1);
            box.setSelection(start, random.bounded(count - start + 1) % 5);
            box.replaceSelection(pieces[random.bounded(pieces.size())]);
            break;
        }
        case 2:
            box.undo();
            break;
        default:
            box.redo();
            break;
        }
        if (w.window->recoveryJournalPath().isEmpty())
            continue; // nothing has changed yet
        const QString journaled = readJournal(w.window->recoveryJournalPath()).state.text;
        QVERIFY2(journaled == box.text(), qPrintable(u"step %1"_s.arg(step)));
    }
}

void RecoveryTest::journalEndsWhereChangesEnd_data()
{
    QTest::addColumn<Action>("end");
    QTest::addColumn<QList<QMessageBox::StandardButton>>("answers");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<bool>("kept");

    using B = QList<QMessageBox::StandardButton>;
    const auto item = [](const char *name) {
        return Action([name](MainWindow &w) { run(w, name); });
    };
    const Action close = [](MainWindow &w) { w.close(); };
    QTest::newRow("saved") << item("mnuFileSave") << B{} << QStringList{u"saved.txt"_s} << false;
    QTest::newRow("save cancelled") << item("mnuFileSave") << B{} << QStringList{} << true;
    QTest::newRow("closing, No") << close << B{QMessageBox::No} << QStringList{} << false;
    QTest::newRow("closing, Yes, dialog cancelled")
        << close << B{QMessageBox::Yes} << QStringList{} << true;
    QTest::newRow("New, No") << item("mnuFileNew") << B{QMessageBox::No} << QStringList{} << false;
    // A save that does not complete keeps the document, and its journal.
    QTest::newRow("New, Yes, dialog cancelled")
        << item("mnuFileNew") << B{QMessageBox::Yes} << QStringList{} << true;
    QTest::newRow("Open, No, file read")
        << item("mnuFileOpen") << B{QMessageBox::No} << QStringList{u"opened.txt"_s} << false;
    QTest::newRow("Open, No, dialog cancelled")
        << item("mnuFileOpen") << B{QMessageBox::No} << QStringList{} << true;
    QTest::newRow("Open, No, file unreadable")
        << item("mnuFileOpen") << B{QMessageBox::No, QMessageBox::Ok}
        << QStringList{u"missing.txt"_s} << true;
    QTest::newRow("Open, Cancel") << item("mnuFileOpen") << B{QMessageBox::Cancel}
                                  << QStringList{u"opened.txt"_s} << true;
    QTest::newRow("Open, Yes, saved") << item("mnuFileOpen") << B{QMessageBox::Yes}
                                      << QStringList{u"saved.txt"_s, u"opened.txt"_s} << false;
    QTest::newRow("Open, Yes, dialog cancelled")
        << item("mnuFileOpen") << B{QMessageBox::Yes} << QStringList{} << true;
    QTest::newRow("Exit, No") << item("mnuFileExit") << B{QMessageBox::No} << QStringList{}
                              << false;
    QTest::newRow("Exit, Cancel") << item("mnuFileExit") << B{QMessageBox::Cancel} << QStringList{}
                                  << true;
    QTest::newRow("Exit, Yes, saved")
        << item("mnuFileExit") << B{QMessageBox::Yes} << QStringList{u"saved.txt"_s} << false;
}

void RecoveryTest::journalEndsWhereChangesEnd()
{
    QFETCH(Action, end);
    QFETCH(QList<QMessageBox::StandardButton>, answers);
    QFETCH(QStringList, paths);
    QFETCH(bool, kept);
    JournaledWindow w;
    writeFile(w.settings.filePath(u"opened.txt"_s), "opened"_ba);
    type(*w.window, u"unsaved"_s);
    QCOMPARE(journalsIn(w.folder()).size(), 1);
    w.user.answers = answers;
    for (const QString &name : paths)
        w.user.paths << FilePath::fromText(w.settings.filePath(name));
    end(*w.window);
    QCOMPARE(journalsIn(w.folder()).size(), kept ? 1 : 0);
    // A later change of the same document starts a journal again.
    if (!kept && w.window->isVisible()) {
        type(*w.window, u"!"_s);
        QCOMPARE(journalsIn(w.folder()).size(), 1);
    }
}

void RecoveryTest::openDropsTheOldJournalOnceTheFileIsRead()
{
    // Answered No, Open drops the unsaved text and its journal once the new file is read;
    // the new document's first change starts its own.
    JournaledWindow w;
    type(*w.window, u"draft"_s);
    const QString draft = w.window->recoveryJournalPath();
    const QString other = w.settings.filePath(u"other.txt"_s);
    writeFile(other, "other"_ba);
    w.user.answers = {QMessageBox::No};
    w.user.paths = files({other});
    run(*w.window, "mnuFileOpen");
    QVERIFY(w.window->recoveryJournalPath().isEmpty());
    QVERIFY(!QFile::exists(draft));
    type(*w.window, u"+"_s);
    QCOMPARE(journalsIn(w.folder()).size(), 1);
    QCOMPARE(readJournal(w.window->recoveryJournalPath()).state.text, u"other+"_s);
}

void RecoveryTest::restoresTheWholeState()
{
    // A UTF-8 file cut at the length limit, edited and never saved, comes back with its
    // encoding and its cut, so that saving it asks and writes as before.
    QTemporaryDir files;
    const QString path = files.filePath(u"long.txt"_s);
    QByteArray bytes = "\xef\xbb\xbf"_ba;
    while (bytes.size() < 60000)
        bytes += "行\n"_ba;
    writeFile(path, bytes);
    JournaledWindow before(path);
    type(*before.window, u"\xdc81末"_s);
    const QString text = before.window->textBox()->text();
    before.window.reset();                     // killed: the journal stays
    JournalSyncer::instance().waitUntilIdle(); // and its lock goes once it is synced

    JournaledWindow after;
    offerLeftoverJournal(*after.window, before.folder(), {}, after.user.prompts().ask);
    QCOMPARE(after.user.asked.size(), 1);
    QCOMPARE(after.user.asked[0].title, u"確認"_s);
    QCOMPARE(after.window->textBox()->text(), text);
    QCOMPARE(titleOf(*after.window), path);
    QVERIFY(after.window->textBox()->isModified());
    QCOMPARE(journalsIn(before.folder()), QStringList()); // the leftover is gone...
    QCOMPARE(journalsIn(after.folder()).size(), 1);       // ...and journaled anew

    after.user.answers = {QMessageBox::Yes};
    run(*after.window, "mnuFileSave");
    QCOMPARE(after.user.asked.size(), 2); // the cut file is not overwritten unasked
    const QByteArray saved = fileContents(path);
    QVERIFY(saved.startsWith("\xef\xbb\xbf行\n"_ba));
    QVERIFY(saved.endsWith("\x81末\n"_ba)); // the kept byte goes out as it came in
    QCOMPARE(journalsIn(after.folder()), QStringList());
}

void RecoveryTest::untitledComesBackUntitled()
{
    JournaledWindow before;
    type(*before.window, u"draft"_s);
    before.window.reset();
    JournalSyncer::instance().waitUntilIdle();

    JournaledWindow after;
    offerLeftoverJournal(*after.window, before.folder(), {}, after.user.prompts().ask);
    QCOMPARE(after.user.asked.size(), 1);
    QVERIFY(after.user.asked[0].text.contains(u"文書: 無題の文書"_s));
    QCOMPARE(after.window->textBox()->text(), u"draft"_s);
    QCOMPARE(titleOf(*after.window), u"no title"_s);
    QVERIFY(after.window->isUntitled());
}

void RecoveryTest::startUpQuestion_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QString>("restored"); // "" = nothing restored
    QTest::addColumn<int>("left");         // journals left in the folder

    QTest::newRow("most recent, Yes") << QString() << QMessageBox::Yes << u"newer"_s << 1;
    QTest::newRow("most recent, No") << QString() << QMessageBox::No << QString() << 1;
    QTest::newRow("the argument's first")
        << u"/tmp/older.txt"_s << QMessageBox::Yes << u"older"_s << 1;
}

void RecoveryTest::startUpQuestion()
{
    QFETCH(QString, argument);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, restored);
    QFETCH(int, left);
    QTemporaryDir state;
    {
        RecoveryJournal older(state.path());
        QVERIFY(older.start(stateOf(u"older"_s, u"/tmp/older.txt"_s)));
        QTest::qWait(20);
        RecoveryJournal newer(state.path());
        QVERIFY(newer.start(stateOf(u"newer"_s, u"no title"_s)));
        QVERIFY(newer.recordEdit(0, 0, QString()));
    }
    JournalSyncer::instance().waitUntilIdle();
    JournaledWindow w;
    w.user.answers = {answer};
    offerLeftoverJournal(*w.window, state.path(), FilePath::fromText(argument),
                         w.user.prompts().ask);
    QCOMPARE(w.user.asked.size(), 1);
    const Question &question = w.user.asked[0];
    QCOMPARE(question.title, u"確認"_s);
    QVERIFY(question.text.contains(argument.isEmpty() ? u"無題の文書"_s : argument));
    QVERIFY(question.text.contains(QDate::currentDate().toString(u"yyyy/MM/dd"_s)));
    if (!restored.isEmpty())
        QCOMPARE(w.window->textBox()->text(), restored);
    else
        QCOMPARE(w.window->textBox()->text(), QString());
    QCOMPARE(journalsIn(state.path()).size(), left);
}

void RecoveryTest::unwritableJournalIsToldOnce()
{
    // The journal cannot be made (its folder would lie below a file): the user hears it
    // once, editing goes on, and a save lets the next change try again.
    JournaledWindow w;
    const QString blocker = w.state.filePath(u"file"_s);
    writeFile(blocker, "x"_ba);
    w.window->keepRecoveryJournal(blocker + u"/recovery"_s);
    type(*w.window, u"a"_s);
    type(*w.window, u"b"_s);
    QTRY_COMPARE(w.user.asked.size(), 1);
    QCOMPARE(w.user.asked[0].title, u"エラー"_s);
    QVERIFY(w.user.asked[0].text.contains(u"復元用の記録を書き込めません"_s));
    QCOMPARE(w.window->textBox()->text(), u"ab"_s);
    w.user.paths = files({w.settings.filePath(u"saved.txt"_s)});
    run(*w.window, "mnuFileSave");
    type(*w.window, u"c"_s);
    QTRY_COMPARE(w.user.asked.size(), 2);
}

void RecoveryTest::journalFailureLeavesTheKeysToTheText()
{
    // The real notice: shown beside the window, not modal, it blocks no key typed after
    // it (that the keyboard stays with the window, the end-to-end test shows in X).
    QTemporaryDir settings;
    QTemporaryDir state;
    const QString blocker = state.filePath(u"file"_s);
    writeFile(blocker, "x"_ba);
    DocumentPrompts prompts;
    prompts.ask = [](QWidget *, const Question &) { return QMessageBox::Yes; };
    MainWindow window(Ini(settings.path()), FilePath(), prompts);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.keepRecoveryJournal(blocker + u"/recovery"_s);
    QTest::keyClick(window.textBox(), Qt::Key_H);
    QTRY_VERIFY(window.findChild<QMessageBox *>());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QTest::keyClicks(window.textBox(), u"ello world"_s);
    QCOMPARE(window.textBox()->text(), u"hello world"_s);
    QCOMPARE(window.findChildren<QMessageBox *>().size(), 1); // told once
    const QMessageBox *notice = window.findChild<QMessageBox *>();
    QVERIFY(notice->text().contains(u"復元用の記録を書き込めません"_s));
    QVERIFY(notice->testAttribute(Qt::WA_ShowWithoutActivating));
}

void RecoveryTest::nothingWithoutALeftover()
{
    QTemporaryDir state;
    const QString folder = state.filePath(u"tessera/recovery"_s);
    JournaledWindow w;
    offerLeftoverJournal(*w.window, folder, {}, w.user.prompts().ask);
    QVERIFY(w.user.asked.isEmpty());
    QVERIFY(!QFileInfo::exists(state.filePath(u"tessera"_s)));

    // A journal held by a running copy is not offered either.
    RecoveryJournal running(folder);
    QVERIFY(running.start(stateOf(u"text"_s, u"no title"_s)));
    offerLeftoverJournal(*w.window, folder, {}, w.user.prompts().ask);
    QVERIFY(w.user.asked.isEmpty());
}

static RegisterTest<RecoveryTest> registerRecoveryTest;
