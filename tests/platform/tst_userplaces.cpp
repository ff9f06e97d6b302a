/*
 * Feeds sample texts to the parsers behind the file dialog's places and compares what they yield,
 * with paths as raw bytes. Three data-driven tests call the parsers directly on byte arrays:
 * parseUserDirs, parseGtkBookmarks or parseKdePlaces, and parseRemovableMounts. The last test
 * writes the same kinds of list below a temporary home and calls userPlaces, which has to merge,
 * deduplicate and order them. The tests share only constant sample text and small helpers, so none
 * depends on another having run.
 */
#include "tests/support/testregistry.h"

#include "platform/files/userplaces.h"
#include "tests/support/testfiles.h"

#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Keeps the paths as native bytes. Going through QString could alter a name that is not valid
// UTF-8 and hide a difference.
QByteArrayList pathsOf(const QList<Place> &places)
{
    QByteArrayList paths;
    for (const Place &place : places)
        paths << place.path.native();
    return paths;
}

// O_CREAT makes the file but not its folder, so the folder must exist already. O_EXCL makes a
// second write to the same path fail.
void writeBytes(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    // The QtTest check macros return from the function they stand in, which is why this helper
    // returns void.
    QVERIFY2(fd >= 0, path.constData());
    // A short write fails too. Both sides are cast to ssize_t because QCOMPARE wants operands of
    // one type.
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}

// QString compares null and empty as equal, so an expected QString() matches a missing label and
// an empty one alike.
QStringList labelsOf(const QList<Place> &places)
{
    QStringList labels;
    for (const Place &place : places)
        labels << place.label;
    return labels;
}

// KDE's user-places.xbel as Dolphin leaves it: its own system places, one hidden, and
// one the user added.
const QByteArray kdePlaces =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE xbel>\n"
    "<xbel xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
    "xmlns:kdepriv=\"http://www.kde.org/kdepriv\" "
    "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
    " <info>\n"
    "  <metadata owner=\"http://www.kde.org\">\n"
    "   <kde_places_version>4</kde_places_version>\n"
    "  </metadata>\n"
    " </info>\n"
    " <bookmark href=\"file:///home/u\">\n"
    "  <title>Home</title>\n"
    "  <info>\n"
    "   <metadata owner=\"http://freedesktop.org\">\n"
    "    <bookmark:icon name=\"user-home\"/>\n"
    "   </metadata>\n"
    "   <metadata owner=\"http://www.kde.org\">\n"
    "    <ID>1700000000/0</ID>\n"
    "    <isSystemItem>true</isSystemItem>\n"
    "   </metadata>\n"
    "  </info>\n"
    " </bookmark>\n"
    " <bookmark href=\"remote:/\">\n"
    "  <title>Network</title>\n"
    " </bookmark>\n"
    " <bookmark href=\"trash:/\">\n"
    "  <title>Trash</title>\n"
    " </bookmark>\n"
    " <bookmark href=\"file:///home/u/old\">\n"
    "  <title>Old things</title>\n"
    "  <info>\n"
    "   <metadata owner=\"http://www.kde.org\">\n"
    "    <IsHidden>true</IsHidden>\n"
    "   </metadata>\n"
    "  </info>\n"
    " </bookmark>\n"
    " <bookmark href=\"file:///home/u/%93%FA%96%7B\">\n"
    "  <title>日本の &amp; 書類</title>\n"
    " </bookmark>\n"
    " <bookmark href=\"file:///srv/share\"/>\n"
    "</xbel>\n"_ba;

} // namespace

// The places the file dialog offers come from other programs' lists; they are read as
// data, byte for byte, and only local folders are taken from them.
class UserPlacesTest : public QObject
{
    Q_OBJECT
private slots:
    // The expected names are the keys without their XDG_ prefix and _DIR suffix: XDG_DOWNLOAD_DIR
    // gives DOWNLOAD. Paths and names follow the order of the lines.
    void userDirsAsXdgUserDirsWritesThem_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArrayList>("paths");
        QTest::addColumn<QByteArrayList>("names");

        QTest::newRow("as written for a Japanese session")
            << "# This file is written by xdg-user-dirs-update\n"
               "XDG_DESKTOP_DIR=\"$HOME/デスクトップ\"\n"
               "XDG_DOWNLOAD_DIR=\"$HOME/ダウンロード\"\n"
               "XDG_DOCUMENTS_DIR=\"$HOME/ドキュメント\"\n"_ba
            << QByteArrayList{"/home/u/デスクトップ", "/home/u/ダウンロード",
                              "/home/u/ドキュメント"}
            << QByteArrayList{"DESKTOP", "DOWNLOAD", "DOCUMENTS"};
        // Both "$HOME/" and "$HOME" resolve to the home itself and give no place, so only the
        // third line is left, as /home/u/P.
        QTest::newRow("a folder turned off by setting it to home")
            << "XDG_MUSIC_DIR=\"$HOME/\"\nXDG_VIDEOS_DIR=\"$HOME\"\nXDG_PICTURES_DIR=\"$HOME/P\"\n"_ba
            << QByteArrayList{"/home/u/P"} << QByteArrayList{"PICTURES"};
        // After the C++ escapes the second line reads $HOME/a\"b\$c. Its backslashes go and the
        // escaped dollar starts no variable, which leaves a"b$c.
        QTest::newRow("absolute, escaped and not UTF-8")
            << "XDG_PUBLICSHARE_DIR=\"/srv/pub\"\n"
               "XDG_TEMPLATES_DIR=\"$HOME/a\\\"b\\$c\"\n"
               "XDG_DESKTOP_DIR=\"$HOME/\x83\x66\x83\x58\x83\x4e\"\n"_ba
            << QByteArrayList{"/srv/pub", "/home/u/a\"b$c", "/home/u/\x83\x66\x83\x58\x83\x4e"}
            << QByteArrayList{"PUBLICSHARE", "TEMPLATES", "DESKTOP"};
        // Each line fails for one reason: no quotes, a relative path, no XDG_ prefix, no content,
        // or a comment sign in front.
        QTest::newRow("lines that name no folder")
            << "XDG_DESKTOP_DIR=$HOME/unquoted\nXDG_DOCUMENTS_DIR=\"relative\"\n"
               "DESKTOP_DIR=\"$HOME/x\"\n\n#XDG_MUSIC_DIR=\"$HOME/m\"\n"_ba
            << QByteArrayList() << QByteArrayList();
    }
    void userDirsAsXdgUserDirsWritesThem()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArrayList, paths);
        QFETCH(QByteArrayList, names);
        // The home is passed in, so the result does not depend on the account that runs the test.
        const QList<Place> places = parseUserDirs(text, FilePath("/home/u"_ba));
        QCOMPARE(pathsOf(places), paths);
        QByteArrayList found;
        for (const Place &place : places)
            found << place.userFolder;
        QCOMPARE(found, names);
    }

    // One table serves both parsers, since both give a list of Place; the column "kde" picks which
    // one reads the text.
    void bookmarksOfGtkAndKde_data()
    {
        QTest::addColumn<bool>("kde");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArrayList>("paths");
        QTest::addColumn<QStringList>("labels");

        // The first blank ends the URI and the rest is the label, inner blanks included: "Work
        // Work things" splits into Work and "Work things". %FF becomes the single byte 0xFF, and
        // the trailing slash of the third line is dropped. The expected literal is split after
        // \xff because the hex escape would otherwise take in the b as a further digit.
        QTest::newRow("GTK: labelled, bare, percent-encoded bytes")
            << false
            << "file:///home/u/Work Work things\nfile:///home/u/a%FFb\n"
               "file:///home/u/%E6%97%A5%E6%9C%AC/\n"_ba
            << QByteArrayList{"/home/u/Work",
                              "/home/u/a\xff"
                              "b",
                              "/home/u/日本"}
            << QStringList{u"Work things"_s, QString(), QString()};
        // Dropped are another scheme, another host, an encoded NUL, which no path can hold, a
        // relative path and an empty line. The host localhost counts as this machine, so /srv/y
        // stays.
        QTest::newRow("GTK: what is no local folder")
            << false
            << "sftp://host/srv x\nfile://otherhost/x\nfile:///a%00b\nrelative/path\n\n"
               "file://localhost/srv/y\n"_ba
            << QByteArrayList{"/srv/y"} << QStringList{QString()};
        // Of the six bookmarks, remote:/ and trash:/ are not file URIs and /home/u/old carries
        // IsHidden, so three remain. &amp; in a title is resolved to &, and a bookmark without a
        // title gets an empty label.
        QTest::newRow("KDE: local places that are not hidden")
            << true << kdePlaces
            << QByteArrayList{"/home/u", "/home/u/\x93\xfa\x96\x7b", "/srv/share"}
            << QStringList{u"Home"_s, u"日本の & 書類"_s, QString()};
        // Text that does not parse as XML gives an empty list.
        QTest::newRow("KDE: a file that is no XBEL")
            << true << "not <xml"_ba << QByteArrayList() << QStringList();
    }
    void bookmarksOfGtkAndKde()
    {
        QFETCH(bool, kde);
        QFETCH(QByteArray, text);
        QFETCH(QByteArrayList, paths);
        QFETCH(QStringList, labels);
        const QList<Place> places = kde ? parseKdePlaces(text) : parseGtkBookmarks(text);
        QCOMPARE(pathsOf(places), paths);
        QCOMPARE(labelsOf(places), labels);
    }

    // A table line holds device, mount point, type, options and two numbers; the mount point is
    // what is expected back.
    void removableMountsFromTheMountTable_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QByteArrayList>("mounts");

        // The table writes special characters in octal: \040 is a blank, \134 a backslash and \011
        // a tab. They must be decoded in one pass, so that a decoded backslash does not begin a
        // new escape.
        QTest::newRow("escapes") << "/dev/sdb1 /media/u/USB\\040STICK vfat rw,nosuid 0 0\n"
                                    "/dev/sdc1 /run/media/u/back\\134slash\\011tab ext4 rw 0 0\n"_ba
                                 << QByteArrayList{"/media/u/USB STICK",
                                                   "/run/media/u/back\\slash\ttab"};
        QTest::newRow("a name that is not UTF-8, as the kernel gives it")
            << "/dev/sdb1 /media/u/\x83\x66\x83\x58\x83\x4e vfat rw 0 0\n"_ba
            << QByteArrayList{"/media/u/\x83\x66\x83\x58\x83\x4e"};
        // The location decides, not the device: /mnt/disk is left out although it is a disk.
        // /media and /run/media themselves are not volumes, only what lies below them, and
        // /media2/x shows that the prefix has to end at a slash.
        QTest::newRow("mounts that are not removable volumes")
            << "/dev/sda1 / ext4 rw 0 0\nproc /proc proc rw 0 0\n/dev/sdd1 /mnt/disk ext4 rw 0 0\n"
               "tmpfs /media tmpfs rw 0 0\ntmpfs /run/media tmpfs rw 0 0\n"
               "/dev/sde1 /media2/x vfat rw 0 0\n"_ba
            << QByteArrayList();
        // The repeated mount point is reported once, and a line without a second field adds
        // nothing.
        QTest::newRow("one volume mounted twice, and a short line")
            << "/dev/sdb1 /media/u/A vfat rw 0 0\n/dev/sdb1 /media/u/A vfat rw 0 0\nbroken\n"_ba
            << QByteArrayList{"/media/u/A"};
    }
    void removableMountsFromTheMountTable()
    {
        QFETCH(QByteArray, table);
        QFETCH(QByteArrayList, mounts);
        QByteArrayList found;
        for (const FilePath &mount : parseRemovableMounts(table))
            found << mount.native();
        QCOMPARE(found, mounts);
    }

    // Everything together, from the files where the desktop keeps them: each folder once,
    // the user folders only where they exist, the root last.
    void placesInTheirOrder()
    {
        TemporaryFolder top;
        // The home's name holds bytes above 0x7F that are not UTF-8, so each step from the list
        // files to the result has to keep them as they are.
        const QByteArray home = QFile::encodeName(top.path()) + "/\x83\x7a\x81\x5b\x83\x80";
        UserFolders folders{FilePath(home), FilePath(home + "/conf"), FilePath(home + "/data"), {}};
        // mkdir makes one level at a time, so parents come before children; the empty entry makes
        // the home itself. No Downloads folder is made, which the expected result depends on.
        for (const QByteArray folder :
             {""_ba, "/conf"_ba, "/conf/gtk-3.0"_ba, "/data"_ba, "/Documents"_ba, "/Desktop"_ba})
            QVERIFY(mkdir((home + folder).constData(), 0700) == 0);
        writeBytes(home + "/conf/user-dirs.dirs",
                   "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
                   "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"$HOME\"\n");
        // The home has to be percent-encoded before it goes into the bookmark lists, where paths
        // are URIs.
        const QByteArray homeUri = FilePath(home).fileUri();
        writeBytes(home + "/conf/gtk-3.0/bookmarks",
                   homeUri + "/Documents Docs again\nfile:/// Root\nfile:///srv/gtk GTK\n");
        writeBytes(home + "/data/user-places.xbel",
                   "<xbel><bookmark href=\"" + homeUri +
                       "\"><title>Home</title></bookmark>"
                       "<bookmark href=\"file:///srv/kde\"><title>KDE</title></bookmark></xbel>");
        const QString mounts = top.filePath(u"mounts"_s);
        // The mount table is an ordinary file passed by path, so the volumes of the real machine
        // play no part.
        writeFile(mounts,
                  "/dev/sdb1 /media/u/USB\\040STICK vfat rw 0 0\n/dev/sda1 / ext4 rw 0 0\n");

        const QList<Place> places = userPlaces(folders, FilePath(QFile::encodeName(mounts)));
        // Downloads is missing because the folder does not exist, and the music folder because it
        // equals the home. Desktop precedes Documents although the file lists them the other way
        // round. The GTK bookmark comes before the KDE one; neither needs to exist.
        QCOMPARE(pathsOf(places),
                 (QByteArrayList{home, home + "/Desktop", home + "/Documents", "/srv/gtk",
                                 "/srv/kde", "/media/u/USB STICK", "/"}));
        QList<Place::Kind> kinds;
        for (const Place &place : places)
            kinds << place.kind;
        using enum Place::Kind;
        // The place named first wins: Documents stays a UserFolder and, as the labels below show,
        // takes neither "Docs again" nor, for the home, "Home". The extra parentheses keep the
        // commas in the braces from splitting the macro's arguments.
        QCOMPARE(kinds, (QList<Place::Kind>{Home, UserFolder, UserFolder, Bookmark, Bookmark,
                                            Volume, Root}));
        QCOMPARE(labelsOf(places), (QStringList{QString(), QString(), QString(), u"GTK"_s, u"KDE"_s,
                                                QString(), QString()}));

        // Without any of the lists: home and the root.
        const QList<Place> bare = userPlaces(
            {FilePath(home), FilePath("/nonexistent"_ba), FilePath("/nonexistent"_ba), {}},
            FilePath("/nonexistent"_ba));
        // Lists that cannot be opened count as empty and are no error.
        QCOMPARE(pathsOf(bare), (QByteArrayList{home, "/"}));
    }
};

// A static object's constructor runs at program start, so the test class is registered without a
// main function here.
static RegisterTest<UserPlacesTest> registerUserPlacesTest;

#include "tst_userplaces.moc"
