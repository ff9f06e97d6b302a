/*
 * Checks readDocumentFile() against real files and special paths: how much text comes back, which
 * error is reported and which encoding is found. Each _data slot fills a table, and the slot of
 * the same name runs once per row. It makes what the row needs in its own QTemporaryDir, reads it
 * through read() and compares the result. The folder is a local variable of the test, so the file
 * exists only until that row ends.
 */
#include "tests/support/testregistry.h"

#include "platform/documentfile.h"
#include "tests/support/otheruser.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The name is fixed, so a second call for the same folder overwrites the first file. The QFile
// closes when the function returns, so the bytes are on disk before the caller reads the path.
QString writeFile(const QTemporaryDir &folder, const QByteArray &bytes)
{
    const QString path = folder.filePath(u"doc.txt"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture");
    return path;
}

DocumentFile read(const QString &path)
{
    return readDocumentFile(FilePath::fromText(path));
}

// A size of 0 gives an empty array and ignores `last`; without the check the index would be -1.
QByteArray filled(qsizetype size, char last)
{
    QByteArray bytes(size, 'a');
    if (size > 0)
        bytes[size - 1] = last;
    return bytes;
}

} // namespace

class DocumentFileTest : public QObject
{
    Q_OBJECT
private slots:
    void readsWithLimits_data();
    void readsWithLimits();
    void refusesWhatItCannotRead_data();
    void refusesWhatItCannotRead();
    void detectsEncoding_data();
    void detectsEncoding();
};

void DocumentFileTest::readsWithLimits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("expectedLength");
    QTest::addColumn<bool>("cut");
    QTest::newRow("empty file") << QByteArray() << qsizetype(0) << false;
    // Nine letters and the final Ctrl+Z: the mark is dropped from the text, which leaves 9, but
    // this does not count as a cut.
    QTest::newRow("10 bytes ending in Ctrl+Z") << filled(10, 0x1A) << qsizetype(9) << false;
    QTest::newRow("Ctrl+Z alone") << QByteArray("\x1a") << qsizetype(0) << false;
    // The 'b' is added apart because a hex escape takes every hex digit that follows: "\x1ab"
    // would be one escape.
    QTest::newRow("Ctrl+Z inside stays") << QByteArray("a\x1a") + 'b' << qsizetype(3) << false;
    QTest::newRow("exactly 57000 bytes") << filled(57000, 'z') << qsizetype(57000) << false;
    QTest::newRow("60000 bytes cut at 57000") << filled(60000, 'z') << qsizetype(57000) << true;
    QByteArray markerAtLimit = filled(60000, 'z');
    // Index 56999 is byte 57000, the last one within the limit. It is dropped as a final Ctrl+Z,
    // so 56999 characters remain, and the file still counts as cut.
    markerAtLimit[56999] = 0x1A;
    QTest::newRow("Ctrl+Z as byte 57000 of a longer file")
        << markerAtLimit << qsizetype(56999) << true;
    // The length is given because the constructor would otherwise stop at the first NUL.
    QTest::newRow("NUL bytes") << QByteArray("a\0b\0", 4) << qsizetype(4) << false;
}

void DocumentFileTest::readsWithLimits()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, expectedLength);
    QFETCH(bool, cut);
    QTemporaryDir folder;
    const DocumentFile file = read(writeFile(folder, bytes));
    QCOMPARE(file.status, DocumentFile::Status::Read);
    QCOMPARE(file.document.text.size(), expectedLength);
    // Latin-1 is enough for the expected text, as the rows hold nothing but ASCII bytes.
    QCOMPARE(file.document.text, QString::fromLatin1(bytes.left(expectedLength)));
    QCOMPARE(file.isCut(), cut);
    // The size is that of the whole file even when the text is shorter: 60000 against 57000.
    QCOMPARE(file.fileSize, bytes.size());
}

void DocumentFileTest::refusesWhatItCannotRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<DocumentFile::Status>("status");
    QTest::addColumn<FileOperation>("operation");
    QTest::addColumn<int>("code");
    QTest::newRow("missing") << u"missing"_s << DocumentFile::Status::Missing << FileOperation::Open
                             << ENOENT;
    QTest::newRow("folder") << u"folder"_s << DocumentFile::Status::Unreadable
                            << FileOperation::Open << EISDIR;
    // A pipe without a writer must not block the read.
    QTest::newRow("pipe") << u"pipe"_s << DocumentFile::Status::Unreadable << FileOperation::Open
                          << FileError::notRegularFile;
    QTest::newRow("device") << u"/dev/zero"_s << DocumentFile::Status::Unreadable
                            << FileOperation::Open << FileError::notRegularFile;
    QTest::newRow("below a file") << u"below a file"_s << DocumentFile::Status::Unreadable
                                  << FileOperation::Open << ENOTDIR;
    QTest::newRow("not the user's to read")
        << u"denied"_s << DocumentFile::Status::Unreadable << FileOperation::Open << EACCES;
}

void DocumentFileTest::refusesWhatItCannotRead()
{
    QFETCH(QString, kind);
    QTemporaryDir folder;
    // A kind that starts with a slash is itself the path. For "missing" no branch below applies,
    // so nothing is ever made at this path.
    QString path = kind.startsWith(u'/') ? kind : folder.filePath(u"f"_s);
    if (kind == u"folder")
        path = folder.path();
    else if (kind == u"pipe")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == u"below a file")
        path = writeFile(folder, "x") + u"/f"_s;
    if (kind == u"denied") {
        path = writeFile(folder, "secret");
        // QTemporaryDir opens its folder to the owner alone. With read and search rights for
        // others, the refusal comes from the file's own permissions and not from the folder's.
        QVERIFY(QFile::setPermissions(folder.path(), QFileDevice::Permissions(0x7755)));
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    }
    // Root reads every file: that reading is done as another user.
    std::optional<AsOtherUser> user;
    if (kind == u"denied")
        user.emplace();
    const DocumentFile file = read(path);
    // The other user is needed for the read alone; the checks below and the removal of the folder
    // follow after it.
    user.reset();
    QTEST(file.status, "status");
    QTEST(file.error.operation, "operation");
    QTEST(file.error.code, "code");
    QCOMPARE(file.error.path, FilePath::fromText(path));
}

void DocumentFileTest::detectsEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<DocumentEncoding>("encoding");
    // 82 A0 is あ and 88 A4 is 愛. Both kinds of line end must come through unchanged.
    QTest::newRow("CP932 with CR LF and LF")
        << QByteArray("\x82\xa0\r\n\x88\xa4\n") << u"あ\r\n愛\n"_s << DocumentEncoding::Cp932;
    QTest::newRow("UTF-8 without a mark")
        << QByteArray("\xe3\x81\x82") << u"あ"_s << DocumentEncoding::Utf8;
    QTest::newRow("UTF-8 with a mark")
        << QByteArray("\xef\xbb\xbf") + 'a' << u"a"_s << DocumentEncoding::Utf8WithBom;
    // CR cannot be the second byte of a character, so 82 stands alone. It is kept as U+DC82, and
    // the line end after it stays whole.
    QTest::newRow("invalid CP932 kept")
        << QByteArray("\x82\r\n") << QChar(0xDC82) + u"\r\n"_s << DocumentEncoding::Cp932;
}

void DocumentFileTest::detectsEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(DocumentEncoding, encoding);
    QTemporaryDir folder;
    const DocumentFile file = read(writeFile(folder, bytes));
    QCOMPARE(file.document.text, text);
    QCOMPARE(file.document.encoding, encoding);
}

static RegisterTest<DocumentFileTest> registerDocumentFileTest;

#include "tst_documentfile.moc"
