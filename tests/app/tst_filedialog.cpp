/*
 * Drives FileDialog through its public calls and its widgets, against real folders made on disk,
 * and compares what it lists, chooses and remembers. Before each test init() points HOME and the
 * XDG variables at a temporary home, and cleanup() puts them back, so stored state can't pass from
 * one test to the next. File names are handled as raw bytes and compared as FilePath, while text
 * on screen is compared as QString, with U+FFFD where a byte doesn't decode. Keys are built by
 * steps() and sent by press(), which needs an active window. Message boxes block the code that
 * opens them, so a BoxAnswerer must exist before any call that may raise one.
 */
#include "filedialogrows.h"
#include "tests.h"

#include "app/filedialog.h"
#include "platform/files/recentfiles.h"
#include "tests/support/otheruser.h"
#include "tests/support/testfiles.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <variant>

using namespace Qt::StringLiterals;

namespace {

// Tests pass indexes into this list to setType(), so the order counts: 1 is HTML and 2 is all
// files. The first entry is in force until setType() is called, and it gives ".txt" to names typed
// without an ending.
const QStringList types = {u"テキストファイル(*.txt)"_s, u"HTMLファイル(*.htm)"_s,
                           u"すべてのファイル(*.*)"_s};

// Takes bytes so that a name which isn't UTF-8 reaches the file system unchanged. O_EXCL makes a
// name that is already there fail the test instead of reusing the file. A failed QVERIFY returns
// from this helper only; the caller goes on.
void makeFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
}

// A file of `size` bytes last changed at `modified` (seconds since 1970).
void makeFile(const QByteArray &path, qsizetype size, time_t modified)
{
    makeFile(path);
    // Lengthens the empty file without writing data. It has to come before utimensat(), because
    // changing the length also sets the modification time.
    QVERIFY(::truncate(path.constData(), size) == 0);
    // The first entry is the access time, the second the modification time, both in whole seconds.
    const struct timespec times[2] = {{modified, 0}, {modified, 0}};
    QVERIFY(::utimensat(AT_FDCWD, path.constData(), times, 0) == 0);
}

// Unlike makeFile(), replaces the contents of a file that is already there. A short write fails
// the comparison, so a test can't go on with half a configuration file.
void writeBytes(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY2(fd >= 0, path.constData());
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}

// Gives the labels in row order, top to bottom, so that callers can cut the list by position.
QStringList sideListed(const FileDialog &dialog)
{
    const auto *places = dialog.findChild<QListWidget *>(u"sidebar"_s);
    QStringList labels;
    for (int row = 0; row < places->count(); ++row)
        labels << places->item(row)->text();
    return labels;
}

// Enter on the row of the side list shown as `label`.
void enterPlace(FileDialog &dialog, const QString &label)
{
    auto *places = dialog.findChild<QListWidget *>(u"sidebar"_s);
    const QList<QListWidgetItem *> rows = places->findItems(label, Qt::MatchExactly);
    // Exactly one row must carry the label. Names that aren't UTF-8 can look alike once their
    // bytes show as U+FFFD, and a second match would leave it open which place is meant.
    QVERIFY2(rows.size() == 1, qPrintable(label));
    places->setFocus();
    // Made current before the key is sent, since Return acts on the current row.
    places->setCurrentItem(rows.constFirst());
    QTest::keyClick(places, Qt::Key_Return);
}

// A folder as unpacked from an old Japanese archive, beside names of today.
struct MixedFolder
{
    TemporaryFolder top;
    // Declared after `top`, because members are initialised in that order and the path must exist
    // first. Kept as bytes so that undecodable names can be appended to it.
    QByteArray root = QFile::encodeName(top.path());
    QByteArray subFolder = "\x83\x41\x83\x43"_ba; // Shift_JIS, shown as four substitutes

    MixedFolder()
    {
        // One Shift_JIS name, one with a single stray byte (0xFF occurs nowhere in UTF-8) and one
        // in proper UTF-8.
        for (const QByteArray &name : {"\x93\xfa\x96\x7b.txt"_ba, "a\xff.txt"_ba, "日本.txt"_ba})
            makeFile(root + '/' + name);
        QVERIFY(::mkdir((root + '/' + subFolder).constData(), 0755) == 0);
        makeFile(root + '/' + subFolder + "/\x82\xa0.txt");
    }
};

// Answers every message box that opens, as a user would: with the next answer given
// (Yes, or OK where there is no Yes, once they run out), noting what each said.
class BoxAnswerer : public QObject
{
public:
    // Must be constructed before the call that opens a box. The box runs an event loop of its own
    // while that call waits, and the timer fires inside that loop.
    explicit BoxAnswerer(QList<QMessageBox::StandardButton> answers = {})
        : m_answers(std::move(answers))
    {
        connect(&m_timer, &QTimer::timeout, this, &BoxAnswerer::answer);
        m_timer.start(5);
    }
    // One entry for each box answered, in order. An empty list therefore shows that nothing was
    // asked.
    QStringList told;

private:
    void answer()
    {
        // A tick that finds no message box on top does nothing, and the next one looks again 5 ms
        // later. The file dialog itself is no QMessageBox, so it is left alone.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // The text is noted before the click, which ends the box.
        told << box->text();
        QMessageBox::StandardButton button =
            box->button(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        // Answers are used up in order, one a box. Each must name a button its box has, since
        // button() returns null for one that is missing.
        if (!m_answers.isEmpty())
            button = m_answers.takeFirst();
        box->button(button)->click();
    }
    QList<QMessageBox::StandardButton> m_answers;
    QTimer m_timer;
};

// A folder to move about in: files of each type, a hidden one, folders within folders.
struct BrowsedFolder
{
    TemporaryFolder top;
    QByteArray root = QFile::encodeName(top.path());

    BrowsedFolder()
    {
        // "docs" comes before "docs/sub", as mkdir() makes one level at a time.
        for (const char *folder : {"sub", "docs", "docs/sub"})
            QVERIFY(::mkdir((root + '/' + folder).constData(), 0755) == 0);
        // With the text type in force the root lists docs, sub, a.txt and the name with 0xFF, in
        // that order. The key tests rely on this: Home lands on "docs" and End on "c\xff.txt".
        for (const char *file : {"a.txt", "b.htm", "c\xff.txt", ".hidden.txt", "sub/inner.txt"})
            makeFile(root + '/' + file);
    }
    // A path below the folder; "~" is the test's home.
    FilePath path(const QByteArray &relative) const
    {
        // homePath() follows HOME, which OwnHome has set, so this is the temporary home.
        if (relative == "~")
            return FilePath(QFile::encodeName(QDir::homePath()));
        // An empty path gives the root without a trailing slash, so a data row can write "" for
        // the folder it starts in.
        return FilePath(relative.isEmpty() ? root : root + '/' + relative);
    }
};

// Sends each event to the widget that has the keyboard: an open completion list, or
// the focused control.
void press(const QTestEventList &events)
{
    // The target is looked up anew for each event, because the one before may have opened a list
    // or moved the focus. For "su", Down, Return the text goes to the field, and Down to the
    // completion list that has opened by then.
    for (QTestEvent *event : events) {
        QWidget *target = QApplication::activePopupWidget();
        if (!target)
            target = QApplication::focusWidget();
        // There is no focus widget while no window of the program is active, so tests wait for the
        // dialog's window before they press keys.
        QVERIFY(target);
        event->simulate(target);
    }
}

// Keys to press: a text replaces what the field holds (Ctrl+A, then the text typed).
QTestEventList steps(std::initializer_list<std::variant<QString, QKeyCombination>> parts)
{
    // A text becomes two events and a key one: {"su", Down} gives Ctrl+A, the typing of "su", then
    // Down. The whole text is a single event, so all its letters go to one widget even if a
    // completion list opens after the first.
    QTestEventList events;
    for (const auto &part : parts) {
        if (const auto *text = std::get_if<QString>(&part)) {
            events.addKeyClick(Qt::Key_A, Qt::ControlModifier);
            events.addKeyClicks(*text);
        } else {
            const QKeyCombination key = std::get<QKeyCombination>(part);
            events.addKeyClick(key.key(), key.keyboardModifiers());
        }
    }
    return events;
}

// A home of its own for each test, with its own XDG folders, so that what the dialog
// reads and remembers is the test's alone.
class OwnHome
{
public:
    // The old values are saved before any is changed, in the order of `names`, so that the
    // destructor can match them by index. A variable that isn't set is kept as nullopt, which
    // differs from one set to an empty value.
    OwnHome()
    {
        for (const char *name : names)
            m_saved << (qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                        : std::nullopt);
        qputenv("HOME", root);
        qputenv("XDG_CONFIG_HOME", root + "/.config");
        qputenv("XDG_DATA_HOME", root + "/.local/share");
        qputenv("XDG_STATE_HOME", root + "/.local/state");
    }
    // Runs before the members are destroyed, so the environment no longer points into `folder`
    // when that goes. A variable that was unset is unset again, since an empty value could be read
    // differently.
    ~OwnHome()
    {
        for (qsizetype i = 0; i < m_saved.size(); ++i) {
            if (m_saved.at(i))
                qputenv(names[i], *m_saved.at(i));
            else
                qunsetenv(names[i]);
        }
    }
    TemporaryFolder folder;
    // Depends on `folder` being declared above it.
    const QByteArray root = QFile::encodeName(folder.path());

private:
    static constexpr const char *names[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                            "XDG_STATE_HOME"};
    QList<std::optional<QByteArray>> m_saved;
};

// Holds the current test's home, so that tests can build paths from home->root. Null between
// cleanup() and the next init().
std::unique_ptr<OwnHome> home;

} // namespace

void FileDialogTest::init()
{
    // Qt Test calls this before every row of a data-driven test too, so rows don't see each
    // other's remembered folder or settings.
    home = std::make_unique<OwnHome>();
}

void FileDialogTest::cleanup()
{
    // The old home has to go before init() makes the next one. An OwnHome made while another lives
    // would save that one's variables as the values to restore.
    home.reset();
}

void FileDialogTest::listsAndPicksNamesThatAreNotUtf8()
{
    MixedFolder folder;
    FileDialog dialog(nullptr, FileDialog::Purpose::Open, types);
    dialog.showFolder(FilePath(folder.root));
    // A byte that doesn't decode shows as one U+FFFD, and an ASCII byte as itself. So 93 FA 96 7B
    // shows as three substitutes and "{", and the folder 83 41 83 43 as a substitute, A, a
    // substitute, C. The folder stands first.
    QCOMPARE(listedNames(dialog), (QStringList{u"\uFFFDA\uFFFDC"_s, u"a\uFFFD.txt"_s, u"日本.txt"_s,
                                               u"\uFFFD\uFFFD\uFFFD{.txt"_s}));
    const struct
    {
        QString shown;
        QByteArray name;
    } picks[] = {
        {u"\uFFFD\uFFFD\uFFFD{.txt"_s, "\x93\xfa\x96\x7b.txt"_ba},
        {u"a\uFFFD.txt"_s, "a\xff.txt"_ba},
        {u"日本.txt"_s, "日本.txt"_ba},
    };
    // The shown text alone can't give back the bytes, so chosen() must take them from the row
    // picked. One dialog serves all three picks.
    for (const auto &[shown, name] : picks) {
        pickRow(dialog, shown);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.chosen(), FilePath(folder.root + '/' + name));
    }
}

// A folder named in Shift_JIS opens from the list, and its files are picked in it.
void FileDialogTest::browsesIntoAFolderThatIsNotUtf8()
{
    MixedFolder folder;
    BoxAnswerer user; // Yes to replacing the files picked
    FileDialog dialog(nullptr, FileDialog::Purpose::Save, types);
    dialog.showFolder(FilePath(folder.root));
    auto *list = dialog.findChild<QTreeView *>(u"treeView"_s);
    // Emitted by hand, as the dialog is never shown here and no key or double click can reach the
    // list.
    emit list->activated(rowShownAs(dialog, u"\uFFFDA\uFFFDC"_s));
    QCOMPARE(listedNames(dialog), QStringList{u"\uFFFD\uFFFD.txt"_s});
    pickRow(dialog, u"\uFFFD\uFFFD.txt"_s);
    dialog.accept();
    QCOMPARE(dialog.chosen(), FilePath(folder.root + '/' + folder.subFolder + "/\x82\xa0.txt"));

    // Up leads back; a new name typed there is made in the folder as UTF-8.
    dialog.findChild<QLineEdit *>(u"folderEdit"_s)->setText(QFile::decodeName(folder.root));
    // setText() doesn't emit returnPressed, so the signal that makes the dialog go to the folder
    // is sent separately.
    emit dialog.findChild<QLineEdit *>(u"folderEdit"_s)->returnPressed();
    // The three files and the one folder of MixedFolder: back at the top, not in the subfolder
    // with its single file.
    QCOMPARE(listedNames(dialog).size(), 4);
    // No such file exists, so this is a new name. It gains ".txt" from the first type.
    dialog.setFileName(u"新しい"_s);
    dialog.accept();
    QCOMPARE(dialog.chosen(), FilePath(folder.root + "/新しい.txt"));

    // Typed, with substitutes, a name or a path into that folder is the file it shows.
    const struct
    {
        QString typed;
        QByteArray name;
    } typedNames[] = {
        {u"a\uFFFD.txt"_s, "a\xff.txt"_ba},
        {u"\uFFFDA\uFFFDC/\uFFFD\uFFFD.txt"_s, folder.subFolder + "/\x82\xa0.txt"},
    };
    // Both files exist and the dialog is for saving, so `user` answers Yes for each. The second
    // entry has substitutes in the folder part as well, so every part of a typed path must be
    // matched to a real name.
    for (const auto &[typed, name] : typedNames) {
        dialog.setFileName(typed);
        dialog.accept();
        QCOMPARE(dialog.chosen(), FilePath(folder.root + '/' + name));
    }
}

// What the file types show, and where a typed name leads.
void FileDialogTest::typesAndTypedNames()
{
    TemporaryFolder top;
    const QByteArray root = QFile::encodeName(top.path());
    for (const QByteArray &name : {"a.txt"_ba, "b.TXT"_ba, "c.htm"_ba, "Makefile"_ba, ".hidden"_ba})
        makeFile(root + '/' + name);
    FileDialog dialog(nullptr, FileDialog::Purpose::Open, types);
    dialog.showFolder(FilePath(root));
    // "b.TXT" is listed under *.txt, so the pattern ignores case.
    QCOMPARE(listedNames(dialog), (QStringList{u"a.txt"_s, u"b.TXT"_s}));
    dialog.setType(1);
    QCOMPARE(listedNames(dialog), QStringList{u"c.htm"_s});
    dialog.setType(2);
    // Even the type for all files leaves out ".hidden". "c.htm" stands before "Makefile", which
    // byte order would put the other way round, capitals first.
    QCOMPARE(listedNames(dialog), (QStringList{u"a.txt"_s, u"b.TXT"_s, u"c.htm"_s, u"Makefile"_s}));

    // An ending is added when the typed name isn't there to open: "new" gives "new.txt". Saving
    // adds it even though "Makefile" exists. No entry saves over an existing file, so no question
    // comes up and no BoxAnswerer is needed.
    const struct
    {
        FileDialog::Purpose purpose;
        QString typed;
        QByteArray chosen;
    } names[] = {
        {FileDialog::Purpose::Open, u"Makefile"_s, "/Makefile"_ba}, // there: opened as it is
        {FileDialog::Purpose::Save, u"Makefile"_s, "/Makefile.txt"_ba},
        {FileDialog::Purpose::Open, u"new"_s, "/new.txt"_ba},
        {FileDialog::Purpose::Open, u"a.txt"_s, "/a.txt"_ba},
    };
    for (const auto &[purpose, typed, chosen] : names) {
        FileDialog asked(nullptr, purpose, types);
        asked.showFolder(FilePath(root));
        asked.setFileName(typed);
        asked.accept();
        QCOMPARE(asked.chosen(), FilePath(root + chosen));
    }
}

// Only the Open or Save button, or Enter in the name field, ends the dialog with a file;
// every other key moves about, and tells what it cannot do.
void FileDialogTest::keysReadOrWriteNothingButOpenAndSave_data()
{
    QTest::addColumn<FileDialog::Purpose>("purpose");
    // Paths in `start`, `chosen` and `folder` are relative to the BrowsedFolder: "" is its root
    // and "~" the home. `focus` is the object name of the widget that gets the first key, and
    // `told` the number of message boxes expected.
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QTestEventList>("events");
    QTest::addColumn<QByteArray>("chosen"); // empty: the dialog stays open
    // The folder shown at the end, checked also when the dialog was accepted.
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<int>("told");

    constexpr auto open = FileDialog::Purpose::Open;
    constexpr auto save = FileDialog::Purpose::Save;
    // Typed as QKeyCombination because steps() takes either that or a QString.
    const QKeyCombination enter = Qt::Key_Return;
    const QString nameField = u"fileNameEdit"_s;
    const QString folderField = u"folderEdit"_s;
    const QString list = u"treeView"_s;

    QTest::newRow("Enter in the name field opens")
        << open << ""_ba << u"a.txt"_s << nameField << steps({enter}) << "a.txt"_ba
        << ""_ba << 0;
    QTest::newRow("Enter in the name field on a folder goes there")
        << open << ""_ba << u"docs"_s << nameField << steps({enter}) << ""_ba
        << "docs"_ba << 0;
    QTest::newRow("Enter in the folder field goes there, a name typed or not")
        << open << ""_ba << u"a.txt"_s << folderField << steps({u"sub"_s, enter}) << ""_ba
        << "sub"_ba << 0;
    QTest::newRow("Enter in the folder field of Save As writes nothing")
        << save << ""_ba << u"typed-name.txt"_s << folderField << steps({u"docs/sub"_s, enter})
        << ""_ba
        << "docs/sub"_ba << 0;
    // The one row here that expects a box. The dialog stays in the folder it was in.
    QTest::newRow("Enter in the folder field on a folder that is not there tells so")
        << save << ""_ba << u"typed-name.txt"_s << folderField << steps({u"nothere"_s, enter})
        << ""_ba
        << ""_ba << 1;
    // End picks the last file, Home moves on to "docs". Enter must follow the current row and not
    // the file picked before it.
    QTest::newRow("Enter on a folder in the list, a file picked before, goes there")
        << open << ""_ba << QString() << list << steps({Qt::Key_End, Qt::Key_Home, enter}) << ""_ba
        << "docs"_ba << 0;
    QTest::newRow("Enter on a file in the list takes its name only")
        << open << ""_ba << QString() << list << steps({Qt::Key_End, enter}) << ""_ba
        << ""_ba << 0;
    // Both Enters are sent to whatever has the focus, so this passes only if the first moves the
    // focus from the list to the name field. The byte 0xFF must survive the way through the field.
    QTest::newRow("Enter on the file in the list, then in the name field, opens it")
        << open << ""_ba << QString() << list << steps({Qt::Key_End, enter, enter})
        << "c\xff.txt"_ba
        << ""_ba << 0;
    // "a.txt" exists, so an Enter that reached the Save button would raise a question. None is
    // expected.
    QTest::newRow("Enter in the type box")
        << save << ""_ba << u"a.txt"_s << u"fileTypeCombo"_s << steps({enter}) << ""_ba
        << ""_ba << 0;
    // The first place in the side list is the home folder.
    QTest::newRow("Enter on a place in the side list goes there")
        << save << ""_ba << u"a.txt"_s << u"sidebar"_s << steps({Qt::Key_Home, enter}) << ""_ba
        << "~"_ba << 0;

    QTest::newRow("Backspace in the list goes up")
        << open << "docs/sub"_ba << u"a.txt"_s << list << steps({Qt::Key_Backspace}) << ""_ba
        << "docs"_ba << 0;
    // The start is a subfolder, so a Backspace taken for going up would show in `folder`.
    QTest::newRow("Backspace in the name field only edits it")
        << open << "docs/sub"_ba << u"a.txt"_s << nameField
        << steps({Qt::Key_End, Qt::Key_Backspace}) << ""_ba
        << "docs/sub"_ba << 0;
    QTest::newRow("Alt+Up goes up") << save << "docs/sub"_ba << u"a.txt"_s << nameField
                                    << steps({Qt::ALT | Qt::Key_Up}) << ""_ba
                                    << "docs"_ba << 0;
    // Goes from the root to "docs", up to the root, then back to "docs". Going up is thus a step
    // in the history like any other.
    QTest::newRow("Alt+Left goes back")
        << open << ""_ba << QString() << list
        << steps({Qt::Key_Home, enter, Qt::Key_Backspace, Qt::ALT | Qt::Key_Left}) << ""_ba
        << "docs"_ba << 0;
    // The history is root, "docs", root. Two steps back reach the first root, and one forward
    // "docs" again.
    QTest::newRow("Alt+Left twice, then Alt+Right")
        << open << ""_ba << QString() << list
        << steps({Qt::Key_Home, enter, Qt::Key_Backspace, Qt::ALT | Qt::Key_Left,
                  Qt::ALT | Qt::Key_Left, Qt::ALT | Qt::Key_Right})
        << ""_ba
        << "docs"_ba << 0;
    // Only checks that the key leaves the dialog open in the same folder; what it does to the list
    // is checked in remembersAcrossRuns().
    QTest::newRow("Ctrl+H shows hidden files")
        << save << ""_ba << u"a.txt"_s << nameField << steps({Qt::CTRL | Qt::Key_H}) << ""_ba
        << ""_ba << 0;

    const QKeyCombination down = Qt::Key_Down;
    // Enter goes to the completion list and only fills the field. The dialog must neither enter
    // "sub" nor save.
    QTest::newRow("a completion taken in the name field")
        << save << ""_ba << QString() << nameField << steps({u"su"_s, down, enter}) << ""_ba
        << ""_ba << 0;
    // The first Enter closes the completion list, so press() sends the second to the field, where
    // "sub" names a folder to go to.
    QTest::newRow("a folder completed in the name field, then Enter")
        << save << ""_ba << QString() << nameField << steps({u"su"_s, down, enter, enter}) << ""_ba
        << "sub"_ba << 0;
    QTest::newRow("a path completed in the name field, then Enter")
        << open << ""_ba << QString() << nameField << steps({u"docs/s"_s, down, enter, enter})
        << ""_ba
        << "docs/sub"_ba << 0;
    // The completed text shows U+FFFD, yet the file opened must be the one with the byte 0xFF.
    QTest::newRow("a name that is not UTF-8 completed, then Enter")
        << open << ""_ba << QString() << nameField << steps({u"c"_s, down, enter, enter})
        << "c\xff.txt"_ba
        << ""_ba << 0;
    QTest::newRow("a completion taken in the folder field")
        << save << ""_ba << u"a.txt"_s << folderField << steps({u"do"_s, down, enter}) << ""_ba
        << ""_ba << 0;
    QTest::newRow("a folder completed in the folder field, then Enter")
        << save << ""_ba << u"a.txt"_s << folderField << steps({u"do"_s, down, enter, enter})
        << ""_ba
        << "docs"_ba << 0;
    // Without Down no completion is taken, so "su" stands as typed and gains ".txt" instead of
    // leading to "sub".
    QTest::newRow("a partial name left uncompleted, then Enter")
        << save << ""_ba << QString() << nameField << steps({u"su"_s, enter}) << "su.txt"_ba
        << ""_ba << 0;
}

void FileDialogTest::keysReadOrWriteNothingButOpenAndSave()
{
    QFETCH(FileDialog::Purpose, purpose);
    QFETCH(QByteArray, start);
    QFETCH(QString, name);
    QFETCH(QString, focus);
    QFETCH(QTestEventList, events);
    QFETCH(QByteArray, chosen);
    QFETCH(QByteArray, folder);
    QFETCH(int, told);

    BrowsedFolder files;
    BoxAnswerer user;
    FileDialog dialog(nullptr, purpose, types);
    dialog.showFolder(files.path(start));
    dialog.setFileName(name);
    dialog.show();
    // press() finds its target by focus, which needs an active window.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *control = dialog.findChild<QWidget *>(focus);
    QVERIFY(control);
    control->setFocus();
    press(events);

    // The result and the visibility are checked separately: a dialog closed without a file would
    // pass neither as accepted nor as still open.
    QCOMPARE(dialog.result() == QDialog::Accepted, !chosen.isEmpty());
    QCOMPARE(dialog.isVisible(), chosen.isEmpty());
    if (!chosen.isEmpty())
        QCOMPARE(dialog.chosen(), files.path(chosen));
    QCOMPARE(dialog.folder(), files.path(folder));
    QCOMPARE(user.told.size(), told);
}

// Save As asks before it replaces a file, in Qt's own words (and so in its translation).
void FileDialogTest::saveAsAsksBeforeReplacing_data()
{
    QTest::addColumn<FileDialog::Purpose>("purpose");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QByteArray>("chosen"); // empty: the dialog stays open
    // A null string means that no box may open.
    QTest::addColumn<QString>("told");

    const QString question = u"a.txt already exists.\nDo you want to replace it?"_s;
    QTest::newRow("Yes replaces") << FileDialog::Purpose::Save << u"a.txt"_s << QMessageBox::Yes
                                  << "a.txt"_ba << question;
    QTest::newRow("No returns to the dialog")
        << FileDialog::Purpose::Save << u"a.txt"_s << QMessageBox::No << ""_ba << question;
    // "a" doesn't exist but "a.txt" does, so the check for an existing file must come after the
    // ending is added.
    QTest::newRow("the name the extension completes")
        << FileDialog::Purpose::Save << u"a"_s << QMessageBox::No << ""_ba << question;
    // No box is expected, so the answer stays unused. If one did open, its text would show up in
    // `told`.
    QTest::newRow("a new name asks nothing") << FileDialog::Purpose::Save << u"new.txt"_s
                                             << QMessageBox::No << "new.txt"_ba << QString();
    QTest::newRow("Open asks nothing")
        << FileDialog::Purpose::Open << u"a.txt"_s << QMessageBox::No << "a.txt"_ba << QString();
}

void FileDialogTest::saveAsAsksBeforeReplacing()
{
    QFETCH(FileDialog::Purpose, purpose);
    QFETCH(QString, name);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QByteArray, chosen);
    QFETCH(QString, told);

    BrowsedFolder files;
    BoxAnswerer user({answer});
    FileDialog dialog(nullptr, purpose, types);
    dialog.showFolder(files.path({}));
    dialog.setFileName(name);
    dialog.show();
    // The click returns only after `user` has answered any box it raises, so the checks below can
    // follow at once.
    dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    // Tells a null string from an empty one: null stands for no box at all, not for a box without
    // text.
    QCOMPARE(user.told, told.isNull() ? QStringList() : QStringList{told});
    QCOMPARE(dialog.isVisible(), chosen.isEmpty());
    QCOMPARE(dialog.result() == QDialog::Accepted, !chosen.isEmpty());
    if (!chosen.isEmpty())
        QCOMPARE(dialog.chosen(), files.path(chosen));
}

// The side list holds the user's places and recent files as the desktop's own lists name
// them, names that are not UTF-8 included, and leads to them.
void FileDialogTest::placesAndRecentFilesFromTheDesktopsLists()
{
    const QByteArray root = home->root;
    const QByteArray old = "\x8b\x8c\x95\xa8"; // Shift_JIS
    // Parents come before children, as mkdir() makes one level at a time.
    for (const QByteArray &folder : {"/.config"_ba, "/.config/gtk-3.0"_ba, "/書類"_ba, "/" + old})
        QVERIFY(::mkdir((root + folder).constData(), 0700) == 0);
    // Downloads is named here but never made, and the list checked below has no row for it: a
    // place must exist to be shown.
    writeBytes(root + "/.config/user-dirs.dirs",
               "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_DOCUMENTS_DIR=\"$HOME/書類\"\n");
    writeBytes(root + "/.config/gtk-3.0/bookmarks", FilePath(root + '/' + old).fileUri() + '\n');
    const QByteArray letter = root + "/書類/\x83\x81\x83\x82.txt";
    const QByteArray page = root + "/書類/page.htm";
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The letter is noted as used a minute before the page, so the page must come first wherever
    // both are listed. Both are noted before the dialog is made.
    for (const auto &[file, used] : {std::pair(letter, now.addSecs(-60)), std::pair(page, now)}) {
        makeFile(file);
        QVERIFY(noteRecentFileIn(UserFolders::fromEnvironment(), FilePath(file), used));
    }

    FileDialog dialog(nullptr, FileDialog::Purpose::Open, types);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // Taken from Qt's translations, so the comparison holds in whatever language the test runs.
    const QString recent = QCoreApplication::translate("QFileDialog", "Recent Places");
    const QStringList listed = sideListed(dialog);
    // The home under its folder's name, the documents folder, then the bookmark. None of the
    // bookmark's four bytes decodes, which gives four substitutes.
    QCOMPARE(listed.mid(0, 3), (QStringList{QFile::decodeName(FilePath(root).fileName()), u"書類"_s,
                                            u"\uFFFD\uFFFD\uFFFD\uFFFD"_s}));
    // Removable volumes, from this system's mount table, come before the root.
    QCOMPARE(listed.mid(listed.indexOf(u"/"_s) + 1),
             (QStringList{recent, u"\uFFFD\uFFFD\uFFFD\uFFFD.txt"_s}));
    // The recent files follow the type. Under the text type "page.htm" was left out; under all
    // files it comes first, as the one used last.
    dialog.setType(2);
    // The caption's position is taken from the earlier list, which holds because the type changes
    // only the rows below it.
    QCOMPARE(sideListed(dialog).mid(listed.indexOf(recent) + 1),
             (QStringList{u"page.htm"_s, u"\uFFFD\uFFFD\uFFFD\uFFFD.txt"_s}));

    enterPlace(dialog, u"\uFFFD\uFFFD\uFFFD\uFFFD"_s);
    QCOMPARE(dialog.folder(), FilePath(root + '/' + old));
    // A recent file leads to the folder it is in and puts its name into the name field, without
    // ending the dialog.
    enterPlace(dialog, u"\uFFFD\uFFFD\uFFFD\uFFFD.txt"_s);
    QCOMPARE(dialog.folder(), FilePath(root + "/書類"));
    QCOMPARE(dialog.findChild<QLineEdit *>(u"fileNameEdit"_s)->text(),
             u"\uFFFD\uFFFD\uFFFD\uFFFD.txt"_s);
    // The name field holds only substitutes, yet the file chosen must have the bytes of `letter`.
    dialog.accept();
    QCOMPARE(dialog.chosen(), FilePath(letter));
}

// A click on a column's caption sorts by it, a second one the other way; folders stay
// on top, sizes and times sort as numbers.
void FileDialogTest::sortsByEachColumn_data()
{
    // Column numbers to click in turn: 0 name, 1 size, 2 type, 3 date. The dialog starts sorted by
    // name, so one click on column 0 already reverses it, while the others need two. Reversing
    // turns the folders round among themselves too, but keeps them above the files.
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("by name") << QList<int>()
                             << QStringList{u"m"_s, u"Z"_s, u"a.txt"_s, u"B.htm"_s, u"c.txt"_s};
    QTest::newRow("by name, the other way")
        << QList<int>{0} << QStringList{u"Z"_s, u"m"_s, u"c.txt"_s, u"B.htm"_s, u"a.txt"_s};
    QTest::newRow("by size") << QList<int>{1}
                             << QStringList{u"m"_s, u"Z"_s, u"c.txt"_s, u"a.txt"_s, u"B.htm"_s};
    QTest::newRow("by size, the other way")
        << QList<int>{1, 1} << QStringList{u"Z"_s, u"m"_s, u"B.htm"_s, u"a.txt"_s, u"c.txt"_s};
    // "a.txt" and "c.txt" have the same type, so their names decide between them.
    QTest::newRow("by type") << QList<int>{2}
                             << QStringList{u"m"_s, u"Z"_s, u"B.htm"_s, u"a.txt"_s, u"c.txt"_s};
    QTest::newRow("by date") << QList<int>{3}
                             << QStringList{u"m"_s, u"Z"_s, u"a.txt"_s, u"c.txt"_s, u"B.htm"_s};
}

void FileDialogTest::sortsByEachColumn()
{
    QFETCH(QList<int>, clicks);
    QFETCH(QStringList, names);
    TemporaryFolder top;
    const QByteArray root = QFile::encodeName(top.path());
    for (const char *folder : {"/m", "/Z"})
        QVERIFY(::mkdir((root + folder).constData(), 0755) == 0);
    makeFile(root + "/a.txt", 2000, 1000000000);   // 2 KB, 2001
    makeFile(root + "/B.htm", 300000, 1600000000); // 300 KB, 2020
    makeFile(root + "/c.txt", 10, 1300000000);     // 10 bytes, 2011

    FileDialog dialog(nullptr, FileDialog::Purpose::Open, types);
    // Under the text type "B.htm" would be missing from the list.
    dialog.setType(2);
    dialog.showFolder(FilePath(root));
    dialog.show();
    QHeaderView *header = dialog.findChild<QTreeView *>(u"treeView"_s)->header();
    // Clicks the header's viewport, which is what receives the mouse, 5 pixels inside the column
    // and halfway down. The dialog is shown first, so the sections have their places.
    for (const int column : clicks)
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    QCOMPARE(listedNames(dialog), names);

    // The order holds for the next dialog, and for the next folder.
    FileDialog next(nullptr, FileDialog::Purpose::Open, types);
    next.setType(2);
    next.showFolder(FilePath(root));
    QCOMPARE(listedNames(next), names);
}

// Hidden files and the folder chosen last are remembered in the state folder, beside the
// recovery journals, from one dialog (and one run) to the next.
void FileDialogTest::removedCurrentFolderOpensHome()
{
    // The program's current folder was removed while it ran: the dialog opens at home,
    // without a message about a folder named ".".
    const QByteArray start = QDir::currentPath().toUtf8();
    TemporaryFolder gone;
    // Entered first and removed afterwards, which leaves the process in a folder that no longer
    // exists.
    QVERIFY(QDir::setCurrent(gone.path()));
    QVERIFY(QDir().rmdir(gone.path()));
    // The function handed to the dialog takes the place of a message box: it records the question
    // and returns at once, so a question raised in the constructor can't hang the test.
    QList<Question> asked;
    FileDialog dialog(nullptr, FileDialog::Purpose::Open, types,
                      [&](QWidget *, const Question &question) {
                          asked << question;
                          return QMessageBox::Ok;
                      });
    // Put back before the checks below, because a failing one returns from the test and would
    // leave later tests in the removed folder.
    QVERIFY(QDir::setCurrent(QString::fromUtf8(start)));
    QVERIFY(asked.isEmpty());
    QCOMPARE(dialog.folder(), FilePath(home->root));
    QCOMPARE(dialog.findChild<QLineEdit *>(u"folderEdit"_s)->text(), QString::fromUtf8(home->root));
}

void FileDialogTest::remembersAcrossRuns()
{
    BrowsedFolder files;
    const QByteArray hidden = ".hidden.txt";
    {
        FileDialog dialog(nullptr, FileDialog::Purpose::Save, types);
        dialog.showFolder(files.path("sub"));
        QVERIFY(!listedNames(dialog).contains(hidden));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // The key goes through the focused widget, hence the wait for the window above.
        press(steps({Qt::CTRL | Qt::Key_H}));
        // The setting must hold when the folder changes: the root contains the hidden file.
        dialog.showFolder(files.path({}));
        QVERIFY(listedNames(dialog).contains(hidden));
        dialog.setFileName(u"new.txt"_s);
        // Accepting makes the root the folder chosen last. "new.txt" doesn't exist, so nothing is
        // asked. The block then ends, and this dialog is gone before the next one reads the stored
        // state.
        dialog.accept();
    }
    // Lies under the XDG_STATE_HOME that OwnHome has set.
    const QByteArray state = home->root + "/.local/state/tessera/filedialog";
    struct stat st;
    QVERIFY(::stat(state.constData(), &st) == 0);
    // Masks off the file type bits. Only the owner may read or write the file.
    QCOMPARE(st.st_mode & 0777, 0600u);
    {
        FileDialog dialog(nullptr, FileDialog::Purpose::Open, types);
        // No showFolder() was called, so the folder can only come from the stored state.
        QCOMPARE(dialog.folder(), files.path({}));
        QVERIFY(listedNames(dialog).contains(hidden));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        press(steps({Qt::CTRL | Qt::Key_H}));
        // This dialog ends without a file being chosen. The next one still finds hidden files off,
        // so the setting is stored without an accept().
        QVERIFY(!listedNames(dialog).contains(hidden));
    }
    FileDialog again(nullptr, FileDialog::Purpose::Open, types);
    QVERIFY(!listedNames(again).contains(hidden));

    // A folder that has gone since opens the current one, without a word.
    QVERIFY(::rename(files.root.constData(), (files.root + "-gone").constData()) == 0);
    // Keeps a box from hanging the test should one open, and records it for the check below.
    BoxAnswerer user;
    FileDialog gone(nullptr, FileDialog::Purpose::Open, types);
    QCOMPARE(gone.folder(), FilePath(QFile::encodeName(QDir::currentPath())));
    QVERIFY(user.told.isEmpty());
    // The folder needs its own name back before `files` is destroyed at the end of the test.
    QVERIFY(::rename((files.root + "-gone").constData(), files.root.constData()) == 0);
}

// Save As makes a folder named as Qt's dialog names one, and the user names it in the
// list; nothing is opened or saved meanwhile.
void FileDialogTest::makesANewFolder_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QTestEventList>("naming");
    QTest::addColumn<QByteArrayList>("folders"); // the folders there afterwards
    QTest::addColumn<int>("told");

    // Taken from Qt's translations, so the expected names hold in any language.
    const QByteArray made = QCoreApplication::translate("QFileDialog", "New Folder").toUtf8();
    const QKeyCombination enter = Qt::Key_Return;
    QTest::newRow("named as typed")
        << "docs"_ba << steps({u"letters"_s, enter}) << QByteArrayList{"letters", "sub"} << 0;
    // The folder is on disk before it is named, so Escape leaves it there under its first name.
    QTest::newRow("the name it was made with kept")
        << "docs"_ba << steps({Qt::Key_Escape}) << QByteArrayList{made, "sub"} << 0;
    // The test makes a folder of the default name in "sub" beforehand. The new one gets "2" with
    // no space before it.
    QTest::newRow("a second new folder is numbered")
        << "sub"_ba << steps({enter}) << QByteArrayList{made, made + "2"} << 0;
    // One message is expected, and the folder made stays under its default name beside the old
    // "sub".
    QTest::newRow("a name that is taken keeps the one it had")
        << "docs"_ba << steps({u"sub"_s, enter}) << QByteArrayList{made, "sub"} << 1;
    QTest::newRow("a name with a slash is no name")
        << "docs"_ba << steps({u"a/b"_s, enter}) << QByteArrayList{made, "sub"} << 1;
    // There is no folder to name, so no keys are sent; the message comes from the button itself.
    QTest::newRow("a folder that takes no new entries")
        << "locked"_ba << QTestEventList() << QByteArrayList{} << 1;
}

void FileDialogTest::makesANewFolder()
{
    QFETCH(QByteArray, start);
    QFETCH(QTestEventList, naming);
    QFETCH(QByteArrayList, folders);
    QFETCH(int, told);

    BrowsedFolder files;
    // Reachable by the unprivileged user, who may make nothing in "locked".
    QVERIFY(::chmod(files.root.constData(), 0755) == 0);
    // Mode 0555 lets everyone list and enter the folder, but gives nobody leave to add to it.
    QVERIFY(::mkdir((files.root + "/locked").constData(), 0555) == 0);
    if (QTest::currentDataTag() == QByteArray("a second new folder is numbered"))
        QVERIFY(::mkdir((files.root + "/sub/" + folders.first()).constData(), 0755) == 0);
    // Declared after `files`, so it is destroyed first and the folders are removed with the rights
    // that made them. It is filled only once all folders exist.
    std::optional<AsOtherUser> other;
    if (start == "locked") {
        other.emplace();
        // Root isn't bound by the mode of "locked", so the row would prove nothing.
        if (geteuid() == 0)
            QSKIP("root makes folders anywhere, and there is no other user to be");
    }

    BoxAnswerer user;
    FileDialog dialog(nullptr, FileDialog::Purpose::Save, types);
    dialog.showFolder(files.path(start));
    dialog.setFileName(u"a.txt"_s);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *button = dialog.findChild<QToolButton *>(u"newFolderButton"_s);
    QVERIFY(button);
    // In the "locked" row this returns only once `user` has answered the message. In the others
    // the keys that follow go to the editor opened in the list.
    button->click();
    press(naming);
    QTRY_COMPARE(user.told.size(), told);

    // Keeps the listed names that are folders on disk, so a row left in the list without a folder
    // behind it isn't counted.
    const auto listedFolders = [&] {
        QByteArrayList found;
        for (const QString &name : listedNames(dialog)) {
            if (QFileInfo(QFile::decodeName(files.path(start).native()) + u'/' + name).isDir())
                found << name.toUtf8();
        }
        return found;
    };
    QTRY_COMPARE(listedFolders(), folders);
    // "a.txt" stands in the name field, so an Enter meant for the editor that also reached the
    // dialog would have closed it or raised a question.
    QVERIFY(dialog.isVisible());
}

// A folder too large to read before the dialog shows fills while it is shown: the rows
// join in order, the row picked meanwhile stays picked, a sort chosen meanwhile holds for
// the rest, and a folder left meanwhile sends nothing after it.
void FileDialogTest::fillsALargeFolderWhileShown()
{
    TemporaryFolder top;
    const QByteArray root = QFile::encodeName(top.path());
    for (const char *folder : {"/big", "/big/Folder", "/small"})
        QVERIFY(::mkdir((root + folder).constData(), 0755) == 0);
    makeFile(root + "/small/only.txt");
    QStringList byName, bySize;
    for (int number = 0; number < 3000; ++number) {
        // Every other name in capitals, so that the order is the names' without case.
        const QString name = (number % 2 ? u"File%1.txt"_s : u"file%1.txt"_s).arg(number);
        // The size is the number in the name, which makes all sizes different and the order by
        // size the order of this loop. The time is the same for all.
        makeFile(root + "/big/" + name.toUtf8(), number, 1000000000);
        byName << name;
        bySize << name;
    }
    // Compares characters, not numbers: "File1.txt", "file10.txt", "file100.txt" all come before
    // "file2.txt". The folder is put in front only afterwards, as it stands above the files in
    // either order.
    std::sort(byName.begin(), byName.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    byName.prepend(u"Folder"_s);
    bySize.prepend(u"Folder"_s);

    FileDialog dialog(nullptr, FileDialog::Purpose::Open, types);
    // Created before the folder is shown, so the signal that ends the listing can't be missed.
    QSignalSpy listed(&dialog, &FileDialog::listed);
    dialog.show();
    dialog.showFolder(FilePath(root + "/big"));
    QVERIFY(dialog.isListing());
    const QStringList first = listedNames(dialog);
    // Some rows but not all must be there, or the test wouldn't be looking at a listing under way.
    QVERIFY(first.size() > 1 && first.size() < byName.size());
    // From the middle, so that rows arriving later can land above the picked one as well as below.
    const QString picked = first.at(first.size() / 2);
    pickRow(dialog, picked);
    QVERIFY(listed.wait());
    QVERIFY(!dialog.isListing());
    QCOMPARE(listedNames(dialog), byName);
    QCOMPARE(dialog.findChild<QTreeView *>(u"treeView"_s)->currentIndex().data().toString(),
             picked);
    QCOMPARE(dialog.findChild<QLineEdit *>(u"fileNameEdit"_s)->text(), picked);

    // Leaving and coming back starts the listing of "big" afresh, so the sort below is chosen
    // while rows are still to come.
    dialog.showFolder(FilePath(root + "/small"));
    dialog.showFolder(FilePath(root + "/big"));
    QVERIFY(dialog.isListing());
    dialog.findChild<QTreeView *>(u"treeView"_s)->sortByColumn(1, Qt::AscendingOrder);
    QVERIFY(listed.wait());
    QCOMPARE(listedNames(dialog), bySize);

    // The three changes are made without returning to the event loop. processEvents() then
    // delivers what the listing of "big" may have left waiting, and none of it may reach the rows
    // of "small".
    dialog.showFolder(FilePath(root + "/small"));
    dialog.showFolder(FilePath(root + "/big"));
    dialog.showFolder(FilePath(root + "/small"));
    QCoreApplication::processEvents();
    QCOMPARE(listedNames(dialog), QStringList{u"only.txt"_s});
    QVERIFY(!dialog.isListing());
}

// The type column names each file as the MIME database names it by its name, though it
// looks up each ending only once.
void FileDialogTest::typeColumnNamesEachFileAsTheMimeDatabaseDoes()
{
    TemporaryFolder top;
    const QByteArray root = QFile::encodeName(top.path());
    // Cases where looking up by ending could go wrong: capitals, "tar.gz" against plain "gz", no
    // ending, several dots, a leading dot and an ending nobody knows.
    const QStringList names = {
        u"a.txt"_s,    u"b.TXT"_s,           u"page.htm"_s,     u"c.tar.gz"_s,
        u"d.gz"_s,     u"Makefile"_s,        u"notes.v2.txt"_s, u"2024.01.05 日記.txt"_s,
        u".profile"_s, u"e.unknown-ending"_s};
    for (const QString &name : names)
        makeFile(root + '/' + name.toUtf8());
    // A folder with a file's ending, which must still be shown as a folder.
    QVERIFY(::mkdir((root + "/sub.txt").constData(), 0755) == 0);
    FileDialog dialog(nullptr, FileDialog::Purpose::Open, types);
    dialog.setType(2);
    dialog.showFolder(FilePath(root));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // Without hidden files shown ".profile" would be missing and the row count below would be one
    // short.
    press(steps({Qt::CTRL | Qt::Key_H}));
    const QMimeDatabase mime;
    const QAbstractItemModel *rows = dialog.findChild<QTreeView *>(u"treeView"_s)->model();
    QCOMPARE(rows->rowCount(), names.size() + 1);
    for (int row = 0; row < rows->rowCount(); ++row) {
        const QString name = rows->index(row, 0).data().toString();
        // MatchExtension goes by the name alone. The files are empty, so a look at their contents
        // would say something else.
        const QString expected =
            name == u"sub.txt"_s
                ? mime.mimeTypeForName(u"inode/directory"_s).comment()
                : mime.mimeTypeForFile(name, QMimeDatabase::MatchExtension).comment();
        // The name is added to both sides only so that a failure says which file it concerns.
        QCOMPARE(rows->index(row, 2).data().toString() + u" | "_s + name,
                 expected + u" | "_s + name);
    }
}

// A static object, so its constructor runs at program start without a call from elsewhere.
static RegisterTest<FileDialogTest> registerFileDialogTest;
