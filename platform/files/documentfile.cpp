/*
 * Reads a document through a single descriptor, so that the type check, size, identity, bytes and
 * charset attribute all belong to one file even when the path is renamed over meanwhile. The bytes
 * then go to the decoder for the caller's encoding, for the one the attribute names, or to
 * detection, in that order. Writing hands the encoding's name over together with the bytes, and
 * that name is what a later read looks up.
 */
#include "documentfile.h"

#include "platform/encodings/encodingdetector.h"
#include "platform/files/atomicfile.h"
#include "platform/files/fileattributes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char ctrlZ = 0x1A;

// Reads up to `count` bytes; false with errno set when reading fails.
bool readBytes(int fd, QByteArray &bytes, qint64 count)
{
    bytes.resize(count);
    qint64 done = 0;
    while (done < count) {
        const ssize_t got = ::read(fd, bytes.data() + done, size_t(count - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        // The file ended early, for instance because it shrank after its size was taken: what was
        // read is kept and counts as success.
        if (got == 0)
            break;
        done += got;
    }
    bytes.truncate(done);
    return true;
}

DocumentFile failure(FileOperation operation, int code, const FilePath &path)
{
    DocumentFile result;
    // Only a failed open can mean Missing; ENOENT from any other step is Unreadable.
    result.status = operation == FileOperation::Open && code == ENOENT
                        ? DocumentFile::Status::Missing
                        : DocumentFile::Status::Unreadable;
    result.error = {operation, code, path};
    return result;
}

} // namespace

DocumentFile readDocumentFile(const FilePath &path, std::optional<DocumentEncoding> chosen)
{
    if (path.isEmpty())
        return failure(FileOperation::Open, ENOENT, path);
    // O_NONBLOCK keeps a pipe without a writer from blocking the open; such files are
    // refused below anyway.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failure(FileOperation::Open, errno, path);
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0) {
        const int code = errno;
        ::close(fd);
        return failure(FileOperation::Inspect, code, path);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return failure(FileOperation::Open,
                       S_ISDIR(info.st_mode) ? EISDIR : FileError::notRegularFile, path);
    }
    QByteArray bytes;
    // A file of 1200 bytes is read whole, one of 60000 stops at 57000, and bytes appended after
    // fstat are left out.
    const bool read = readBytes(fd, bytes, std::min<qint64>(info.st_size, DocumentFile::byteLimit));
    // Saved at once, since reading the attribute and closing can both change errno. It means
    // something only when the read failed.
    const int code = errno;
    const QByteArray charset = chosen ? QByteArray() : extendedAttribute(fd, charsetAttribute);
    ::close(fd);
    if (!read)
        return failure(FileOperation::Read, code, path);

    DocumentFile result;
    result.fileSize = info.st_size;
    result.identity = {info.st_dev, info.st_ino};
    // One Ctrl+Z goes at most, and fileSize still counts it: 10 bytes ending in one give bytesRead
    // 9 and fileSize 10.
    if (!bytes.isEmpty() && bytes.back() == ctrlZ)
        bytes.chop(1);
    result.bytesRead = bytes.size();
    if (chosen) {
        result.document = decodeDocumentIn(bytes, *chosen);
        return result;
    }
    std::optional<DecodedDocument> named;
    // A cut at the limit can fall inside a character of several bytes, so both decoders are told
    // about it.
    if (const std::optional<DocumentEncoding> encoding = encodingOfCharset(charset))
        named = decodeValid(bytes, *encoding, result.isCut());
    result.document = named ? std::move(*named) : decodeDetected(bytes, result.isCut());
    return result;
}

FileError writeDocumentFile(const FilePath &path, QByteArrayView bytes, DocumentEncoding encoding)
{
    const ExtendedAttribute charset{charsetAttribute, charsetName(encoding)};
    return writeFileAtomically(path, bytes, &charset);
}
