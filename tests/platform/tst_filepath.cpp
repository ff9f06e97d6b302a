/*
 * Checks that a path keeps its exact bytes in the three forms it is turned into: the text shown to
 * a user, a folder with a name, and a file URI. A slot with a `_data` partner runs once per row of
 * that table and fetches the row's columns by name. The lookup test builds a real folder first,
 * because a shown name that holds U+FFFD has lost bytes, and they can be found again only among
 * the entries on disk. The other tests work on byte strings and create no files.
 */
#include "tests/support/testregistry.h"

#include "platform/files/filepath.h"
#include "tests/support/testfiles.h"

#include <QDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

void createFile(const QByteArray &path)
{
    // O_EXCL makes the call fail when the name already exists, so two names of the test that fell
    // together on the file system would be noticed here.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    QVERIFY2(fd >= 0, path.constData());
    ::close(fd);
}

// What a shown path stands for: an entry of its folder, a name that no entry shows as,
// or nothing, when several entries show so.
enum class Found { Entry, NewName, Nothing };

} // namespace

// The macro specializes a Qt template, so it has to stand at global scope, outside the unnamed
// namespace that holds the enum.
Q_DECLARE_METATYPE(Found)

// Names that are not UTF-8 come back byte for byte from the way a file list shows them.
class FilePathTest : public QObject
{
    Q_OBJECT
private slots:
    void findsTheFileShown_data()
    {
        // `native` is relative to the test folder and stays empty when no entry is meant; `found`
        // picks which of three results the lookup must give.
        QTest::addColumn<QByteArray>("native");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<Found>("found");
        QTest::newRow("stray 0xFF") << "a\xff.txt"_ba << u"a\uFFFD.txt"_s << Found::Entry;
        // The bytes 93, FA and 96 are each invalid in UTF-8 and show as one U+FFFD apiece, while
        // 7B, the second byte of 本, is also ASCII and shows as {.
        QTest::newRow("Shift_JIS")
            << "\x93\xfa\x96\x7b.txt"_ba << u"\uFFFD\uFFFD\uFFFD{.txt"_s << Found::Entry;
        QTest::newRow("UTF-8") << "日本.txt"_ba << u"日本.txt"_s << Found::Entry;
        // Here the folder's own name is not UTF-8, so matching the last part of the path against a
        // listing is not enough.
        QTest::newRow("inside a Shift_JIS folder")
            << "\x82\xa0/doc.txt"_ba << u"\uFFFD\uFFFD/doc.txt"_s << Found::Entry;
        // Two names that show alike cannot be told apart: neither is taken, nor is a new
        // file of the shown name made beside them.
        QTest::newRow("two names shown alike")
            << "b\xfe.txt"_ba << u"b\uFFFD.txt"_s << Found::Nothing;
        // The shown name exists here byte for byte as UTF-8, but `c\xff.txt` shows the same, so
        // even the exact spelling must not win.
        QTest::newRow("a name holding the substitute itself, beside one shown alike")
            << "c\xef\xbf\xbd.txt"_ba << u"c\uFFFD.txt"_s << Found::Nothing;
        // A decoder that swallows a leading byte order mark would show this name without its
        // U+FEFF.
        QTest::newRow("a byte order mark before a stray byte")
            << "\xef\xbb\xbfz\xff.txt"_ba << u"\uFEFFz\uFFFD.txt"_s << Found::Entry;
        QTest::newRow("a new name") << QByteArray() << u"new\uFFFD.txt"_s << Found::NewName;
    }

    void findsTheFileShown()
    {
        QFETCH(QByteArray, native);
        QFETCH(QString, shown);
        QFETCH(Found, found);
        TemporaryFolder dir;
        const QByteArray folder = QFile::encodeName(dir.path()) + '/';
        // The folder has to exist before the loop creates doc.txt in it.
        QCOMPARE(::mkdir((folder + "\x82\xa0").constData(), 0700), 0);
        for (const QByteArray &name :
             {"a\xff.txt"_ba, "\x93\xfa\x96\x7b.txt"_ba, "日本.txt"_ba, "\x82\xa0/doc.txt"_ba,
              "b\xfe.txt"_ba, "b\xfd.txt"_ba, "c\xff.txt"_ba, u"c\uFFFD.txt"_s.toUtf8(),
              "\xef\xbb\xbfz\xff.txt"_ba})
            createFile(folder + name);

        const QString shownPath = dir.path() + u'/' + shown;
        if (!native.isEmpty())
            QCOMPARE(FilePath(folder + native).displayName(), shownPath);
        const FilePath path = FilePath::fromDisplayName(shownPath);
        // Indexed by the value of Found, so the order here must follow the order of the
        // enumerators: Entry, NewName, Nothing.
        const QByteArray expected[] = {folder + native, shownPath.toUtf8(), QByteArray()};
        QCOMPARE(path.native(), expected[int(found)]);
    }

    void splitsFolderAndName_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("absolute") << "/a/b\xff"_ba
                                  << "/a"_ba
                                  << "b\xff"_ba;
        QTest::newRow("in the root") << "/b"_ba
                                     << "/"_ba
                                     << "b"_ba;
        QTest::newRow("bare name") << "b"_ba
                                   << "."_ba
                                   << "b"_ba;
    }

    void splitsFolderAndName()
    {
        QFETCH(QByteArray, path);
        const FilePath file(path);
        QTEST(file.folder().native(), "folder");
        QTEST(file.fileName(), "name");
        // Joining the two parts gives an equivalent path, not always the same bytes: "b" splits
        // into "." and "b" and comes back as "./b", while "/b" must not come back with two
        // slashes.
        QCOMPARE(file.folder().child(file.fileName()).native(),
                 path.startsWith('/') ? path : "./" + path);
    }

    void fileUrisKeepEveryByte_data()
    {
        QTest::addColumn<QByteArray>("uri");
        QTest::addColumn<QByteArray>("path"); // empty: no local file
        QTest::addColumn<bool>("canonical");  // fileUri() of the path gives the URI back
        QTest::newRow("plain") << "file:///tmp/a.txt"_ba
                               << "/tmp/a.txt"_ba << true;
        QTest::newRow("blank and percent") << "file:///tmp/a%20b%25.txt"_ba
                                           << "/tmp/a b%.txt"_ba << true;
        QTest::newRow("Japanese in UTF-8") << "file:///%E6%97%A5.txt"_ba
                                           << "/\xe6\x97\xa5.txt"_ba << true;
        // These escapes form no valid UTF-8, so a conversion that passed through text would lose
        // them.
        QTest::newRow("not UTF-8") << "file:///x/%93%FA%FF"_ba
                                   << "/x/\x93\xfa\xff"_ba << true;
        QTest::newRow("localhost") << "file://localhost/a"_ba
                                   << "/a"_ba << false;
        QTest::newRow("scheme in capitals") << "FILE:///a"_ba
                                            << "/a"_ba << false;
        QTest::newRow("another host") << "file://elsewhere/a"_ba << QByteArray() << false;
        QTest::newRow("another scheme") << "https://example.org/a"_ba << QByteArray() << false;
        QTest::newRow("no path") << "file://"_ba << QByteArray() << false;
    }

    void fileUrisKeepEveryByte()
    {
        QFETCH(QByteArray, uri);
        QFETCH(QByteArray, path);
        QFETCH(bool, canonical);
        QCOMPARE(FilePath::fromFileUri(uri).native(), path);
        if (canonical)
            QCOMPARE(FilePath(path).fileUri(), uri);
    }

    void uriListGivesItsLocalFiles()
    {
        // The list mixes what has to be skipped (a # line, another scheme, a blank line) with two
        // local files, the last of them ended by LF alone.
        const QByteArray list = "# dragged from a file manager\r\n"
                                "file:///a%20b.txt\r\n"
                                "https://example.org/c.txt\r\n"
                                "\r\n"
                                "file:///%93%FA\n"_ba;
        const QList<FilePath> files = localFilesOfUriList(list);
        QCOMPARE(files.size(), 2);
        QCOMPARE(files[0].native(), "/a b.txt"_ba);
        QCOMPARE(files[1].native(), "/\x93\xfa"_ba);
    }
};

static RegisterTest<FilePathTest> registerFilePathTest;

#include "tst_filepath.moc"
