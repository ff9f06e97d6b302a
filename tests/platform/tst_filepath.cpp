#include "tests/support/testregistry.h"

#include "platform/filepath.h"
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
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    QVERIFY2(fd >= 0, path.constData());
    ::close(fd);
}

// What a shown path stands for: an entry of its folder, a name that no entry shows as,
// or nothing, when several entries show so.
enum class Found { Entry, NewName, Nothing };

} // namespace

Q_DECLARE_METATYPE(Found)

// Names that are not UTF-8 come back byte for byte from the way a file list shows them.
class FilePathTest : public QObject
{
    Q_OBJECT
private slots:
    void findsTheFileShown_data()
    {
        QTest::addColumn<QByteArray>("native");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<Found>("found");
        QTest::newRow("stray 0xFF") << "a\xff.txt"_ba << u"a\uFFFD.txt"_s << Found::Entry;
        QTest::newRow("Shift_JIS")
            << "\x93\xfa\x96\x7b.txt"_ba << u"\uFFFD\uFFFD\uFFFD{.txt"_s << Found::Entry;
        QTest::newRow("UTF-8") << "日本.txt"_ba << u"日本.txt"_s << Found::Entry;
        QTest::newRow("inside a Shift_JIS folder")
            << "\x82\xa0/doc.txt"_ba << u"\uFFFD\uFFFD/doc.txt"_s << Found::Entry;
        // Two names that show alike cannot be told apart: neither is taken, nor is a new
        // file of the shown name made beside them.
        QTest::newRow("two names shown alike")
            << "b\xfe.txt"_ba << u"b\uFFFD.txt"_s << Found::Nothing;
        QTest::newRow("a new name") << QByteArray() << u"new\uFFFD.txt"_s << Found::NewName;
    }

    void findsTheFileShown()
    {
        QFETCH(QByteArray, native);
        QFETCH(QString, shown);
        QFETCH(Found, found);
        TemporaryFolder dir;
        const QByteArray folder = QFile::encodeName(dir.path()) + '/';
        QCOMPARE(::mkdir((folder + "\x82\xa0").constData(), 0700), 0);
        for (const QByteArray &name : {"a\xff.txt"_ba, "\x93\xfa\x96\x7b.txt"_ba, "日本.txt"_ba,
                                       "\x82\xa0/doc.txt"_ba, "b\xfe.txt"_ba, "b\xfd.txt"_ba})
            createFile(folder + name);

        const QString shownPath = dir.path() + u'/' + shown;
        if (!native.isEmpty())
            QCOMPARE(FilePath(folder + native).displayName(), shownPath);
        const FilePath path = FilePath::fromDisplayName(shownPath);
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
        QCOMPARE(file.folder().child(file.fileName()).native(),
                 path.startsWith('/') ? path : "./" + path);
    }
};

static RegisterTest<FilePathTest> registerFilePathTest;

#include "tst_filepath.moc"
