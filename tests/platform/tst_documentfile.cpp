/*
 * Tests reading and saving documents on real files: the size limit, the errors for paths that
 * cannot be read, and how the encoding is settled. An encoding passed to readDocumentFile() comes
 * first, then a user.charset attribute that fits the bytes, then what the bytes themselves show.
 * writeDocumentFile() stores the encoding's name in that attribute, so several tests save a file
 * and read it again to see the choice survive. Most tests work in a temporary folder of their own;
 * those that need extended attributes or a mounted file system skip themselves where the system
 * offers none.
 */
#include "tests/support/testregistry.h"

#include "testhelpers.h"

#include "platform/files/documentfile.h"
#include "tests/support/otheruser.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Returns the path of doc.txt in the folder, replacing an earlier one. The file is closed when the
// function returns, so buffered bytes are on disk for the caller. The path is good only while the
// QTemporaryDir lives. A failed write ends the whole run through qFatal.
QString writeFile(const QTemporaryDir &folder, const QByteArray &bytes)
{
    const QString path = folder.filePath(u"doc.txt"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture");
    return path;
}

// Reads with no chosen encoding, so user.charset and the bytes decide.
DocumentFile read(const QString &path)
{
    return readDocumentFile(FilePath::fromText(path));
}

// The file's user.charset, empty when it has none.
QByteArray charsetOf(const QString &path)
{
    // The value comes without a terminating NUL, so the returned size sets its length. A missing
    // attribute, or a value longer than 64 bytes, makes getxattr return -1 and the result empty.
    char value[64];
    const ssize_t size =
        getxattr(QFile::encodeName(path).constData(), charsetAttribute, value, sizeof value);
    return size > 0 ? QByteArray(value, size) : QByteArray();
}

bool setCharset(const QString &path, const QByteArray &value)
{
    // Flag 0 creates the attribute or replaces an existing one. The result is false where the file
    // system refuses it, which the skip macro below uses as its probe.
    return setxattr(QFile::encodeName(path).constData(), charsetAttribute, value.constData(),
                    size_t(value.size()), 0) == 0;
}

// Runs a program to its end and reports success only for a normal exit with code 0. A program that
// does not start, or takes longer than 60 seconds, counts as failed.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// A folder on a file system of the given type, mounted for the test and unmounted after;
// ext4 on a loop device of a small image. Mounting needs root; without it, or where the
// kernel refuses, `reason` says why there is none.
class MountedFolder
{
public:
    // Sets either path or reason. The steps return early with a reason, and path is filled in
    // last, because the destructor unmounts whatever path names.
    explicit MountedFolder(const QString &type)
    {
        if (geteuid() != 0) {
            reason = u"mounting a file system needs root"_s;
            return;
        }
        const QString target = m_base.filePath(u"mounted"_s);
        QStringList arguments{u"-t"_s, type};
        // ext4 needs a block device, which the loop option makes from an image file. The other
        // types used here live in memory and take the word none as their source.
        if (type == u"ext4") {
            const QString image = m_base.filePath(u"ext4.img"_s);
            QFile file(image);
            // 16 << 20 is 16777216 bytes, or 16 MiB. The -F option is needed because mkfs.ext4 is
            // given a regular file and not a device.
            if (!file.open(QIODevice::WriteOnly) || !file.resize(16 << 20) ||
                !run(u"mkfs.ext4"_s, {u"-q"_s, u"-F"_s, image})) {
                reason = u"cannot make an ext4 image (mkfs.ext4)"_s;
                return;
            }
            arguments << u"-o"_s << u"loop"_s << image;
        } else {
            arguments << u"none"_s;
        }
        // The target has to exist before the mount and comes last among the arguments, after the
        // source.
        if (!QDir().mkpath(target) || !run(u"mount"_s, arguments << target)) {
            reason = u"this system does not let the test mount %1"_s.arg(type);
            return;
        }
        path = target;
    }

    // Unmounts in the destructor body, before the members are destroyed: m_base deletes its folder
    // tree afterwards, and the mount point must be free by then.
    ~MountedFolder()
    {
        if (!path.isEmpty())
            run(u"umount"_s, {path});
    }

    QString path; // empty when nothing could be mounted
    QString reason;

private:
    // Holds the mount point and, for ext4, the image, so it has to live as long as the mount.
    QTemporaryDir m_base;
};

// Skips the test unless the folder's file system keeps user.* attributes.
#define SKIP_WITHOUT_ATTRIBUTES(folder)                                                            \
    do {                                                                                           \
        const QString probe = (folder).filePath(u"probe"_s);                                       \
        writeBytes(probe, "x");                                                                    \
        if (!setCharset(probe, "UTF-8"))                                                           \
            QSKIP("the temporary folder's file system keeps no user.* extended attributes");       \
    } while (false)

// Fills with 'a' and puts the wanted byte at the end. Size 0 gives an empty array, and the check
// keeps the index from becoming -1.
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
    void honoursTheCharset_data();
    void honoursTheCharset();
    void readsInTheChosenEncoding_data();
    void readsInTheChosenEncoding();
    void keepsTheCharset_data();
    void keepsTheCharset();
};

// The rows set out two rules: at most 57000 bytes are read, and a Ctrl+Z (0x1A) as the last byte
// read is dropped from the text.
void DocumentFileTest::readsWithLimits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("expectedLength");
    QTest::addColumn<bool>("cut");
    // The qsizetype casts are needed: a plain 0 is an int, which Qt Test rejects for a qsizetype
    // column.
    QTest::newRow("empty file") << QByteArray() << qsizetype(0) << false;
    QTest::newRow("10 bytes ending in Ctrl+Z") << filled(10, 0x1A) << qsizetype(9) << false;
    QTest::newRow("Ctrl+Z alone") << QByteArray("\x1a") << qsizetype(0) << false;
    // The 'b' is added separately because \x1ab would be read as one hex escape.
    QTest::newRow("Ctrl+Z inside stays") << QByteArray("a\x1a") + 'b' << qsizetype(3) << false;
    QTest::newRow("exactly 57000 bytes") << filled(57000, 'z') << qsizetype(57000) << false;
    QTest::newRow("60000 bytes cut at 57000") << filled(60000, 'z') << qsizetype(57000) << true;
    QByteArray markerAtLimit = filled(60000, 'z');
    // Index 56999 is byte 57000, the last one read. It is dropped as an end mark, leaving 56999
    // characters, and the file still counts as cut.
    markerAtLimit[56999] = 0x1A;
    QTest::newRow("Ctrl+Z as byte 57000 of a longer file")
        << markerAtLimit << qsizetype(56999) << true;
    // The length is given because the constructor would otherwise stop at the first NUL and keep
    // one byte.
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
    // The fixtures hold only bytes below 0x80, so Latin-1 gives the same text as the detected
    // encoding, one character per byte.
    QCOMPARE(file.document.text, QString::fromLatin1(bytes.left(expectedLength)));
    QCOMPARE(file.isCut(), cut);
    // fileSize is the size on disk, not the amount read: 60000 for the files cut at 57000.
    QCOMPARE(file.fileSize, bytes.size());
}

// The kind column drives the setup in the test function: a value starting with a slash is used as
// the path itself, and the others are compared by name there.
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
    // A path that runs through a regular file fails with ENOTDIR and counts as unreadable, unlike
    // ENOENT, which counts as missing.
    QTest::newRow("below a file") << u"below a file"_s << DocumentFile::Status::Unreadable
                                  << FileOperation::Open << ENOTDIR;
    QTest::newRow("not the user's to read")
        << u"denied"_s << DocumentFile::Status::Unreadable << FileOperation::Open << EACCES;
}

void DocumentFileTest::refusesWhatItCannotRead()
{
    QFETCH(QString, kind);
    QTemporaryDir folder;
    // For the kind "missing" nothing is created at this path, so the read meets a name that does
    // not exist.
    QString path = kind.startsWith(u'/') ? kind : folder.filePath(u"f"_s);
    if (kind == u"folder")
        path = folder.path();
    else if (kind == u"pipe")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == u"below a file")
        path = writeFile(folder, "x") + u"/f"_s;
    if (kind == u"denied") {
        path = writeFile(folder, "secret");
        // QTemporaryDir makes a folder that only its owner may enter. Opening it to others, as
        // rwxr-xr-x, lets the refusal come from the file's own permissions and not from the
        // folder.
        QVERIFY(QFile::setPermissions(folder.path(), QFileDevice::Permissions(0x7755)));
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    }
    // Root reads every file: that reading is done as another user.
    std::optional<AsOtherUser> user;
    // The optional lets the other user apply to the denied row alone, and reset() ends it straight
    // after the read, before the checks and the removal of the folder.
    if (kind == u"denied")
        user.emplace();
    const DocumentFile file = read(path);
    user.reset();
    QTEST(file.status, "status");
    QTEST(file.error.operation, "operation");
    QTEST(file.error.code, "code");
    // The error must name the path that was asked for, also when an earlier part of that path
    // caused it.
    QCOMPARE(file.error.path, FilePath::fromText(path));
}

void DocumentFileTest::detectsEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<DocumentEncoding>("encoding");
    QTest::newRow("CP932 with CR LF and LF")
        << QByteArray("\x82\xa0\r\n\x88\xa4\n") << u"あ\r\n愛\n"_s << DocumentEncoding::Cp932;
    QTest::newRow("UTF-8 without a mark")
        << QByteArray("\xe3\x81\x82") << u"あ"_s << DocumentEncoding::Utf8;
    // The mark does not appear in the text; the encoding value records it. The 'a' is added
    // separately so that it does not join the hex escape.
    QTest::newRow("UTF-8 with a mark")
        << QByteArray("\xef\xbb\xbf") + 'a' << u"a"_s << DocumentEncoding::Utf8WithBom;
    // 0x82 starts a two-byte code but CR cannot end one. The byte becomes U+DC82, which is 0xDC00
    // + 0x82, and the line end stays whole.
    QTest::newRow("invalid CP932 kept")
        << QByteArray("\x82\r\n") << QChar(0xDC82) + u"\r\n"_s << DocumentEncoding::Cp932;
}

void DocumentFileTest::detectsEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(DocumentEncoding, encoding);
    QTemporaryDir folder;
    // The new file is given no user.charset here, so this tests detection from the bytes.
    const DocumentFile file = read(writeFile(folder, bytes));
    QCOMPARE(file.document.text, text);
    QCOMPARE(file.document.encoding, encoding);
}

// A user.charset that names an encoding in which the bytes are valid decides over what
// the bytes alone show; any other is ignored.
void DocumentFileTest::honoursTheCharset_data()
{
    // The two byte strings serve as opposites: left alone, kanji is detected as CP932 and word as
    // EUC-JP, so a row passes only if the attribute really changed the outcome.
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<DocumentEncoding>("encoding");
    QTest::addColumn<QString>("text");
    const QByteArray kanji = "\xB6\xC0\xB6\xC5"_ba; // 鏡凝 in EUC-JP, ｶﾀｶﾅ in CP932
    const QByteArray word = "\xB3\xCE\xC7\xA7"_ba;  // 確認 in EUC-JP, ｳﾎﾇｧ in CP932
    QTest::newRow("EUC-JP where the bytes look like CP932")
        << "EUC-JP"_ba << kanji << DocumentEncoding::EucJp << u"鏡凝"_s;
    QTest::newRow("Windows-31J where they look like EUC-JP")
        << "Windows-31J"_ba << word << DocumentEncoding::Cp932 << u"ｳﾎﾇｧ"_s;
    QTest::newRow("Shift_JIS in any letter case is CP932")
        << "shift_jis"_ba << word << DocumentEncoding::Cp932 << u"ｳﾎﾇｧ"_s;
    // The attribute has one name for UTF-8, and the mark in the bytes decides which of the two
    // UTF-8 values is reported.
    QTest::newRow("UTF-8 over a byte order mark is UTF-8 with its mark")
        << "UTF-8"_ba
        << "\xEF\xBB\xBF"
           "a"_ba
        << DocumentEncoding::Utf8WithBom << u"a"_s;
    // 0x82 cannot start a UTF-8 sequence, so the name is dropped and detection finds あ in CP932.
    QTest::newRow("an encoding the bytes are not valid in is ignored")
        << "UTF-8"_ba
        << "\x82\xA0"_ba << DocumentEncoding::Cp932 << u"あ"_s;
    // Without the mark the two bytes are read one by one, giving the letter a and a NUL character;
    // the _s literal keeps both.
    QTest::newRow("UTF-16 without its byte order mark is ignored")
        << "UTF-16LE"_ba
        << "a\0"_ba << DocumentEncoding::Cp932 << u"a\0"_s;
    QTest::newRow("an encoding tessera does not read is ignored")
        << "KOI8-R"_ba << kanji << DocumentEncoding::Cp932 << u"ｶﾀｶﾅ"_s;
}

void DocumentFileTest::honoursTheCharset()
{
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, bytes);
    QTemporaryDir folder;
    // QSKIP returns from the function it stands in, which is why this check is a macro. It probes
    // with a separate file, so the document is untouched.
    SKIP_WITHOUT_ATTRIBUTES(folder);
    const QString path = writeFile(folder, bytes);
    QVERIFY(setCharset(path, charset));
    const DocumentFile file = read(path);
    QTEST(file.document.encoding, "encoding");
    QTEST(file.document.text, "text");
}

// The encoding chosen in the Open dialog decides over user.charset and the bytes; saving
// in it writes back what was read and names it, so the file opens the same way again.
void DocumentFileTest::readsInTheChosenEncoding_data()
{
    QTest::addColumn<DocumentEncoding>("chosen");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<DocumentEncoding>("encoding");
    QTest::addColumn<QString>("text");
    QTest::newRow("CP932 for bytes that look like EUC-JP")
        << DocumentEncoding::Cp932 << "\xB3\xCE\xC7\xA7"_ba << DocumentEncoding::Cp932 << u"ｳﾎﾇｧ"_s;
    QTest::newRow("EUC-JP for bytes that look like CP932")
        << DocumentEncoding::EucJp << "\xB6\xC0\xB6\xC5"_ba << DocumentEncoding::EucJp << u"鏡凝"_s;
    // A chosen UTF-8 follows the bytes as to the mark, in this row and the next. Otherwise saving
    // an unchanged file would add or lose three bytes.
    QTest::newRow("UTF-8 for bytes with a byte order mark keeps it")
        << DocumentEncoding::Utf8 << "\xEF\xBB\xBF\xE3\x81\x82"_ba << DocumentEncoding::Utf8WithBom
        << u"あ"_s;
    QTest::newRow("UTF-8 with a mark for bytes without one adds none")
        << DocumentEncoding::Utf8WithBom << "\xE3\x81\x82"_ba << DocumentEncoding::Utf8 << u"あ"_s;
    // Detection would call these bytes CP932. After the save the file can open as ISO-2022-JP
    // again only through the name stored in user.charset.
    QTest::newRow("ISO-2022-JP for seven-bit text without a switch")
        << DocumentEncoding::Iso2022Jp << "a\r\n"_ba << DocumentEncoding::Iso2022Jp << u"a\r\n"_s;
    QTest::newRow("UTF-16BE") << DocumentEncoding::Utf16BE << "\xFE\xFF\x30\x42"_ba
                              << DocumentEncoding::Utf16BE << u"あ"_s;
}

void DocumentFileTest::readsInTheChosenEncoding()
{
    QFETCH(DocumentEncoding, chosen);
    QFETCH(QByteArray, bytes);
    QFETCH(DocumentEncoding, encoding);
    QFETCH(QString, text);
    QTemporaryDir folder;
    SKIP_WITHOUT_ATTRIBUTES(folder);
    const QString path = writeFile(folder, bytes);
    // A user.charset that names another encoding gives way to the chosen one.
    QVERIFY(setCharset(path, chosen == DocumentEncoding::Cp932 ? "EUC-JP" : "Windows-31J"));
    const DocumentFile opened = readDocumentFile(FilePath::fromText(path), chosen);
    QCOMPARE(opened.document.encoding, encoding);
    QCOMPARE(opened.document.text, text);

    const FilePath file = FilePath::fromText(path);
    // Saves in the encoding that was reported, which for the UTF-8 rows is not the chosen one.
    QVERIFY(!writeDocumentFile(file, encodeDocument(text, encoding), encoding).failed());
    QCOMPARE(readBytes(path), bytes);
    // Opens again without a chosen encoding. The attribute set at the start named a different
    // encoding, so this also shows that the save replaced it.
    const DocumentFile reopened = read(path);
    QCOMPARE(reopened.document.encoding, encoding);
    QCOMPARE(reopened.document.text, text);
}

// Saving names the encoding in user.charset where the file system keeps extended
// attributes, over the value the replaced file had; where it keeps none, the save is the
// same without it and reading goes by the bytes.
void DocumentFileTest::keepsTheCharset_data()
{
    QTest::addColumn<QString>("fileSystem");
    QTest::addColumn<bool>("keepsAttributes");
    QTest::newRow("ext4") << u"ext4"_s << true;
    QTest::newRow("tmpfs") << u"tmpfs"_s << true;
    QTest::newRow("ramfs, which keeps no extended attributes") << u"ramfs"_s << false;
}

void DocumentFileTest::keepsTheCharset()
{
    QFETCH(QString, fileSystem);
    QFETCH(bool, keepsAttributes);
    // Stays alive to the end of the function, so the file system is unmounted after the last read.
    const MountedFolder folder(fileSystem);
    if (folder.path.isEmpty())
        QSKIP(qPrintable(u"no %1 to test on: %2"_s.arg(fileSystem, folder.reason)));
    const QString path = folder.path + u"/doc.txt"_s;
    const FilePath file = FilePath::fromText(path);
    // The same bytes are ｶﾀｶﾅ in CP932 and 鏡凝 in EUC-JP.
    QVERIFY(!writeDocumentFile(file, encodeDocument(u"ｶﾀｶﾅ"_s, DocumentEncoding::Cp932),
                               DocumentEncoding::Cp932)
                 .failed());
    // CP932 is stored under the name Windows-31J. Without attribute support the save must still
    // succeed, leaving nothing to read here.
    QCOMPARE(charsetOf(path), keepsAttributes ? "Windows-31J"_ba : QByteArray());
    // The second save writes the same four bytes, B6 C0 B6 C5, over the first, so the stored name
    // is the only thing that can tell the two files apart.
    QVERIFY(!writeDocumentFile(file, encodeDocument(u"鏡凝"_s, DocumentEncoding::EucJp),
                               DocumentEncoding::EucJp)
                 .failed());
    QCOMPARE(charsetOf(path), keepsAttributes ? "EUC-JP"_ba : QByteArray());
    const DocumentFile reread = read(path);
    // With the name kept, the bytes read as EUC-JP. On ramfs only the bytes are left, and
    // detection takes them for half-width katakana.
    QCOMPARE(reread.document.text, keepsAttributes ? u"鏡凝"_s : u"ｶﾀｶﾅ"_s);
    QCOMPARE(reread.document.encoding,
             keepsAttributes ? DocumentEncoding::EucJp : DocumentEncoding::Cp932);
}

// Hands the class to the shared test registry during static initialisation, before main() starts.
static RegisterTest<DocumentFileTest> registerDocumentFileTest;

#include "tst_documentfile.moc"
