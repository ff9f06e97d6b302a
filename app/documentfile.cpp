/*
 * Reads a regular file through POSIX calls and passes its bytes to decodeDocument; failures come
 * back as a status with an error text. One descriptor serves the type check, the size and the
 * reading, so all three concern the same file. The error number is saved before close(), which may
 * overwrite errno.
 */
#include "documentfile.h"

#include "texts.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char ctrlZ = 0x1A;

QString reason(int error)
{
    return qt_error_string(error);
}

// Reads up to `count` bytes; false with errno set when reading fails.
bool readBytes(int fd, QByteArray &bytes, qint64 count)
{
    bytes.resize(count);
    qint64 done = 0;
    while (done < count) {
        const ssize_t got = ::read(fd, bytes.data() + done, size_t(count - done));
        // A signal arrived before any byte was read, so the same read is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        // The file ended before `count` bytes, as when it shrinks meanwhile; truncate() then drops
        // the unfilled rest.
        if (got == 0)
            break;
        done += got;
    }
    bytes.truncate(done);
    return true;
}

} // namespace

DocumentFile readDocumentFile(const QString &path)
{
    DocumentFile result;
    // O_NONBLOCK keeps a pipe without a writer from blocking the open; such files are
    // refused below anyway.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.status =
            errno == ENOENT ? DocumentFile::Status::Missing : DocumentFile::Status::Unreadable;
        result.error = reason(errno);
        return result;
    }
    struct stat info = {};
    QByteArray bytes;
    bool ok = ::fstat(fd, &info) == 0;
    int error = errno;
    if (ok && !S_ISREG(info.st_mode)) {
        ok = false;
        // EINVAL marks other non-regular files for their own message below, while a directory gets
        // the system's text.
        error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    }
    if (ok) {
        result.fileSize = info.st_size;
        // Reading stops at byteLimit, but fileSize keeps the full size.
        ok = readBytes(fd, bytes, std::min<qint64>(info.st_size, DocumentFile::byteLimit));
        error = errno;
    }
    ::close(fd);
    if (!ok) {
        result.status = DocumentFile::Status::Unreadable;
        result.error = error == EINVAL ? Texts::notRegularFile : reason(error);
        return result;
    }
    if (!bytes.isEmpty() && bytes.back() == ctrlZ)
        bytes.chop(1);
    result.bytesRead = bytes.size();
    result.document = decodeDocument(bytes, result.isCut());
    return result;
}
