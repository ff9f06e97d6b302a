#include "inplacewrite.h"

#include "platform/files/atomicfile.h"
#include "platform/files/userfolders.h"
#include "platform/files/writeall.h"

#include <QDateTime>

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <optional>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

// The room left on the file system of `fd` where it writes every changed block anew
// (copy on write), so that overwriting a file needs room for all of it however large the
// file already is; nothing on other file systems.
std::optional<off_t> roomToCopyOnWrite(int fd)
{
    struct statfs fs;
    if (fstatfs(fd, &fs) != 0)
        return std::nullopt;
    constexpr unsigned long zfs = 0x2fc12fc1, bcachefs = 0xca451a4e;
    const auto type = static_cast<unsigned long>(fs.f_type);
    if (type != BTRFS_SUPER_MAGIC && type != zfs && type != bcachefs)
        return std::nullopt;
    return off_t(fs.f_bavail) * off_t(fs.f_bsize);
}

bool writeAllAt(int fd, QByteArrayView bytes, off_t at)
{
    return lseek(fd, at, SEEK_SET) == at && writeAll(fd, bytes);
}

// The whole file, or nothing with errno set.
std::optional<QByteArray> readWhole(int fd, off_t size)
{
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = pread(fd, bytes.data() + done, size_t(bytes.size() - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break; // shorter than it was a moment ago
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

// Makes the file at least `size` bytes long without changing a byte it holds, so that
// the space is the file's before its bytes are written: fallocate where the file system
// has it, else zeros written behind the end. 0 or the error; the file keeps its length
// on failure.
int reserve(int fd, off_t oldSize, off_t size)
{
    if (fallocate(fd, 0, 0, size) == 0)
        return 0;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return errno;
    static const QByteArray zeros(1 << 16, '\0');
    for (off_t at = oldSize; at < size; at += zeros.size()) {
        const auto chunk = qsizetype(std::min<off_t>(zeros.size(), size - at));
        if (!writeAllAt(fd, QByteArrayView(zeros).first(chunk), at) || !syncFile(fd)) {
            const int code = errno;
            (void)!ftruncate(fd, oldSize);
            return code;
        }
    }
    return 0;
}

// A synced copy of `old` in `folder`, named after the file it comes from; empty when none
// could be made, which leaves the bytes in memory only.
FilePath keepCopy(const QString &folder, const FilePath &target, const QByteArray &old)
{
    createPrivateFolders(FilePath::fromText(folder));
    const FilePath copy = FilePath::fromText(folder).child(
        target.fileName() + '.' + QByteArray::number(getpid()) + '.' +
        QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + ".copy");
    return writeFileAtomically(copy, old).failed() ? FilePath() : copy;
}

void removeCopy(const FilePath &copy)
{
    if (!copy.isEmpty() && unlink(copy.c_str()) == 0)
        syncFolder(copy.folder().c_str());
}

} // namespace

QString savedCopiesFolder()
{
    return UserFolders::fromEnvironment().stateHome.child("tessera/copies").text();
}

FileError writeInPlace(const FilePath &target, QByteArrayView bytes,
                       const ExtendedAttribute *attribute, const QString &copyFolder)
{
    const int fd = ::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {FileOperation::Open, errno, target};
    FilePath copy;
    auto fail = [&](FileOperation operation, int code) {
        ::close(fd);
        removeCopy(copy);
        return FileError{operation, code, target};
    };
    struct stat st;
    if (fstat(fd, &st) != 0)
        return fail(FileOperation::Inspect, errno);
    if (!S_ISREG(st.st_mode))
        return fail(FileOperation::Open, FileError::notRegularFile);
    const std::optional<QByteArray> old = readWhole(fd, st.st_size);
    if (!old)
        return fail(FileOperation::Read, errno);
    copy = keepCopy(copyFolder, target, *old);

    const auto size = off_t(bytes.size());
    if (const std::optional<off_t> room = roomToCopyOnWrite(fd)) {
        if (*room < size)
            return fail(FileOperation::Write, ENOSPC);
    } else if (size > st.st_size) {
        if (const int code = reserve(fd, st.st_size, size))
            return fail(FileOperation::Write, code);
    }
    if (writeAllAt(fd, bytes, 0) && ftruncate(fd, size) == 0 && syncFile(fd)) {
        if (attribute)
            setExtendedAttribute(fd, *attribute);
        if (::close(fd) != 0)
            return {FileOperation::Write, errno, target};
        removeCopy(copy);
        return {};
    }
    const int code = errno;
    // The file may hold part of the new bytes: the old ones go back.
    if (writeAllAt(fd, *old, 0) && ftruncate(fd, off_t(old->size())) == 0 && syncFile(fd))
        return fail(FileOperation::Write, code);
    ::close(fd);
    return {FileOperation::Restore, code, target, copy};
}
