/*
 * Drives New, Open, Save, Save As, Exit, closing and dropping through the window, and checks the
 * bytes on disk together with the text, the title and the modified flag. A ScriptedUser stands in
 * for the person: its queues of answers and paths are used up in the order of the prompts, and it
 * records what was asked. The prompts point back to it, so it is declared before the window and
 * outlives it. Tests of the real dialogs queue a zero timer first, because the command then blocks
 * in the dialog's own event loop. Tests in which New may replace the window use a DocumentSession
 * and ask it for the current window.
 */
#include "filedialogrows.h"
#include "scripteduser.h"
#include "tests.h"

#include "app/documentsession.h"
#include "app/filedialog.h"
#include "app/mainwindow.h"
#include "app/textbox.h"

#include "tests/support/testfiles.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The names in `folder`, byte for byte.
QByteArrayList rawEntries(const QByteArray &folder)
{
    // Reads the directory through the C library, since QDir hands names out as QString and cannot
    // keep bytes that are not UTF-8. A folder that cannot be opened gives an empty list.
    QByteArrayList names;
    if (DIR *listing = opendir(folder.constData())) {
        while (const dirent *entry = readdir(listing)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names << name;
        }
        closedir(listing);
    }
    // readdir promises no order, so the names are sorted by bytes for comparison with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// Makes the C library speak Japanese, as it does under LANG=ja_JP.UTF-8, while it lives.
class JapaneseLocale
{
public:
    // Keeps copies of the two settings: the pointer setlocale returns may be overwritten by the
    // next call. The initializers run before the body changes anything, so they hold the old
    // values.
    JapaneseLocale()
        : m_messages(std::setlocale(LC_MESSAGES, nullptr)),
          m_characters(std::setlocale(LC_CTYPE, nullptr)), m_language(qgetenv("LANGUAGE"))
    {
        // gettext lets LANGUAGE override LC_MESSAGES, so a value left in it could still bring
        // messages in another language.
        qunsetenv("LANGUAGE");
        m_active =
            std::setlocale(LC_CTYPE, "ja_JP.UTF-8") && std::setlocale(LC_MESSAGES, "ja_JP.UTF-8");
    }
    // Puts both categories back, so that later tests see the locale they started with. LANGUAGE is
    // set again only if it held something; empty and unset are treated alike.
    ~JapaneseLocale()
    {
        std::setlocale(LC_MESSAGES, m_messages.constData());
        std::setlocale(LC_CTYPE, m_characters.constData());
        if (!m_language.isEmpty())
            qputenv("LANGUAGE", m_language);
    }
    // True when both categories could be set. A system without this locale gives false, and the
    // test then stops with a hint and does not judge messages in the wrong language.
    bool active() const { return m_active; }

private:
    QByteArray m_messages;
    QByteArray m_characters;
    QByteArray m_language;
    bool m_active = false;
};

} // namespace

void FileCommandsTest::saveAsKeepsEveryByte()
{
    QTemporaryDir folder;
    const QString source = folder.filePath(u"a.txt"_s);
    // A mix that a careless round trip would damage: all three line ends, a lead byte without its
    // second byte, an end-of-file mark and a zero byte. The _ba literal carries its length, so the
    // zero byte does not cut it short.
    const QByteArray bytes = "\x93\xfa\r\nLF\nCR\rbad\x82\r\x1a"
                             "in\x00"
                             "x\xa0\xfd"_ba;
    writeFile(source, bytes);
    ScriptedUser user;
    // The first path answers the Open dialog, the second the Save As dialog.
    user.paths = files({source, folder.filePath(u"b.txt"_s)});
    MainWindow window(Ini(folder.path()), FilePath(), user.prompts());
    run(window, "mnuFileOpen");
    QCOMPARE(titleOf(window), source);
    QVERIFY(!window.textBox()->isModified());
    run(window, "mnuFileSaveAs");
    // The last line gets the end most of its lines have: CR.
    QCOMPARE(fileContents(folder.filePath(u"b.txt"_s)), bytes + "\r");
    // Bytes that are no valid characters are kept as they are, so nothing is lost and there is
    // nothing to ask about.
    QVERIFY(user.asked.isEmpty());
}

// Walks one window through a chain of saves, where each step starts from the state the last one
// left. The number of dialogs and questions so far is checked along the way, so a step moved or
// added shifts the later counts.
void FileCommandsTest::savesWhatTheTableSays()
{
    QTemporaryDir folder;
    const QString a = folder.filePath(u"a.txt"_s);
    const QString b = folder.filePath(u"b.txt"_s);
    writeFile(a, "old");
    ScriptedUser user;
    MainWindow window(Ini(folder.path()), FilePath(), user.prompts());

    // Untitled and unmodified: Save writes nothing and asks nothing.
    run(window, "mnuFileSave");
    QVERIFY(user.dialogs.isEmpty());

    // Untitled and modified: Save asks for a path; cancelling keeps everything.
    type(window, u"abc"_s);
    run(window, "mnuFileSave");
    // The dialog was shown once and, with no path scripted, counts as cancelled.
    QCOMPARE(user.dialogs.size(), 1);
    QVERIFY(window.textBox()->isModified());
    QCOMPARE(titleOf(window), u"no title"_s);

    // Saved through Save As, the document is the chosen file: the next Save writes there
    // without asking, and a text that ends in a line end gets no second one.
    user.paths = files({b});
    run(window, "mnuFileSaveAs");
    QCOMPARE(fileContents(b), QByteArray("abc\r\n"));
    QCOMPARE(titleOf(window), b);
    QVERIFY(!window.textBox()->isModified());
    // The box itself still holds "abc", as saving adds the final line end to the file only. With
    // this one typed, the text ends in a line end already and the file stays the same.
    type(window, u"\r\n"_s);
    run(window, "mnuFileSave");
    // Two in all: the cancelled one and that of Save As. The Save just now went to b without a
    // dialog.
    QCOMPARE(user.dialogs.size(), 2);
    QCOMPARE(fileContents(b), QByteArray("abc\r\n"));

    // Opened as a, saved as b: the next Save writes b and leaves a as it was.
    user.paths = files({a});
    run(window, "mnuFileOpen");
    QCOMPARE(window.textBox()->text(), u"old"_s);
    QCOMPARE(titleOf(window), a);
    user.paths = files({b});
    run(window, "mnuFileSaveAs");
    QCOMPARE(fileContents(b), QByteArray("old\r\n"));
    QCOMPARE(titleOf(window), b);
    type(window, u"!"_s);
    run(window, "mnuFileSave");
    QCOMPARE(fileContents(b), QByteArray("old!\r\n"));
    QCOMPARE(fileContents(a), QByteArray("old"));
    QVERIFY(user.asked.isEmpty());

    // A Save As that fails leaves the document bound where it was.
    user.paths = files({folder.filePath(u"missing/c.txt"_s)});
    type(window, u"?"_s);
    run(window, "mnuFileSaveAs");
    QCOMPARE(titleOf(window), b);
    QVERIFY(window.textBox()->isModified());
    QCOMPARE(user.asked.size(), 1);
    // Proves the binding and not just the title: the plain Save goes to b and brings the "?"
    // along.
    run(window, "mnuFileSave");
    QCOMPARE(fileContents(b), QByteArray("old!?\r\n"));

    // With the flag clear, Save writes nothing, even when the file has gone.
    QVERIFY(QFile::remove(b));
    run(window, "mnuFileSave");
    QVERIFY(!QFile::exists(b));
    QCOMPARE(user.asked.size(), 1);
}

void FileCommandsTest::exitAsksAndEndsAtOnce()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"doc.txt"_s);
    writeFile(path, "text");
    ScriptedUser user;
    MainWindow window(Ini(folder.path()), FilePath::fromText(path), user.prompts());
    // Exit does not end the program itself; the window emits a signal, and counting it shows
    // whether Exit went through.
    QSignalSpy exits(&window, &MainWindow::exitRequested);

    type(window, u"1"_s);
    user.answers = {QMessageBox::Cancel};
    run(window, "mnuFileExit");
    QCOMPARE(exits.count(), 0);
    QCOMPARE(user.asked.last().buttons, Question::Buttons::YesNoCancel);
    QCOMPARE(user.asked.last().text, u"文書は保存されていません。\r\n保存しますか？"_s);
    QCOMPARE(user.asked.last().title, u"確認"_s);

    // Yes saves and stops there: no exit is requested, and the document stays open under its path
    // with the flag clear.
    user.answers = {QMessageBox::Yes};
    run(window, "mnuFileExit");
    QCOMPARE(exits.count(), 0);
    QCOMPARE(fileContents(path), QByteArray("text1\r\n"));
    QCOMPARE(titleOf(window), path);
    QVERIFY(!window.textBox()->isModified());

    // Nothing is unsaved now, so this Exit goes through without a question, and asked still holds
    // the two from before.
    run(window, "mnuFileExit");
    QCOMPARE(exits.count(), 1);
    QCOMPARE(user.asked.size(), 2);

    // No leaves without saving. The count is cumulative, so this second exit makes it 2, and the
    // file keeps "text1" without the "2".
    type(window, u"2"_s);
    user.answers = {QMessageBox::No};
    run(window, "mnuFileExit");
    QCOMPARE(exits.count(), 2);
    QCOMPARE(fileContents(path), QByteArray("text1\r\n"));
}

void FileCommandsTest::closingAsksOnceAndSaves_data()
{
    QTest::addColumn<bool>("titled");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QString>("dialogPath");
    QTest::addColumn<QByteArray>("expectedFile");
    QTest::newRow("titled, Yes saves")
        << true << QMessageBox::Yes << QString() << QByteArray("xy\r\n");
    QTest::newRow("titled, No drops the changes")
        << true << QMessageBox::No << QString() << QByteArray("x");
    QTest::newRow("untitled, Yes and a path")
        << false << QMessageBox::Yes << u"doc.txt"_s << QByteArray("y\r\n");
    // Cancelling the save dialog does not keep this window open: it closes and no file is made. A
    // save that was tried and failed does keep it, as the test of failed writes shows.
    QTest::newRow("untitled, Yes and cancel")
        << false << QMessageBox::Yes << QString() << QByteArray("<missing>");
}

void FileCommandsTest::closingAsksOnceAndSaves()
{
    QFETCH(bool, titled);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, dialogPath);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"doc.txt"_s);
    if (titled)
        writeFile(path, "x");
    ScriptedUser user;
    user.answers = {answer};
    if (!dialogPath.isEmpty())
        user.paths = files({folder.filePath(dialogPath)});
    const Ini ini(folder.path());
    auto *window =
        new MainWindow(ini, titled ? FilePath::fromText(path) : FilePath(), user.prompts());
    // The window deletes itself on closing, so it has to come from new; on the stack it would be
    // destroyed twice. The QPointer turns null as that happens.
    window->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<MainWindow> alive = window;
    window->show();
    type(*window, u"y"_s);
    QVERIFY(window->close());
    // The deletion is deferred to the event loop, so the pointer is polled while events run and
    // not checked at once.
    QTRY_VERIFY(!alive); // closed and gone, whatever was answered
    QCOMPARE(user.asked.size(), 1);
    // Closing offers Yes and No, whereas Exit offers Cancel as well.
    QCOMPARE(user.asked.first().buttons, Question::Buttons::YesNo);
    QTEST(fileContents(path), "expectedFile");
    // Closing also writes to the settings file, whatever the answer was; the same ini object reads
    // the value back.
    QCOMPARE(ini.GetIniValue(u"setColor"_s, u"hs4"_s), u"255"_s);
}

// Three paths that can never become a file: one is a folder, one lies in a folder that does not
// exist, and one uses a regular file as a folder.
void FileCommandsTest::failedWriteLosesNothing_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("path is a folder") << u"folder"_s;
    QTest::newRow("folder does not exist") << u"missing/doc.txt"_s;
    QTest::newRow("below a regular file") << u"plain.txt/doc.txt"_s;
}

void FileCommandsTest::failedWriteLosesNothing()
{
    QFETCH(QString, target);
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(u"folder"_s));
    writeFile(folder.filePath(u"plain.txt"_s), "old");
    const QString path = folder.filePath(target);
    ScriptedUser user;
    user.paths = files({path});
    auto *window = new MainWindow(Ini(folder.path()), FilePath(), user.prompts());
    window->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<MainWindow> alive = window;
    window->show();
    type(*window, u"precious"_s);

    run(*window, "mnuFileSaveAs");
    QCOMPARE(user.asked.size(), 1);
    // The message must name the full path, so that the user sees which file was not written.
    QVERIFY(user.asked.first().text.contains(path));
    QVERIFY(window->textBox()->isModified());
    QCOMPARE(fileContents(folder.filePath(u"plain.txt"_s)), QByteArray("old"));

    // Closing: the save fails again, so the window stays open with the text.
    user.answers = {QMessageBox::Yes};
    // The document is still untitled after the failure, so saving on close asks for a path again
    // and needs one in the queue.
    user.paths = files({path});
    QVERIFY(!window->close());
    QVERIFY(alive);
    QCOMPARE(window->textBox()->text(), u"precious"_s);
    QVERIFY(window->textBox()->isModified());
    // No temporary file is left behind.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{u"Data.ini"_s, u"plain.txt"_s}));
    // The close was refused, so the window has not deleted itself.
    delete window;
}

void FileCommandsTest::asksBeforeLosingText_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QString>("questionPart");
    QTest::addColumn<QByteArray>("saved");
    // 60000 + 4 bytes, of which the program reads the first 57000. The question must therefore
    // speak of 60004 - 57000 = 3004 bytes that saving would lose.
    QByteArray longFile(60000, 'a');
    longFile.append("tail");
    QTest::newRow("cut file, No keeps it")
        << longFile << u"!"_s << QMessageBox::No << u"3004バイト"_s << longFile;
    // With Yes the file becomes what the box holds: the 57000 bytes read, the "!" and a line end.
    // The word "tail" and the rest are gone for good, which is why No comes first in the table.
    QTest::newRow("cut file, Yes writes the text")
        << longFile << u"!"_s << QMessageBox::Yes << u"3004バイト"_s
        << QByteArray(57000, 'a') + "!\r\n";
    QTest::newRow("emoji, No saves nothing")
        << QByteArray("abc") << u"😀"_s << QMessageBox::No << u"😀"_s << QByteArray("abc");
    // The two bytes are one kana in CP932, which has no emoji. After Yes the whole file changes to
    // UTF-8, so the kana is written anew as three bytes before the four of the emoji.
    QTest::newRow("emoji, Yes saves UTF-8")
        << QByteArray("\x82\xa0") << u"😀"_s << QMessageBox::Yes << u"UTF-8"_s
        << QByteArray("\xe3\x81\x82\xf0\x9f\x98\x80\r\n");
    // An empty question part means that no question may come: UTF-8 can hold the emoji, and the
    // mark at the start of the file stays.
    QTest::newRow("UTF-8 stays UTF-8")
        << QByteArray("\xef\xbb\xbf\xc3\xa9") << u"😀"_s << QMessageBox::Yes << QString()
        << QByteArray("\xef\xbb\xbf\xc3\xa9\xf0\x9f\x98\x80\r\n");
    // The typed character joins the one that was read in a single run: one escape sequence before
    // both, one behind, and the line end after it in ASCII.
    QTest::newRow("ISO-2022-JP stays ISO-2022-JP")
        << QByteArray("\x1b$BF|\x1b(B") << u"本"_s << QMessageBox::Yes << QString()
        << QByteArray("\x1b$BF|K\\\x1b(B\r\n");
    // The emoji is a surrogate pair, D83D DE00, and is written low byte first as 3D D8 00 DE. CR
    // and LF take two bytes each as well.
    QTest::newRow("UTF-16LE keeps its mark")
        << "\xff\xfe\x41\0"_ba << u"😀"_s << QMessageBox::Yes << QString()
        << "\xff\xfe\x41\0\x3d\xd8\0\xde\r\0\n\0"_ba;
    QTest::newRow("Hangul in EUC-JP, Yes saves UTF-8")
        << QByteArray("\xc6\xfc\xcb\xdc") << u"한"_s << QMessageBox::Yes
        << u"EUC-JPで保存できない文字があります: 한"_s
        << QByteArray("\xe6\x97\xa5\xe6\x9c\xac\xed\x95\x9c\r\n");
}

void FileCommandsTest::asksBeforeLosingText()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, typed);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, questionPart);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"doc.txt"_s);
    writeFile(path, file);
    ScriptedUser user;
    MainWindow window(Ini(folder.path()), FilePath::fromText(path), user.prompts());
    // The window reads the file in its constructor, so a notice is there already for the long
    // rows; cleared, the count below covers the save alone.
    user.asked.clear(); // the notice of a cut file, as it was read
    user.answers = {answer};
    type(window, typed);
    run(window, "mnuFileSave");
    QTEST(fileContents(path), "saved");
    if (questionPart.isEmpty()) {
        QVERIFY(user.asked.isEmpty());
        return;
    }
    QCOMPARE(user.asked.size(), 1);
    QCOMPARE(user.asked.first().title, u"確認"_s);
    QVERIFY2(user.asked.first().text.contains(questionPart), qPrintable(user.asked.first().text));
    // After No nothing was written and the text still counts as unsaved; after Yes the flag is
    // clear.
    QCOMPARE(window.textBox()->isModified(), answer != QMessageBox::Yes);
}

void FileCommandsTest::declinedSaveGoesNoFurther_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("typed");
    QByteArray longFile(60000, 'a');
    // Three ways to leave the document, each with two kinds of loss, make six rows.
    for (const QString &command : {u"close box"_s, u"mnuFileNew"_s, u"mnuFileExit"_s}) {
        QTest::addRow("%s, rest of a cut file", qPrintable(command))
            << command << longFile << u"!"_s;
        QTest::addRow("%s, emoji in CP932", qPrintable(command))
            << command << QByteArray("\x82\xa0") << u"😀"_s;
    }
}

// Yes to saving, then No to the question about what the save would lose: nothing was
// saved, so the window, its text, title and flag stay as they were.
void FileCommandsTest::declinedSaveGoesNoFurther()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, file);
    QFETCH(QString, typed);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"doc.txt"_s);
    writeFile(path, file);
    ScriptedUser user;
    // A session and not a bare window, because New replaces the window of a session and the test
    // has to see that this did not happen.
    DocumentSession session(Ini(folder.path()), FilePath::fromText(path), user.prompts());
    user.asked.clear(); // the notice of a cut file, as it was read
    // The answers are taken in order: Yes to saving the changes, then No to the loss that this
    // save would bring.
    user.answers = {QMessageBox::Yes, QMessageBox::No};
    QSignalSpy exits(&session, &DocumentSession::exitRequested);
    MainWindow *window = session.window();
    type(*window, typed);
    const QString text = window->textBox()->text();

    // The close box is no menu item, so it goes through close(), which must report that the window
    // refused.
    if (command == u"close box")
        QVERIFY(!window->close());
    else
        run(*window, qPrintable(command));

    QCOMPARE(user.asked.size(), 2);
    // The same window is still the current one, so New did not go on to an empty document.
    QCOMPARE(session.window(), window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->textBox()->text(), text);
    QCOMPARE(titleOf(*window), path);
    QVERIFY(window->textBox()->isModified());
    QCOMPARE(exits.count(), 0);
    QCOMPARE(fileContents(path), file);
}

void FileCommandsTest::opensAndSavesTheVeryFile_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("throughDialog");
    // In the first name only 0x7B is ASCII, so it is shown as three replacement characters and
    // "{". The shown form is for the eye and cannot lead back to the file.
    const struct
    {
        const char *what;
        QByteArray name;
        QString shown;
    } names[] = {
        {"Shift_JIS name", "\x93\xfa\x96\x7b.txt"_ba, u"\uFFFD\uFFFD\uFFFD{.txt"_s},
        {"stray 0xFF", "a\xff.txt"_ba, u"a\uFFFD.txt"_s},
        {"UTF-8 name", "日本.txt"_ba, u"日本.txt"_s},
    };
    // Each name comes in through both doors, which makes six rows: as bytes on the command line,
    // and as a row picked in the dialog.
    for (const auto &[what, name, shown] : names) {
        QTest::addRow("%s, command line", what) << name << shown << false;
        QTest::addRow("%s, file dialog", what) << name << shown << true;
    }
}

// A name that is not UTF-8 opens the file of that name and saves it again, with no
// second file beside it.
void FileCommandsTest::opensAndSavesTheVeryFile()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    QFETCH(bool, throughDialog);
    TemporaryFolder top;
    const QString folder = top.filePath(u"docs"_s);
    QVERIFY(QDir().mkdir(folder));
    const QByteArray native = QFile::encodeName(folder) + '/' + name;
    // The file is made with the system call because its name must reach the disk as these bytes; a
    // QString could not carry them. O_EXCL makes the test fail if the file is there already.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "old", 3), ssize_t(3));
    ::close(fd);

    ScriptedUser user;
    DocumentPrompts prompts = user.prompts();
    // With no function for choosing files the window falls back on its real dialog, while
    // questions still go to the scripted user.
    prompts.chooseFile = {}; // the window's own dialog
    MainWindow window(Ini(top.path()), throughDialog ? FilePath() : FilePath(native), prompts);
    if (throughDialog) {
        // Queued before the command, which does not return until the dialog is closed. The
        // function then runs inside the dialog's event loop, where the dialog is the active modal
        // widget.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<FileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // The folder has to be shown first, since the row is looked up among the names listed;
            // only then can accept take the picked file.
            dialog->showFolder(FilePath(QFile::encodeName(folder)));
            pickRow(*dialog, shown);
            dialog->accept();
        });
        run(window, "mnuFileOpen");
    }
    QCOMPARE(window.textBox()->text(), u"old"_s);
    QCOMPARE(titleOf(window), folder + u'/' + shown);
    QVERIFY(!window.textBox()->isModified());

    type(window, u"!"_s);
    run(window, "mnuFileSave");
    QVERIFY(user.asked.isEmpty());
    QVERIFY(!window.textBox()->isModified());
    // Just the one name, byte for byte. A save under the shown form would have left a second file
    // here.
    QCOMPARE(rawEntries(QFile::encodeName(folder)), QByteArrayList{name});
    QFile saved;
    // Reads through a descriptor opened by the raw name, for the same reason as the writing above;
    // AutoCloseHandle passes the closing on to QFile.
    const int savedFd = ::open(native.constData(), O_RDONLY);
    QVERIFY(savedFd >= 0);
    QVERIFY(saved.open(savedFd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    QCOMPARE(saved.readAll(), "old!\r\n"_ba);
}

// Two Shift_JIS names that the file dialog shows alike: choosing that name takes neither
// file and makes no third one beside them; the dialog says so and asks again.
void FileCommandsTest::namesShownAlikeAreNotTakenForOne()
{
    TemporaryFolder top;
    const QString folder = top.filePath(u"docs"_s);
    QVERIFY(QDir().mkdir(folder));
    const QByteArray native = QFile::encodeName(folder) + '/';
    // Two bytes each that are not UTF-8, so both names are shown as two replacement characters and
    // ".txt".
    const QByteArrayList names{"\x82\xa0.txt"_ba, "\x82\xa2.txt"_ba};
    for (const QByteArray &name : names) {
        const int fd = ::open((native + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "old", 3), ssize_t(3));
        ::close(fd);
    }

    ScriptedUser user;
    DocumentPrompts prompts = user.prompts();
    prompts.chooseFile = {}; // the window's own dialog
    MainWindow window(Ini(top.path()), FilePath(), prompts);
    type(window, u"new"_s);
    int accepts = 0;
    bool rejected = false;
    QString warning;
    QTimer answer;
    // One repeating timer plays the user and decides by what is on top. First it sees the dialog,
    // enters the name and queues an accept; then the warning, whose text it keeps before clicking
    // OK; then the dialog again, which it rejects because a warning has been seen.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            warning = box->text();
            box->button(QMessageBox::Ok)->click();
        } else if (auto *dialog = qobject_cast<FileDialog *>(modal)) {
            if (!warning.isEmpty()) {
                // The dialog stays open after the warning, for another choice.
                dialog->reject();
                rejected = true;
            } else if (accepts++ == 0) {
                dialog->setFileName(folder + u"/\uFFFD\uFFFD.txt"_s);
                // Later, so that this timer answers the warning that the accept shows.
                QTimer::singleShot(0, dialog, &FileDialog::accept);
            }
        }
    });
    answer.start(0);
    run(window, "mnuFileSaveAs");
    answer.stop();

    // The rejected flag proves that the dialog was still open after the warning, and the list of
    // names that no third file was made.
    QVERIFY(rejected);
    QVERIFY2(warning.contains(u"複数"_s), qPrintable(warning));
    QCOMPARE(rawEntries(QFile::encodeName(folder)), names);
    for (const QByteArray &name : names) {
        QFile file;
        const int fd = ::open((native + name).constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        QVERIFY(file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        QCOMPARE(file.readAll(), "old"_ba);
    }
    QCOMPARE(window.textBox()->text(), u"new"_s);
    QVERIFY(window.textBox()->isModified());
}

void FileCommandsTest::messagesAreJapanese_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("target");
    QTest::newRow("open a missing file") << u"mnuFileOpen"_s << u"none.txt"_s;
    QTest::newRow("open a folder") << u"mnuFileOpen"_s << u"folder"_s;
    // Opening a pipe that nobody writes to would block for ever, so the program has to refuse it
    // before it reads.
    QTest::newRow("open a pipe") << u"mnuFileOpen"_s << u"pipe"_s;
    QTest::newRow("open below a file") << u"mnuFileOpen"_s << u"plain.txt/doc.txt"_s;
    QTest::newRow("save over a read-only file") << u"mnuFileSaveAs"_s << u"read-only.txt"_s;
    QTest::newRow("save into a missing folder") << u"mnuFileSaveAs"_s << u"missing/doc.txt"_s;
    QTest::newRow("save over a folder") << u"mnuFileSaveAs"_s << u"folder"_s;
    // The link points to itself, so following it never ends in a file and the system reports an
    // error.
    QTest::newRow("save through a loop of links") << u"mnuFileSaveAs"_s << u"loop"_s;
    // 300 bytes are more than the usual limit of 255 for one file name.
    QTest::newRow("save under too long a name") << u"mnuFileSaveAs"_s << QString(300, u'n');
}

// The messages of failed file commands are Japanese, the system's reason included, and
// name the path once.
void FileCommandsTest::messagesAreJapanese()
{
    QFETCH(QString, command);
    QFETCH(QString, target);
    // Set before the window is made and kept to the end of the test, so that the system's error
    // texts are fetched in Japanese throughout.
    const JapaneseLocale japanese;
    QVERIFY2(japanese.active(), "no locale ja_JP.UTF-8: scripts/install-deps makes it");
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(u"folder"_s));
    writeFile(folder.filePath(u"plain.txt"_s), "x");
    writeFile(folder.filePath(u"read-only.txt"_s), "x");
    QVERIFY(QFile::setPermissions(folder.filePath(u"read-only.txt"_s), QFileDevice::ReadOwner));
    QCOMPARE(::mkfifo(QFile::encodeName(folder.filePath(u"pipe"_s)).constData(), 0600), 0);
    QVERIFY(QFile::link(u"loop"_s, folder.filePath(u"loop"_s)));
    const QString path = folder.filePath(target);

    ScriptedUser user;
    user.paths = files({path});
    MainWindow window(Ini(folder.path()), FilePath(), user.prompts());
    run(window, qPrintable(command));

    QCOMPARE(user.asked.size(), 1);
    const QString message = user.asked.first().text;
    // Once and no more: neither the program's sentence nor the system's reason may repeat the
    // path.
    QCOMPARE(message.count(path), 1);
    // Two neighbouring words of two or more Latin letters count as English: "No such file"
    // matches, while a lone name such as "CP932" does not. The path is taken out first, on a copy,
    // because its folders could match.
    static const QRegularExpression english(u"[A-Za-z]{2,}[ ,.:;'-]+[A-Za-z]{2,}"_s);
    QVERIFY2(!english.match(QString(message).remove(path)).hasMatch(), qPrintable(message));
}

void FileCommandsTest::openFailureChangesNothing()
{
    QTemporaryDir folder;
    ScriptedUser user;
    MainWindow window(Ini(folder.path()), FilePath(), user.prompts());
    type(window, u"keep"_s);
    const QString missing = folder.filePath(u"none.txt"_s);
    // The first Open gets a file that does not exist, the second a folder.
    user.paths = files({missing, folder.path()});
    user.answers = {QMessageBox::No, QMessageBox::Ok, QMessageBox::No, QMessageBox::Ok};
    run(window, "mnuFileOpen");
    run(window, "mnuFileOpen");
    // Two for each Open: the question about the unsaved text, then the message of the failure,
    // which is why the missing path is looked for in the second entry.
    QCOMPARE(user.asked.size(), 4);
    QVERIFY(user.asked.at(1).text.contains(missing));
    QCOMPARE(window.textBox()->text(), u"keep"_s);
    QCOMPARE(titleOf(window), u"no title"_s);
    QVERIFY(window.textBox()->isModified());

    // Cancelling the dialog changes nothing either.
    user.answers = {QMessageBox::No};
    run(window, "mnuFileOpen");
    QCOMPARE(window.textBox()->text(), u"keep"_s);
}

void FileCommandsTest::replacingTheDocumentAsksFirst_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QStringList>("paths"); // the save dialog's, then the open dialog's
    QTest::addColumn<QString>("text");      // the document's text afterwards
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QByteArray>("saved"); // saved.txt afterwards

    const QString opened = u"opened.txt"_s;
    const QString saved = u"saved.txt"_s;
    const QByteArray none = "<missing>";
    using B = QMessageBox::StandardButton;
    // The draft is untitled, so Yes leads through the save dialog before the open dialog. The
    // paths are listed in that order.
    QTest::newRow("Open, Yes: saved, then opened")
        << u"mnuFileOpen"_s << B::Yes << QStringList{saved, opened} << u"opened"_s << opened
        << false << QByteArray("draft\r\n");
    // No paths at all: the save dialog is cancelled, and the command must stop there and not go on
    // to the open dialog.
    QTest::newRow("Open, Yes, save dialog cancelled: kept")
        << u"mnuFileOpen"_s << B::Yes << QStringList{} << u"draft"_s << u"no title"_s << true
        << none;
    QTest::newRow("Open, No: opened") << u"mnuFileOpen"_s << B::No << QStringList{opened}
                                      << u"opened"_s << opened << false << none;
    QTest::newRow("Open, No, open dialog cancelled: kept")
        << u"mnuFileOpen"_s << B::No << QStringList{} << u"draft"_s << u"no title"_s << true
        << none;
    QTest::newRow("Open, Cancel: kept") << u"mnuFileOpen"_s << B::Cancel << QStringList{}
                                        << u"draft"_s << u"no title"_s << true << none;
    QTest::newRow("New, Yes: saved, then empty")
        << u"mnuFileNew"_s << B::Yes << QStringList{saved} << QString() << u"no title"_s << false
        << QByteArray("draft\r\n");
    QTest::newRow("New, Yes, save dialog cancelled: kept")
        << u"mnuFileNew"_s << B::Yes << QStringList{} << u"draft"_s << u"no title"_s << true
        << none;
    QTest::newRow("New, No: empty")
        << u"mnuFileNew"_s << B::No << QStringList{} << QString() << u"no title"_s << false << none;
}

// Open and New ask about unsaved text first; the text gives way only once the user has
// saved it or answered No, and, for Open, once the new file is read.
void FileCommandsTest::replacingTheDocumentAsksFirst()
{
    QFETCH(QString, command);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QStringList, paths);
    QFETCH(QString, title);
    QTemporaryDir folder;
    writeFile(folder.filePath(u"opened.txt"_s), "opened");
    ScriptedUser user;
    // The session shows an untitled document in the same folder that holds opened.txt and may
    // receive saved.txt.
    DocumentSession session(Ini(folder.path()), FilePath(), user.prompts());
    type(*session.window(), u"draft"_s);
    user.answers = {answer};
    for (const QString &name : paths)
        user.paths << FilePath::fromText(folder.filePath(name));
    run(*session.window(), qPrintable(command));

    QCOMPARE(user.asked.size(), 1);
    QCOMPARE(user.asked.first().text, u"文書は保存されていません。\r\n保存しますか？"_s);
    // New offers no Cancel, Open does; the Cancel row is therefore there for Open only.
    QCOMPARE(user.asked.first().buttons,
             command == u"mnuFileNew" ? Question::Buttons::YesNo : Question::Buttons::YesNoCancel);
    // Fetched again after the command, because New puts another window in the place of the first.
    MainWindow &window = *session.window();
    QTEST(window.textBox()->text(), "text");
    QCOMPARE(titleOf(window), title == u"no title" ? title : folder.filePath(title));
    QTEST(window.textBox()->isModified(), "modified");
    QTEST(fileContents(folder.filePath(u"saved.txt"_s)), "saved");
    QVERIFY(user.paths.isEmpty()); // every dialog the row expects was shown
}

void FileCommandsTest::newGivesAnEmptyDocument()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"start.txt"_s);
    writeFile(path, "start");
    ScriptedUser user;
    DocumentSession session(Ini(folder.path()), FilePath::fromText(path), user.prompts());
    MainWindow *first = session.window();
    // Alignment and direction are changed to values a new document does not have. They do not set
    // the modified flag, so New asks nothing.
    first->textBox()->setAlignment(EditBox::Alignment::Center);
    run(*first, "mnuVvertical");
    run(*first, "mnuFileNew");
    QVERIFY(user.asked.isEmpty());

    MainWindow *fresh = session.window();
    QVERIFY(fresh != first);
    QCOMPARE(fresh->textBox()->text(), QString());
    QCOMPARE(titleOf(*fresh), u"no title"_s);
    QCOMPARE(fresh->findChild<QLabel *>(u"txtlong"_s)->text(), u"0"_s);
    QVERIFY(!fresh->textBox()->isModified());
    QCOMPARE(fresh->textBox()->document()->defaultTextOption().alignment(), Qt::AlignLeft);
    // The View menu's choices last for the run of one document: New shows it horizontally.
    QVERIFY(!fresh->verticalView());
    QVERIFY(!fresh->findChild<QAction *>(u"mnuVvertical"_s)->isChecked());
    QVERIFY(fresh->isVisible());
    QCOMPARE(fileContents(path), QByteArray("start"));
}

void FileCommandsTest::finalLineEndIsAddedOnce_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("CR LF lines") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("LF lines") << QByteArray("a\nb\n") << QByteArray("a\nb\n");
    QTest::newRow("CR lines") << QByteArray("a\rb\r") << QByteArray("a\rb\r");
    // The file has one line end, an LF, so the added one is an LF too. A file with no line end at
    // all gets CR LF, as the next row shows.
    QTest::newRow("LF lines, the last one open") << QByteArray("a\nb") << QByteArray("a\nb\n");
    QTest::newRow("one line") << QByteArray("abc") << QByteArray("abc\r\n");
    // An empty document stays empty on disk: there is no last line to end.
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("EUC-JP with LF")
        << QByteArray("\xc6\xfc\xcb\xdc\n\xb8\xec") << QByteArray("\xc6\xfc\xcb\xdc\n\xb8\xec\n");
}

// Open, type and delete a letter, save, three times over: the file ends in one line end,
// of its own kind, and does not grow.
void FileCommandsTest::finalLineEndIsAddedOnce()
{
    QFETCH(QByteArray, file);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"doc.txt"_s);
    writeFile(path, file);
    ScriptedUser user;
    MainWindow window(Ini(folder.path()), FilePath(), user.prompts());
    // Each round reads what the round before saved. If saving always added an end, "a\nb" would
    // have grown to "a\nb\n\n\n" by the third.
    for (int cycle = 0; cycle < 3; ++cycle) {
        user.paths = files({path});
        run(window, "mnuFileOpen");
        // Typing and deleting a letter leaves the text as it was but sets the modified flag; with
        // the flag clear Save would write nothing, and the test would prove nothing.
        QTest::keyClick(window.textBox(), Qt::Key_X);
        QTest::keyClick(window.textBox(), Qt::Key_Backspace);
        run(window, "mnuFileSave");
        QTEST(fileContents(path), "saved");
    }
    QVERIFY(user.asked.isEmpty());
}

void FileCommandsTest::lineEndsOfEveryCommand_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::addColumn<QString>("command");
    const std::pair<const char *, QByteArray> kinds[] = {
        {"CR LF", "\r\n"}, {"LF", "\n"}, {"CR", "\r"}};
    const char *commands[] = {"Enter",         "paste",        "mnuTempMailn", "mnuToolSpSnow",
                              "mnuToolRandom", "mnuToolGraph", "mnuTempRm"};
    // Three kinds of line end times seven commands make 21 rows. The file has two line ends of one
    // kind, which settles what the document's usual one is.
    for (const auto &[kind, lineEnd] : kinds) {
        for (const char *command : commands) {
            QTest::addRow("%s file, %s", kind, command)
                << "one" + lineEnd + "two" + lineEnd << lineEnd << QString::fromLatin1(command);
        }
    }
}

// Every line break that a command puts into a file's text is of the file's own kind, so
// that an edited Linux file keeps LF lines.
void FileCommandsTest::lineEndsOfEveryCommand()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, lineEnd);
    QFETCH(QString, command);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"doc.txt"_s);
    writeFile(path, file);
    ScriptedUser user;
    MainWindow window(Ini(folder.path()), FilePath::fromText(path), user.prompts());
    window.show();
    window.textBox()->setSelection(3, 0); // behind "one"
    if (command == u"Enter") {
        QTest::keyClick(window.textBox(), Qt::Key_Return);
    } else if (command == u"paste") {
        // Holds all three kinds, so a paste that kept them would be found in any of the files.
        QApplication::clipboard()->setText(u"x\r\ny\nz\r"_s); // from another program
        run(window, "mnuEditPaste");
    } else {
        // The bar graph and the readme wizard are windows: create with what they show.
        QTimer::singleShot(0, &window, [] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            if (auto *create = modal->findChild<QPushButton *>(u"Command1"_s))
                create->click();
            else if (auto *generate = modal->findChild<QAction *>(u"mnuFileSaveAs"_s))
                generate->trigger();
            // A window that stays open after its work is closed here; otherwise the command would
            // never return and the test would hang.
            if (modal->isVisible())
                modal->close();
        });
        run(window, qPrintable(command));
    }
    const QString text = window.textBox()->text();
    // The file is plain ASCII, so its bytes and the characters read are equal in number, and a
    // longer text proves that the command inserted something.
    QVERIFY2(text.size() > int(file.size()), "the command inserted lines");
    run(window, "mnuFileSave");

    const QByteArray saved = fileContents(path);
    int breaks = 0;
    for (qsizetype at = 0; at < saved.size(); ++at) {
        if (saved[at] != '\r' && saved[at] != '\n')
            continue;
        // CR LF is taken as one break and stepped over as a whole. In an LF file a stray CR LF is
        // thus compared as two bytes with "\n" and fails, and is not let through for its second
        // half.
        const qsizetype length = saved.mid(at, 2) == "\r\n" ? 2 : 1;
        QCOMPARE(saved.mid(at, length), lineEnd);
        at += length - 1;
        ++breaks;
    }
    // Two breaks were there from the start, so a third must come from the command.
    QVERIFY(breaks > 2);
    QCOMPARE(window.findChild<QLabel *>(u"txtlong"_s)->text(), QString::number(text.size()));
}

void FileCommandsTest::cutFileIsToldOnce()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"long.txt"_s);
    writeFile(path, QByteArray(60000, 'a') + "tail");
    const QString shortPath = folder.filePath(u"short.txt"_s);
    writeFile(shortPath, "short");
    ScriptedUser user;
    MainWindow window(Ini(folder.path()), FilePath::fromText(path), user.prompts());
    // Compares the whole notice and then clears the record, so that each call stands for one
    // notice since the last.
    const auto checkNotice = [&] {
        QCOMPARE(user.asked.size(), 1);
        const Question &notice = user.asked.first();
        QCOMPARE(notice.title, u"お知らせ"_s);
        QCOMPARE(notice.buttons, Question::Buttons::Ok);
        QCOMPARE(notice.text, path + u"\r\nこのファイルは長すぎるため、全体の60004バイトのうち、"
                                     u"先頭の57000バイトだけを読み込みました。\r\n"
                                     u"上書き保存すると残りの3004バイトは失われます。"
                                     u"保存の前に、失ってよいかを確認します。"_s);
        user.asked.clear();
    };
    // The first notice comes from the constructor, which reads the file given to it.
    checkNotice();
    type(window, u"!"_s);
    QVERIFY(user.asked.isEmpty());

    // Opened again: told again; a file within the limit is read without a word.
    user.answers = {QMessageBox::No, QMessageBox::Ok};
    user.paths = files({path});
    run(window, "mnuFileOpen");
    // The "!" was never saved, so Open asks about it before it reads; that question comes ahead of
    // the notice.
    user.asked.removeFirst(); // the question about the unsaved "!"
    checkNotice();
    user.paths = files({shortPath});
    run(window, "mnuFileOpen");
    QVERIFY(user.asked.isEmpty());
    QCOMPARE(window.textBox()->text(), u"short"_s);
}

void FileCommandsTest::droppedFilesAreOpened_data()
{
    QTest::addColumn<QStringList>("dropped"); // names in the folder; "text:" for text
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("told"); // the titles of what was asked or told
    const QString question = u"確認"_s;
    const QString notice = u"お知らせ"_s;
    using B = QMessageBox::StandardButton;
    QTest::newRow("a file") << QStringList{u"a.txt"_s} << false << B::Yes << u"a"_s << u"a.txt"_s
                            << QStringList{};
    QTest::newRow("a file over unsaved text, No") << QStringList{u"a.txt"_s} << true << B::No
                                                  << u"a"_s << u"a.txt"_s << QStringList{question};
    QTest::newRow("a file over unsaved text, Cancel")
        << QStringList{u"a.txt"_s} << true << B::Cancel << u"draft"_s << u"no title"_s
        << QStringList{question};
    // Of two files only the first is opened, and the notice speaks of the other. The ideographic
    // space in its name also has to survive the way through a URI.
    QTest::newRow("two files") << QStringList{u"a.txt"_s, u"b\u3000c.txt"_s} << false << B::Yes
                               << u"a"_s << u"a.txt"_s << QStringList{notice};
    QTest::newRow("two files over unsaved text, No")
        << QStringList{u"a.txt"_s, u"b\u3000c.txt"_s} << true << B::No << u"a"_s << u"a.txt"_s
        << QStringList{question, notice};
    QTest::newRow("text") << QStringList{u"text:文字"_s} << false << B::Yes << u"文字"_s
                          << u"no title"_s << QStringList{};
    // The drop lands at the top left corner, before the first character, so the text goes in front
    // of "draft". No question is asked, as nothing is replaced.
    QTest::newRow("text into unsaved text") << QStringList{u"text:文字"_s} << true << B::Yes
                                            << u"文字draft"_s << u"no title"_s << QStringList{};
}

// A file dragged from a file manager opens as Open opens it; dragged text goes in.
void FileCommandsTest::droppedFilesAreOpened()
{
    QFETCH(QStringList, dropped);
    QFETCH(bool, unsaved);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, title);
    QTemporaryDir folder;
    writeFile(folder.filePath(u"a.txt"_s), "a");
    writeFile(folder.filePath(u"b\u3000c.txt"_s), "b");
    ScriptedUser user;
    MainWindow window(Ini(folder.path()), FilePath(), user.prompts());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (unsaved)
        type(window, u"draft"_s);
    window.textBox()->setSelection(0, 0);
    user.answers = {answer};

    QMimeData data;
    QByteArray uris;
    for (const QString &name : dropped) {
        if (name.startsWith(u"text:"))
            data.setText(name.mid(5));
        else
            uris += FilePath::fromText(folder.filePath(name)).fileUri() + "\r\n";
    }
    if (!uris.isEmpty()) {
        data.setData(u"text/uri-list"_s, uris);
        // The same data offered as plain text too: the box must prefer the files, or the addresses
        // would end up in the document.
        data.setText(QString::fromLatin1(uris)); // as file managers offer it too
    }
    QWidget *target = window.textBox()->viewport();
    const QPointF place(2, 2);
    // A drop is preceded by a drag entering the widget, and the box has to accept that first; both
    // events go to the viewport, where real ones arrive.
    QDragEnterEvent enter(place.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(place, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    QCoreApplication::processEvents(); // the files open once the drop is over

    QTEST(window.textBox()->text(), "text");
    QCOMPARE(titleOf(window), title == u"no title" ? title : folder.filePath(title));
    QStringList told;
    for (const Question &question : user.asked)
        told << question.title;
    QTEST(told, "told");
    // The notice must name the last file with its full path, as that is the one left unopened.
    if (told.endsWith(u"お知らせ"_s))
        QVERIFY(user.asked.last().text.contains(folder.filePath(dropped.last())));
}

namespace {

// Makes `window` the active window, as a click on it does, and lets it react.
void activate(MainWindow &window)
{
    // Activating a window that is active already changes nothing, so it is made inactive first.
    // Events are processed after each step, so that the window has seen one change before the next
    // comes.
    QApplication::setActiveWindow(nullptr);
    QCoreApplication::processEvents();
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();
}

} // namespace

void FileCommandsTest::changesOnDiskAreTold_data()
{
    QTest::addColumn<QString>("change"); // what another program does to the file
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QString>("told"); // a part of the message, or nothing
    using B = QMessageBox::StandardButton;
    QTest::newRow("nothing") << u"none"_s << false << B::Yes << u"mine"_s << false << QString();
    QTest::newRow("rewritten, Yes reads it again")
        << u"rewrite"_s << false << B::Yes << u"theirs"_s << false << u"変更されました"_s;
    // With No the old text stays and still counts as unmodified; the difference to the file comes
    // up again at the next save.
    QTest::newRow("rewritten, No keeps the text")
        << u"rewrite"_s << false << B::No << u"mine"_s << false << u"変更されました"_s;
    QTest::newRow("rewritten under unsaved text, Yes")
        << u"rewrite"_s << true << B::Yes << u"theirs"_s << false << u"保存されていない変更"_s;
    QTest::newRow("rewritten under unsaved text, No")
        << u"rewrite"_s << true << B::No << u"mine+"_s << true << u"保存されていない変更"_s;
    QTest::newRow("replaced by a new file")
        << u"replace"_s << false << B::Yes << u"theirs"_s << false << u"変更されました"_s;
    // There is nothing to read again here. The text now exists in the window only, so it becomes
    // modified although nobody typed.
    QTest::newRow("deleted: the text stays, to be saved")
        << u"delete"_s << false << B::Ok << u"mine"_s << true << u"削除されたか"_s;
}

// A change another program made to the document's file shows as the window is next
// activated, once; a save over a change asks before it writes.
void FileCommandsTest::changesOnDiskAreTold()
{
    QFETCH(QString, change);
    QFETCH(bool, unsaved);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, told);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"doc.txt"_s);
    writeFile(path, "mine");
    ScriptedUser user;
    MainWindow window(Ini(folder.path()), FilePath::fromText(path), user.prompts());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The first activation finds the file as it was read and must stay silent.
    activate(window);
    QVERIFY(user.asked.isEmpty());
    if (unsaved)
        type(window, u"+"_s);

    // Rewritten in place, the file remains the same one with other content and another size.
    if (change == u"rewrite") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        file.write("theirs");
    } else if (change == u"replace") {
        // A rename over the path puts a different file there, the way many editors save. Watching
        // the old file alone would miss it.
        writeFile(path + u".new"_s, "theirs");
        QVERIFY(::rename(QFile::encodeName(path + u".new"_s), QFile::encodeName(path)) == 0);
    } else if (change == u"delete") {
        QVERIFY(QFile::remove(path));
    }
    user.answers = {answer};
    activate(window);
    activate(window); // told once, not at every activation
    QTEST(window.textBox()->text(), "text");
    QTEST(window.textBox()->isModified(), "modified");
    // Still one after two activations, or none if nothing was changed.
    QCOMPARE(user.asked.size(), told.isEmpty() ? 0 : 1);
    if (!told.isEmpty())
        QVERIFY2(user.asked.first().text.contains(told), qPrintable(user.asked.first().text));
    QCOMPARE(titleOf(window), path);

    // Saving over what the other program wrote asks first; No writes nothing.
    const QByteArray onDisk = change == u"delete" ? QByteArray("<missing>") : fileContents(path);
    user.asked.clear();
    type(window, u"!"_s);
    // A question is due only while the box holds something other than what the other program
    // wrote. After Yes the text is "theirs!", built on the file as it is, so it saves without
    // asking; after No it is "mine!" or "mine+!". A deleted file has nothing to overwrite.
    const bool overTheirs =
        change != u"none" && change != u"delete" && window.textBox()->text() != u"theirs!";
    user.answers = {QMessageBox::No};
    run(window, "mnuFileSave");
    QCOMPARE(user.asked.size(), overTheirs ? 1 : 0);
    if (overTheirs) {
        QVERIFY(user.asked.first().text.contains(u"上書きしますか"_s));
        // No must leave the other program's bytes untouched; Yes then writes over them.
        QCOMPARE(fileContents(path), onDisk);
        user.answers = {QMessageBox::Yes};
        run(window, "mnuFileSave");
    }
    // All these texts are ASCII, so their UTF-8 bytes are those of the file in any of the rows.
    QCOMPARE(fileContents(path), window.textBox()->text().toUtf8() + "\r\n");
    QVERIFY(!window.textBox()->isModified());
    // Saved, the file is the document's again: no question at the next activation.
    user.asked.clear();
    activate(window);
    QVERIFY(user.asked.isEmpty());
}

void FileCommandsTest::chosenEncodingIsReadAndSaved_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("openIn");   // -1: 自動判定
    QTest::addColumn<QString>("text"); // as read
    QTest::addColumn<int>("saveIn");   // -1: 自動判定, the document's own
    QTest::addColumn<QByteArray>("saved");
    const int automatic = -1;
    // 日本 in EUC-JP reads as CP932 ニ本 only where the user says so.
    QTest::newRow("EUC-JP read as chosen, saved as read")
        << QByteArray("\xc6\xfc\xcb\xdc") << int(DocumentEncoding::EucJp) << u"日本"_s << automatic
        << QByteArray("\xc6\xfc\xcb\xdc!\r\n");
    QTest::newRow("CP932 chosen for the same bytes")
        << QByteArray("\x93\xfa\x96\x7b") << int(DocumentEncoding::Cp932) << u"日本"_s << automatic
        << QByteArray("\x93\xfa\x96\x7b!\r\n");
    QTest::newRow("read automatically, saved as UTF-8")
        << QByteArray("\x93\xfa\x96\x7b") << automatic << u"日本"_s << int(DocumentEncoding::Utf8)
        << QByteArray("\xe6\x97\xa5\xe6\x9c\xac!\r\n");
    // The length is given because the text is full of zero bytes: 2 for the mark and 2 for each of
    // five units make 12. The literal is split behind \xfe, as the "a" after it would be read as
    // one more hex digit.
    QTest::newRow("saved as UTF-16LE with its mark")
        << QByteArray("ab") << automatic << u"ab"_s << int(DocumentEncoding::Utf16LE)
        << QByteArray("\xff\xfe"
                      "a\0b\0!\0\r\0\n\0",
                      12);
}

// The 文字コード list of the dialogs: a file opened in the encoding chosen, saved in the
// one chosen, and read back by 自動判定 as the same text.
void FileCommandsTest::chosenEncodingIsReadAndSaved()
{
    QFETCH(QByteArray, file);
    QFETCH(int, openIn);
    QFETCH(int, saveIn);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"doc.txt"_s);
    const QString copy = folder.filePath(u"copy.txt"_s);
    writeFile(path, file);
    ScriptedUser user;
    MainWindow window(Ini(folder.path()), FilePath(), user.prompts());
    // Turns the table's number into the answer of the dialog: a negative one means that no
    // encoding was chosen.
    const auto inEncoding = [](int encoding) {
        return encoding < 0 ? std::nullopt : std::optional(DocumentEncoding(encoding));
    };
    user.paths = files({path, copy});
    // Used up in step with the paths: Open takes the first of each, Save As the second. The Open
    // further down finds this queue empty and so reads automatically.
    user.encodings = {inEncoding(openIn), inEncoding(saveIn)};
    run(window, "mnuFileOpen");
    QTEST(window.textBox()->text(), "text");
    type(window, u"!"_s);
    run(window, "mnuFileSaveAs");
    QTEST(fileContents(copy), "saved");
    const QString saved = window.textBox()->text();

    user.paths = files({copy});
    run(window, "mnuFileOpen");
    // Saving does not change the box, so the added line end shows up only when the copy is read.
    QCOMPARE(window.textBox()->text(), saved + u"\r\n"_s); // with the line end saving added
    QVERIFY(user.asked.isEmpty());
}

void FileCommandsTest::realQuestionBoxOnClosing()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"doc.txt"_s);
    writeFile(path, "a");
    // Made without scripted prompts, so a real message box appears.
    auto *window = new MainWindow(Ini(folder.path()), FilePath::fromText(path));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    type(*window, u"b"_s);
    QString seen;
    // Has to be queued before close(), which blocks while the box is open. It notes title and text
    // before clicking, since the box is gone afterwards.
    QTimer::singleShot(0, [&seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        seen = box->windowTitle() + u'|' + box->text();
        // Yes is the default, so pressing Return saves the text and does not drop it.
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::Yes));
        box->button(QMessageBox::Yes)->click();
    });
    QVERIFY(window->close());
    QCOMPARE(seen, u"確認|文書は保存されていません。\r\n保存しますか？"_s);
    QCOMPARE(fileContents(path), QByteArray("ab\r\n"));
}

// The dialog offers the name and type chosen last, and asks before saving over a file.
void FileCommandsTest::fileDialogRemembersNameAndType()
{
    QTemporaryDir folder;
    writeFile(folder.filePath(u"first.txt"_s), "old");
    // One object for all three calls: it carries the last name and type from one dialog to the
    // next.
    ComdlgFile dialog;
    QStringList offered;
    // Prepares the reply to the next dialog. The name and the type are captured by value, because
    // this call has returned by the time the timer fires; an empty name stands for cancelling.
    const auto answer = [&](const QString &typedName, int type) {
        QTimer::singleShot(0, [&, typedName, type] {
            auto *box = qobject_cast<FileDialog *>(QApplication::activeModalWidget());
            QVERIFY(box);
            const auto *types = box->findChild<QComboBox *>(u"fileTypeCombo"_s);
            // Noted before anything is entered, so it shows what the dialog offers by itself.
            offered << types->currentText() + u'|' +
                           box->findChild<QLineEdit *>(u"fileNameEdit"_s)->text();
            QCOMPARE(types->count(), 3);
            QCOMPARE(types->itemText(2), u"すべてのファイル(*.*)"_s);
            // 自動判定 first, then every encoding the program reads.
            const auto *encodings = box->findChild<QComboBox *>(u"encodingCombo"_s);
            // The automatic choice and seven encodings.
            QCOMPARE(encodings->count(), 8);
            QCOMPARE(encodings->currentText(), u"自動判定"_s);
            QCOMPARE(encodings->itemText(6), u"EUC-JP"_s);
            if (typedName.isEmpty()) {
                box->reject();
                return;
            }
            box->setType(type);
            box->setFileName(folder.filePath(typedName));
            // Saving onto first.txt asks before replacing it: Yes.
            QTimer::singleShot(0, [] {
                if (auto *question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                    question->button(QMessageBox::Yes)->click();
            });
            box->accept();
        });
    };
    // Typed without an ending, the name comes back as first.txt, although the type chosen is the
    // one for all files. That file exists, hence the question.
    answer(u"first"_s, 2);
    QCOMPARE(dialog.choose(nullptr, ComdlgFile::Mode::Save).path,
             FilePath::fromText(folder.filePath(u"first.txt"_s)));
    // Opening may return a file that does not exist; the dialog hands the path on, and the failure
    // is left to the reading.
    answer(u"notthere.htm"_s, 1);
    QCOMPARE(dialog.choose(nullptr, ComdlgFile::Mode::Open).path,
             FilePath::fromText(folder.filePath(u"notthere.htm"_s)));
    // Cancelled: the path is empty, but the offer was noted before, which gives the third entry
    // below.
    answer(QString(), 0);
    QVERIFY(dialog.choose(nullptr, ComdlgFile::Mode::Save).path.isEmpty());
    // Each entry after the first repeats the choice before it: type 2 with first.txt, then type 1
    // with notthere.htm. The first shows the starting state, text files and no name.
    QCOMPARE(offered,
             (QStringList{u"テキストファイル(*.txt)|"_s, u"すべてのファイル(*.*)|first.txt"_s,
                          u"HTMLファイル(*.htm)|notthere.htm"_s}));
}

static RegisterTest<FileCommandsTest> registerFileCommandsTest;
