/*
 * Drives FileDialog against real folders and checks that a picked or typed name comes back as the
 * exact bytes of the file. The tests make files through POSIX calls, show the folder, act on the
 * list, the name or the folder field, and compare chosen(). MixedFolder supplies names that are
 * not UTF-8, where the list shows substitutes but the result must keep the bytes.
 */
#include "filedialogrows.h"
#include "tests.h"

#include "app/filedialog.h"
#include "tests/support/testfiles.h"

#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Order counts: setType() takes an index into this list, and a new dialog starts at entry 0, whose
// .txt is what bare names get.
const QStringList types = {u"テキストファイル(*.txt)"_s, u"HTMLファイル(*.htm)"_s,
                           u"すべてのファイル(*.*)"_s};

// Uses open() because the names are raw bytes, which a QString path could not carry unchanged.
// O_EXCL turns an existing file into a failure.
void makeFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
}

// A folder as unpacked from an old Japanese archive, beside names of today.
struct MixedFolder
{
    TemporaryFolder top;
    QByteArray root = QFile::encodeName(top.path());
    // 0x83 is not valid UTF-8 here and shows as U+FFFD, while 0x41 and 0x43 are plain A and C.
    QByteArray subFolder = "\x83\x41\x83\x43"_ba; // Shift_JIS, shown as four substitutes

    MixedFolder()
    {
        // In the first name 93, FA and 96 become substitutes but 7B is the ASCII brace, so its row
        // reads three substitutes and {.txt.
        for (const QByteArray &name : {"\x93\xfa\x96\x7b.txt"_ba, "a\xff.txt"_ba, "日本.txt"_ba})
            makeFile(root + '/' + name);
        QVERIFY(::mkdir((root + '/' + subFolder).constData(), 0755) == 0);
        makeFile(root + '/' + subFolder + "/\x82\xa0.txt");
    }
};

} // namespace

void FileDialogTest::listsAndPicksNamesThatAreNotUtf8()
{
    MixedFolder folder;
    FileDialog dialog(nullptr, FileDialog::Purpose::Open, types);
    dialog.showFolder(FilePath(folder.root));
    // The folder passes the *.txt filter and comes first, though its leading U+FFFD would sort it
    // after 日本.txt.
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
    FileDialog dialog(nullptr, FileDialog::Purpose::Save, types);
    dialog.showFolder(FilePath(folder.root));
    auto *list = dialog.findChild<QTreeWidget *>(u"treeView"_s);
    emit list->itemActivated(list->findItems(u"\uFFFDA\uFFFDC"_s, Qt::MatchExactly).value(0), 0);
    QCOMPARE(listedNames(dialog), QStringList{u"\uFFFD\uFFFD.txt"_s});
    pickRow(dialog, u"\uFFFD\uFFFD.txt"_s);
    dialog.accept();
    QCOMPARE(dialog.chosen(), FilePath(folder.root + '/' + folder.subFolder + "/\x82\xa0.txt"));

    // Up leads back; a new name typed there is made in the folder as UTF-8.
    dialog.findChild<QLineEdit *>(u"folderEdit"_s)->setText(QFile::decodeName(folder.root));
    // setText() does not emit returnPressed, so the test emits it to make the dialog read the
    // path.
    emit dialog.findChild<QLineEdit *>(u"folderEdit"_s)->returnPressed();
    QCOMPARE(listedNames(dialog).size(), 4);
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
    // Encoded directly, U+FFFD would give the bytes EF BF BD and name a file that is not there, so
    // the typed text has to be matched with what the list shows.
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
    QCOMPARE(listedNames(dialog), (QStringList{u"a.txt"_s, u"b.TXT"_s}));
    dialog.setType(1);
    QCOMPARE(listedNames(dialog), QStringList{u"c.htm"_s});
    dialog.setType(2);
    // *.* takes in Makefile, which has no dot, but leaves .hidden out. Makefile comes after c.htm,
    // so the order ignores case.
    QCOMPARE(listedNames(dialog), (QStringList{u"a.txt"_s, u"b.TXT"_s, u"c.htm"_s, u"Makefile"_s}));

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
    // Open takes Makefile as it stands because it exists, while Save appends .txt all the same.
    // new is absent and gets .txt; a.txt gets no second one.
    for (const auto &[purpose, typed, chosen] : names) {
        FileDialog asked(nullptr, purpose, types);
        asked.showFolder(FilePath(root));
        asked.setFileName(typed);
        asked.accept();
        QCOMPARE(asked.chosen(), FilePath(root + chosen));
    }
}

static RegisterTest<FileDialogTest> registerFileDialogTest;
