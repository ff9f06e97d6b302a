/*
 * Checks the journal that a main window keeps of unsaved text, and how a later start offers it
 * again. The first tests edit through a window, parse its journal file and compare the result with
 * the text box, or check when the file appears and goes. The others leave a journal behind, by
 * destroying a window without closing it or by writing the file, then call offerLeftoverJournal on
 * a second window and look at the questions, the text and the files left. In between they wait for
 * the JournalSyncer, since a journal still locked counts as one in use. Scripted answers and paths
 * stand in for the dialogs.
 */
#include "scripteduser.h"
#include "tests.h"

#include "app/findwindow.h"
#include "app/leftoverjournals.h"
#include "app/recovery.h"
#include "app/texts.h"
#include "platform/journal/journalformat.h"

#include "tests/support/otheruser.h"
#include "tests/support/testfiles.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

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
    // QDir::System makes the list include FIFOs, devices and dangling links, which the tests put
    // in a journal's place. A folder that does not exist gives an empty list.
    return QDir(folder).entryList({u"*.journal"_s}, QDir::Files | QDir::System);
}

void key(MainWindow &window, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(window.textBox(), key, modifiers);
}

// Sets text and title and leaves the other fields at their defaults. The title "no title" stands
// for an untitled document.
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
    // Declared last and so destroyed first, while the folders and the user it works with still
    // exist. Resetting it without close() plays a killed program.
    std::unique_ptr<MainWindow> window;

    explicit JournaledWindow(const QString &argument = {})
    {
        window = std::make_unique<MainWindow>(Ini(settings.path()), FilePath::fromText(argument),
                                              user.prompts());
        // Follows the constructor, which has already read the argument file, so that opening a
        // file is no change to journal. The journals have a folder apart from the settings and
        // documents, which lets the tests count them.
        window->keepRecoveryJournal(state.path());
    }
    QString folder() const { return state.path(); }
};

// Leaves the journal of `state` in `folder`, as a program killed after its first change
// does; returns the journal's file name.
QString leaveJournal(const QString &folder, const JournalState &state)
{
    // The journal picks its own file name, so the new one is found as the name that was not there
    // before.
    const QStringList before = journalsIn(folder);
    {
        // The inner block ends the journal object before the wait below. Its destruction leaves
        // the file in place, and the file is what the caller wants.
        RecoveryJournal journal(folder);
        if (!journal.start(state))
            return {};
    }
    // The lock is released once the file is synced; without the wait the journal could still look
    // like that of a running copy and not be offered.
    JournalSyncer::instance().waitUntilIdle();
    for (const QString &name : journalsIn(folder)) {
        if (!before.contains(name))
            return name;
    }
    return {};
}

// Leaves a journal of `state` whose last change was at `msecs` since the epoch, as the
// program writes it, so that journals left one after another have times of their own.
QString leaveJournalAt(const QString &folder, const JournalState &state, qint64 msecs)
{
    // The name starts with the time as 16 hexadecimal digits, padded with zeros: 255 would give
    // 00000000000000ff.0.journal.
    const QString name = u"%1.0.journal"_s.arg(quint64(msecs), 16, 16, QChar(u'0'));
    QFile file(folder + u'/' + name);
    // NewOnly refuses to overwrite a journal of the same time. The permissions are narrowed to the
    // owner because a journal that others can read is reported as unsafe instead of being offered.
    // A failure returns an empty name, which callers check.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) ||
        file.write(JournalFormat::header() + JournalFormat::snapshotRecord(state, msecs)) < 0)
        return {};
    return name;
}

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
               // Enter has put CR LF at 3 and 4, which moves the CR from 7 to 8; position 9 is
               // right behind it.
               w.textBox()->setSelection(9, 0);
               key(w, Qt::Key_Backspace); // the CR
               key(w, Qt::Key_End, Qt::ControlModifier);
               key(w, Qt::Key_Backspace);
           });
    QTest::newRow("undo brings back a deleted LF break")
        << "a\nb\nc"_ba << Action([](MainWindow &w) {
               // Selects LF, "b" and LF, so one replacement removes two LF breaks. Three undos
               // follow the single edit; whatever the surplus ones do to the text, the journal has
               // to end up equal to it.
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
        // Starts before the pasted text and reaches past its first break, so the cut joins old and
        // pasted lines.
        w.textBox()->setSelection(1, 6);
        run(w, "mnuEditCut");
    });
    QTest::newRow("replace all, undo and replace in the find window")
        << "ab\ncd\r\nab\rab"_ba << Action([](MainWindow &w) {
               run(w, "mnuEditReplace");
               FindWindow &find = *w.findWindow();
               find.findChild<QPlainTextEdit *>(u"txtFind"_s)->setPlainText(u"AB"_s);
               // The replacement holds an LF, so a replaced hit also changes the number of lines.
               find.findChild<QPlainTextEdit *>(u"txtReplace"_s)->setPlainText(u"x\ny"_s);
               find.replaceAll();
               run(w, "mnuEditUndo");
               w.textBox()->setSelection(0, 0);
               find.replaceNext(); // finds the first
               find.replaceNext(); // replaces it
           });
    QTest::newRow("undecodable bytes kept")
        << "\x82\xa0ok\x81\n\xff"_ba << Action([](MainWindow &w) {
               // The first two bytes are one character, followed by "o", "k" and the byte that
               // cannot be decoded at position 3. Inserting at 4 puts the new text between that
               // byte and the LF.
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
        // The text grows from 4 to 70004 characters. The cut takes 69000 from position 1, the
        // first LF among them, and leaves 1004: "a", 1001 pasted characters, "b" and the last LF.
        QGuiApplication::clipboard()->setText(QString(70000, u'貼'));
        w.textBox()->setSelection(2, 0);
        run(w, "mnuEditPaste");
        w.textBox()->setSelection(1, 69000);
        run(w, "mnuEditCut");
    });
    QTest::newRow("edits that outweigh the snapshot") << "s\n"_ba << Action([](MainWindow &w) {
        const QString block(30000, u'長');
        // A round adds 30000 characters and takes out about 20000, so some 180000 characters are
        // inserted while the text ends near 60000. The recorded edits thus grow well beyond a
        // snapshot of the text.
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
    // The path that the file dialog of the Open command will return.
    w.user.paths = files({path});
    run(*w.window, "mnuFileOpen");
    // Opening a file starts no journal; the first change does.
    QVERIFY(journalsIn(w.folder()).isEmpty());

    edit(*w.window);
    // Read at once, without waiting for the syncer: the change has to be in the file by the time
    // the edit returns.
    const JournalFormat::Parsed journal = readJournal(w.window->recoveryJournalPath());
    QCOMPARE(journal.status, JournalFormat::Parsed::Status::Readable);
    QCOMPARE(journal.state.text, w.window->textBox()->text());
    QCOMPARE(journal.state.title, FilePath::fromText(path));
    // Superseded journal files may still be there until the syncer is idle, so the count below has
    // to wait for it.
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
    // The fixed seed gives the same steps on each run, so the step number in a failure message can
    // be reproduced.
    QRandomGenerator random(16);
    const QStringList pieces = {u"x"_s, u"\r\n"_s, u"y\nz"_s, QString(), u"\r"_s, u"漢"_s};
    for (int step = 0; step < 300; ++step) {
        const int count = box.characterCount();
        switch (random.bounded(4)) {
        case 0:
        case 1: {
            const int start = random.bounded(count + 1);
            // The length is 0 to 4 and never passes the end of the text: with 10 characters and
            // start 8, bounded(3) gives at most 2.
            box.setSelection(start, random.bounded(count - start + 1) % 5);
            // The empty piece turns the replacement into a deletion, or into nothing if the
            // selection is empty as well.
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

void RecoveryTest::journalWrittenInTheBackgroundHoldsEveryEdit()
{
    // A session of saves, reads of a file, large and small edits and undos, the event loop
    // running now and then, so that snapshots are written ahead on the journal's own
    // thread, or not yet: after every edit the journal holds exactly the box's text, and
    // after a save or a read there is none.
    JournaledWindow w;
    TextBox &box = *w.window->textBox();
    // Lies beside the journal folder, not in it, so it outlives the temporary folder. The process
    // id keeps simultaneous runs apart.
    const FilePath file = FilePath::fromText(w.folder() + u"/../saved-%1.txt"_s.arg(getpid()));
    // A scope guard removes the file also when a failed QVERIFY returns early.
    const auto removeFile = qScopeGuard([&] { QFile::remove(file.text()); });
    // 5000 lines of 7 characters and CR LF, plus "end" and LF: 5000 * 9 + 4 = 45004 characters.
    const QString large = QString(u"大きな貼り付け\r\n"_s).repeated(5000) + u"end\n"_s;
    QRandomGenerator random(27);
    // True once an edit since the last save, read or event step has left the box modified; from
    // then on a journal must exist.
    bool edited = false;
    for (int step = 0; step < 200; ++step) {
        const int count = box.characterCount();
        const int start = random.bounded(count + 1);
        bool edits = true;
        // 0 saves, 1 reads, 2 inserts the large text, 3 undoes and 4 runs the event loop; 5 to 8
        // make a small edit, so these come up in four of nine draws on average.
        switch (random.bounded(9)) {
        case 0:
            QVERIFY(w.window->SaveProc(file) == MainWindow::SaveResult::Saved);
            edits = false;
            break;
        case 1:
            QVERIFY(w.window->ReadDocumentFile(file).status == DocumentFile::Status::Read);
            edits = false;
            break;
        case 2:
            box.setSelection(start, random.bounded(count - start + 1));
            box.replaceSelection(large);
            break;
        case 3:
            box.undoLastEdit();
            break;
        case 4:
            QCoreApplication::processEvents();
            edits = false;
            break;
        default:
            box.setSelection(start, random.bounded(count - start + 1) % 4);
            box.replaceSelection(random.bounded(2) ? u"x"_s : u"\n漢"_s);
            break;
        }
        if (!edits) {
            edited = false;
            // After a save or read the box is unmodified, so the path has to be empty. After the
            // event loop has run, a journal may remain as long as the text is still modified.
            QVERIFY2(w.window->recoveryJournalPath().isEmpty() || box.isModified(),
                     qPrintable(u"step %1"_s.arg(step)));
            continue;
        }
        // Stays true when an undo returns the text to its unmodified state, because the journal
        // must still match the text then. An undo with nothing to take back right after a save
        // leaves it false, and no journal is demanded.
        edited = edited || box.isModified();
        if (!edited)
            continue;
        const QString path = w.window->recoveryJournalPath();
        QVERIFY2(!path.isEmpty(), qPrintable(u"step %1"_s.arg(step)));
        QVERIFY2(readJournal(path).state.text == box.text(), qPrintable(u"step %1"_s.arg(step)));
    }
}

// `answers` are given to the questions in order, and `paths` are file names for the dialogs in
// order. No path left means that the dialog is cancelled. `kept` tells whether the journal must
// still be there afterwards.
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
    // No file of this name is written, so the read fails after the No; the second answer, Ok, is
    // for the error message. The unsaved text stays in the window and keeps its journal.
    QTest::newRow("Open, No, file unreadable")
        << item("mnuFileOpen") << B{QMessageBox::No, QMessageBox::Ok}
        << QStringList{u"missing.txt"_s} << true;
    QTest::newRow("Open, Cancel") << item("mnuFileOpen") << B{QMessageBox::Cancel}
                                  << QStringList{u"opened.txt"_s} << true;
    // Two dialogs take the two paths in turn: the first saves the untitled text, the second
    // chooses the file to open.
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
    // Written for the rows that open a file; in the other rows it stays unused. It lies in the
    // settings folder, outside the journal count.
    writeFile(w.settings.filePath(u"opened.txt"_s), "opened"_ba);
    type(*w.window, u"unsaved"_s);
    // Makes sure that there is a journal to lose; otherwise the rows expecting none would pass for
    // nothing.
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
    // Remembered before the Open command, because the window no longer gives this path once the
    // journal has ended.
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
    // The byte order mark marks the file as UTF-8. The loop adds 4 bytes a time to these 3 and
    // stops at 60003, after 15000 lines or 30000 characters.
    QByteArray bytes = "\xef\xbb\xbf"_ba;
    while (bytes.size() < 60000)
        bytes += "行\n"_ba;
    writeFile(path, bytes);
    JournaledWindow before(path);
    // The lone surrogate \xdc81 is how the text holds the undecodable byte 0x81; the saved file is
    // checked for that byte further down.
    type(*before.window, u"\xdc81末"_s);
    const QString text = before.window->textBox()->text();
    before.window.reset();                     // killed: the journal stays
    JournalSyncer::instance().waitUntilIdle(); // and its lock goes once it is synced

    // The second window has folders of its own, so the leftover and the new journal can be counted
    // apart.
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
    // The first question was the offer to restore, the second comes from this save. It shows that
    // the mark of a cut file came back with the journal.
    QCOMPARE(after.user.asked.size(), 2); // the cut file is not overwritten unasked
    const QByteArray saved = fileContents(path);
    QVERIFY(saved.startsWith("\xef\xbb\xbf行\n"_ba));
    // The last LF was not typed: the save adds it to a text that ends without one.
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
    // The question uses a wording of its own for an untitled document, while the window's title
    // stays "no title".
    QVERIFY(after.user.asked[0].text.contains(u"文書: 無題の文書"_s));
    QCOMPARE(after.window->textBox()->text(), u"draft"_s);
    QCOMPARE(titleOf(*after.window), u"no title"_s);
    QVERIFY(after.window->isUntitled());
}

void RecoveryTest::severalRestorableJournals_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QList<QMessageBox::StandardButton>>("answers");
    QTest::addColumn<QString>("restored"); // "" = nothing restored
    QTest::addColumn<int>("left");         // journals left in the folder

    using B = QList<QMessageBox::StandardButton>;
    QTest::newRow("Yes to the last changed")
        << QString() << B{QMessageBox::Yes} << u"newest"_s << 2;
    // No discards the newest journal and Yes takes the middle one, which leaves one of three.
    QTest::newRow("No, then Yes") << QString() << B{QMessageBox::No, QMessageBox::Yes}
                                  << u"middle"_s << 1;
    QTest::newRow("No to every one")
        << QString() << B{QMessageBox::No, QMessageBox::No, QMessageBox::No} << QString() << 0;
    // The argument's document is offered ahead of the newer ones, and a Yes leaves both of those
    // in the folder.
    QTest::newRow("the argument's first")
        << u"/tmp/oldest.txt"_s << B{QMessageBox::Yes} << u"oldest"_s << 2;
}

void RecoveryTest::severalRestorableJournals()
{
    // Asked one after the other until one is restored; the question says how many wait
    // for the next start.
    QFETCH(QString, argument);
    QFETCH(QList<QMessageBox::StandardButton>, answers);
    QFETCH(QString, restored);
    QFETCH(int, left);
    QTemporaryDir state;
    // The loop adds a second before each use, so the three journals are 59, 58 and 57 seconds old
    // and their order by time is certain.
    qint64 time = QDateTime::currentMSecsSinceEpoch() - 60'000;
    for (const auto &[text, title] :
         {std::pair(u"oldest"_s, u"/tmp/oldest.txt"_s), std::pair(u"middle"_s, u"no title"_s),
          std::pair(u"newest"_s, u"/tmp/newest.txt"_s)})
        QVERIFY(!leaveJournalAt(state.path(), stateOf(text, title), time += 1000).isEmpty());
    JournaledWindow w;
    w.user.answers = answers;
    offerLeftoverJournal(*w.window, state.path(), FilePath::fromText(argument),
                         w.user.prompts().ask);
    // The number of answers is also the expected number of questions: none may follow a Yes.
    QCOMPARE(w.user.asked.size(), answers.size());
    for (int i = 0; i < w.user.asked.size(); ++i) {
        const Question &question = w.user.asked[i];
        QCOMPARE(question.title, u"確認"_s);
        QVERIFY(question.text.contains(QDate::currentDate().toString(u"yyyy/MM/dd"_s)));
        // With three journals, 2, 1 and 0 wait behind the first, second and third question. The
        // first one thus says "ほかにも2件", and at 0 the phrase has to be missing altogether.
        const int waiting = 3 - i - 1;
        QCOMPARE(question.text.contains(u"ほかにも%1件"_s.arg(waiting)), waiting > 0);
        QCOMPARE(question.text.contains(u"ほかにも"_s), waiting > 0);
    }
    QVERIFY(w.user.asked[0].text.contains(argument.isEmpty() ? u"/tmp/newest.txt"_s : argument));
    QCOMPARE(w.window->textBox()->text(), restored);
    // Restored text is unsaved and therefore modified; after a No to all of them the window stays
    // untouched.
    QCOMPARE(w.window->textBox()->isModified(), !restored.isEmpty());
    // A restored journal and a refused one are both removed; those not asked about stay for the
    // next start.
    QCOMPARE(journalsIn(state.path()).size(), left);
}

namespace {

// Spoils the journal's file; false when this system cannot (a device takes root).
using Spoil = std::function<bool(const QString &file)>;

// Puts a file of another kind than a plain one in the journal's place.
Spoil replacedBy(mode_t kind)
{
    return [kind](const QString &file) {
        const QByteArray path = QFile::encodeName(file);
        // symlink and mknod both fail if the path exists, so the journal has to go first.
        QFile::remove(file);
        if (kind == S_IFLNK)
            return ::symlink("/etc/hostname", path.constData()) == 0;
        // The device number matters for the device row alone; mknod ignores it for a FIFO. Without
        // the needed rights the call fails, and the test is skipped.
        return ::mknod(path.constData(), kind | 0600, makedev(1, 3)) == 0;
    };
}

} // namespace

// `timeKnown` is false where the journal's file is replaced by something of another kind, for
// which the message gives the time of the last change as unknown.
void RecoveryTest::restorableBesideUnreadable_data()
{
    QTest::addColumn<Spoil>("spoil");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("timeKnown");

    QTest::newRow("damaged") << Spoil([](const QString &file) {
        QByteArray bytes = fileContents(file);
        // Inverts all bits of the middle byte, which is certain to change it, and appends bytes
        // that belong to no record.
        bytes[bytes.size() / 2] = char(~bytes[bytes.size() / 2]);
        writeFile(file, bytes + "more");
        return true;
    }) << Texts::journalDamaged
                             << true;
    QTest::newRow("larger than any journal written, a sparse 2 GiB")
        << Spoil([](const QString &file) {
               // The cast comes before the shift because 1 << 31 does not fit an int. Truncating
               // upwards leaves a hole, so the 2147483648 bytes take hardly any disk space.
               return ::truncate(QFile::encodeName(file).constData(), qint64(1) << 31) == 0;
           })
        << Texts::journalDamaged << true;
    QTest::newRow("from a newer version") << Spoil([](const QString &file) {
        QByteArray bytes = fileContents(file);
        bytes[8] = 9;
        writeFile(file, bytes);
        return true;
    }) << Texts::journalNewer << true;
    QTest::newRow("readable by others") << Spoil([](const QString &file) {
        // 0640 lets the group read the file as well, which is enough to have it refused.
        return ::chmod(QFile::encodeName(file).constData(), 0640) == 0;
    }) << Texts::journalUnsafe << true;
    // Giving a file to another user takes root, so the row exists just for such runs, and if the
    // system has that other user.
    if (AsOtherUser::nobody() && geteuid() == 0) {
        QTest::newRow("another user's") << Spoil([](const QString &file) {
            return ::chown(QFile::encodeName(file).constData(), AsOtherUser::nobody()->pw_uid,
                           AsOtherUser::nobody()->pw_gid) == 0;
        }) << Texts::journalUnsafe << true;
    }
    QTest::newRow("a link") << replacedBy(S_IFLNK) << Texts::journalNotAFile << false;
    QTest::newRow("a FIFO") << replacedBy(S_IFIFO) << Texts::journalNotAFile << false;
    QTest::newRow("a device") << replacedBy(S_IFCHR) << Texts::journalNotAFile << false;
}

void RecoveryTest::restorableBesideUnreadable()
{
    // A newer journal that cannot be restored hides no other: the sound one is offered,
    // the other told of after it, and kept.
    QFETCH(Spoil, spoil);
    QFETCH(QString, reason);
    QFETCH(bool, timeKnown);
    QTemporaryDir state;
    // Dated one second back, so the journal left next is the newer one and would be offered first
    // if it were sound.
    QVERIFY(!leaveJournalAt(state.path(), stateOf(u"untitled draft"_s, u"no title"_s),
                            QDateTime::currentMSecsSinceEpoch() - 1000)
                 .isEmpty());
    const QString spoiled = leaveJournal(state.path(), stateOf(u"newer"_s, u"/tmp/newer.txt"_s));
    if (!spoil(state.filePath(spoiled)))
        QSKIP("this system does not let the test make such a file");

    JournaledWindow w;
    offerLeftoverJournal(*w.window, state.path(), {}, w.user.prompts().ask);
    // First the offer of the sound journal, then one message about the other.
    QCOMPARE(w.user.asked.size(), 2);
    QCOMPARE(w.user.asked[0].title, u"確認"_s);
    QVERIFY(w.user.asked[0].text.contains(u"文書: 無題の文書"_s));
    QCOMPARE(w.window->textBox()->text(), u"untitled draft"_s);
    const Question &told = w.user.asked[1];
    QCOMPARE(told.title, u"エラー"_s);
    QVERIFY(told.text.contains(reason));
    QVERIFY(told.text.contains(spoiled));
    // The phrase for an unknown time must appear exactly in the rows where the time cannot be
    // told.
    QCOMPARE(told.text.contains(u"最後の変更: 不明"_s), !timeKnown);
    if (timeKnown)
        QVERIFY(
            told.text.contains(u"最後の変更: "_s + QDate::currentDate().toString(u"yyyy/MM/dd"_s)));
    // The restored journal is gone, while the unreadable one keeps its place and its name.
    QCOMPARE(journalsIn(state.path()), QStringList{spoiled});

    // The next start tells of it again, and offers nothing.
    JournaledWindow next;
    offerLeftoverJournal(*next.window, state.path(), {}, next.user.prompts().ask);
    QCOMPARE(next.user.asked.size(), 1);
    QCOMPARE(next.user.asked[0].title, u"エラー"_s);
}

void RecoveryTest::everyUnreadableJournalInOneMessage()
{
    QTemporaryDir state;
    for (int i = 0; i < 7; ++i) {
        const QString name = leaveJournal(state.path(), stateOf(u"text"_s, u"no title"_s));
        // Overwrites the content after the journal was properly left, so the name and place still
        // look like those of a journal.
        writeFile(state.filePath(name), "not a journal"_ba);
    }
    JournaledWindow w;
    offerLeftoverJournal(*w.window, state.path(), {}, w.user.prompts().ask);
    QCOMPARE(w.user.asked.size(), 1);
    const QString &text = w.user.asked[0].text;
    QVERIFY(text.contains(u"7件"_s));
    // The message gives the reason for five of them and counts the rest: 7 - 5 = 2, the "ほかに2件"
    // below.
    QCOMPARE(text.count(Texts::journalDamaged), 5);
    QVERIFY(text.contains(u"ほかに2件"_s));
    QCOMPARE(journalsIn(state.path()).size(), 7);
}

void RecoveryTest::restoreOverAFileChangedSince_data()
{
    QTest::addColumn<std::function<void(const QString &path)>>("change");
    QTest::addColumn<QString>("note"); // what the question says of the file
    QTest::addColumn<bool>("saveAsks");
    using Change = std::function<void(const QString &)>;

    QTest::newRow("unchanged") << Change([](const QString &) {}) << QString() << false;
    QTest::newRow("changed by another program")
        << Change([](const QString &path) { writeFile(path, "another program's text\n"_ba); })
        << Texts::restoreFileChanged << true;
    QTest::newRow("replaced by another file") << Change([](const QString &path) {
        // The new file has the same content as the old one, so comparing the text would show no
        // difference; it is the replacement itself that has to be noticed.
        writeFile(path + u".new"_s, "original\n"_ba);
        QVERIFY(::rename(QFile::encodeName(path + u".new"_s).constData(),
                         QFile::encodeName(path).constData()) == 0);
    }) << Texts::restoreFileChanged << true;
    // The question mentions the missing file, but the save asks nothing, as there is no text of
    // another program to replace.
    QTest::newRow("deleted") << Change([](const QString &path) { QVERIFY(QFile::remove(path)); })
                             << Texts::restoreFileGone << false;
}

void RecoveryTest::restoreOverAFileChangedSince()
{
    // The file changed after the journal's document read it: the question says so, and
    // the restored document's save asks before it replaces the other program's text.
    QFETCH(std::function<void(const QString &)>, change);
    QFETCH(QString, note);
    QFETCH(bool, saveAsks);
    QTemporaryDir files;
    const QString path = files.filePath(u"doc.txt"_s);
    writeFile(path, "original\n"_ba);
    JournaledWindow before(path);
    type(*before.window, u"typed"_s);
    before.window.reset(); // killed
    JournalSyncer::instance().waitUntilIdle();
    // Comes after the window is gone, so the journal still describes the file as it was when the
    // document was read.
    change(path);
    const QByteArray onDisk = fileContents(path);

    JournaledWindow after;
    // Yes restores the document, No refuses the overwriting. In the rows where the save asks
    // nothing, the second answer is left over.
    after.user.answers = {QMessageBox::Yes, QMessageBox::No};
    offerLeftoverJournal(*after.window, before.folder(), {}, after.user.prompts().ask);
    QCOMPARE(after.user.asked.size(), 1);
    const QString &question = after.user.asked[0].text;
    // At most one of the two notes may appear. An empty `note` equals neither, so the unchanged
    // file must bring no remark.
    for (const QString &each : {Texts::restoreFileChanged, Texts::restoreFileGone})
        QCOMPARE(question.contains(each), each == note);
    // The same in all rows: the text comes from the journal, whatever the file holds by now.
    QCOMPARE(after.window->textBox()->text(), u"original\ntyped"_s);

    run(*after.window, "mnuFileSave");
    if (saveAsks) {
        QCOMPARE(after.user.asked.size(), 2);
        QCOMPARE(after.user.asked[1].text, Texts::overwriteChangeQuestion.arg(path));
        QCOMPARE(fileContents(path), onDisk); // answered No
        QVERIFY(after.window->textBox()->isModified());
    } else {
        QCOMPARE(after.user.asked.size(), 1);
        // The save ends the last line with an LF, and in the "deleted" row it creates the file
        // again.
        QCOMPARE(fileContents(path), "original\ntyped\n"_ba);
    }
}

void RecoveryTest::emptyUntitledTextIsNotKept()
{
    // Typed into and erased again, an untitled document holds nothing to restore.
    JournaledWindow w;
    type(*w.window, u"a"_s);
    QCOMPARE(journalsIn(w.folder()).size(), 1);
    key(*w.window, Qt::Key_Backspace);
    // Waits, because the journal may go a little after the key press that empties the text.
    QTRY_COMPARE(journalsIn(w.folder()), QStringList());
    type(*w.window, u"b"_s);
    QCOMPARE(journalsIn(w.folder()).size(), 1);
    QCOMPARE(readJournal(w.window->recoveryJournalPath()).state.text, u"b"_s);

    // Such a journal, as an earlier version left it, is no question and goes.
    QTemporaryDir state;
    // An empty untitled state still makes a journal when started directly, which is how the test
    // gets one that the window itself would drop.
    QVERIFY(!leaveJournal(state.path(), stateOf(QString(), u"no title"_s)).isEmpty());
    JournaledWindow next;
    offerLeftoverJournal(*next.window, state.path(), {}, next.user.prompts().ask);
    QVERIFY(next.user.asked.isEmpty());
    QCOMPARE(journalsIn(state.path()), QStringList());
    // Restoring an empty untitled state succeeds but is no change: the box stays unmodified and no
    // journal starts.
    QVERIFY(next.window->restoreDocument(stateOf(QString(), u"no title"_s), std::nullopt));
    QVERIFY(!next.window->textBox()->isModified());
    QCOMPARE(journalsIn(next.folder()), QStringList());
}

void RecoveryTest::longPathIsShortenedInTheQuestion()
{
    // Its middle is left out of the question; the window shows it whole once restored.
    const QString path = u"/tmp/"_s + QString(65536, u'長') + u"/終わりの名前.txt"_s;
    QTemporaryDir state;
    QVERIFY(!leaveJournal(state.path(), stateOf(u"text"_s, path)).isEmpty());
    JournaledWindow w;
    offerLeftoverJournal(*w.window, state.path(), {}, w.user.prompts().ask);
    QCOMPARE(w.user.asked.size(), 1);
    const QString &question = w.user.asked[0].text;
    QVERIFY2(question.size() < 300, qPrintable(QString::number(question.size())));
    QVERIFY(question.contains(u"文書: /tmp/長"_s));
    // The ellipsis stands between two parts of the long folder name, so the start of the path and
    // the file name at its end both remain readable.
    QVERIFY(question.contains(u"長…長"_s));
    QVERIFY(question.contains(u"長/終わりの名前.txt\r\n"_s));
    QCOMPARE(titleOf(*w.window), path);
}

void RecoveryTest::unwritableJournalIsToldOnce()
{
    // The journal cannot be made (its folder would lie below a file): the user hears it
    // once, editing goes on, and a save lets the next change try again.
    JournaledWindow w;
    // No folder can be made below a plain file, so the journal fails reliably, whatever rights the
    // test runs with.
    const QString blocker = w.state.filePath(u"file"_s);
    writeFile(blocker, "x"_ba);
    // Replaces the folder that JournaledWindow has set, before the first change could start a
    // journal there.
    w.window->keepRecoveryJournal(blocker + u"/recovery"_s);
    type(*w.window, u"a"_s);
    type(*w.window, u"b"_s);
    // The message comes through the event loop, so the test waits for it. Two changes have failed
    // by then, and the count must still be one.
    QTRY_COMPARE(w.user.asked.size(), 1);
    QCOMPARE(w.user.asked[0].title, u"エラー"_s);
    QVERIFY(w.user.asked[0].text.contains(u"復元用の記録を書き込めません"_s));
    QCOMPARE(w.window->textBox()->text(), u"ab"_s);
    w.user.paths = files({w.settings.filePath(u"saved.txt"_s)});
    run(*w.window, "mnuFileSave");
    type(*w.window, u"c"_s);
    // The save itself asked nothing. It ended the state in which the failure counts as told, so
    // the change after it fails anew and brings the second message.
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
    // Just the question function is replaced; the failure notice is left as it is and appears as a
    // real message box.
    prompts.ask = [](QWidget *, const Question &) { return QMessageBox::Yes; };
    MainWindow window(Ini(settings.path()), FilePath(), prompts);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.keepRecoveryJournal(blocker + u"/recovery"_s);
    QTest::keyClick(window.textBox(), Qt::Key_H);
    // The box is shown from the event loop, not within the key press, and the typing below has to
    // happen with it open.
    QTRY_VERIFY(window.findChild<QMessageBox *>());
    // A modal box would take the input from the window and the remaining letters would be lost.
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
    // Two levels that do not exist yet: looking for leftovers must not create them, as the check
    // of the upper one shows.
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
