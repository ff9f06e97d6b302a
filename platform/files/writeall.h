#pragma once

#include <QByteArrayView>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// Writes all of `bytes` at the descriptor's position, again after a signal and after a
// short write. False on failure, with errno saying why (EIO when nothing more is taken).
inline bool writeAll(int fd, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const ssize_t done = ::write(fd, bytes.data(), size_t(bytes.size()));
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return false;
        if (done == 0) {
            errno = EIO;
            return false;
        }
        bytes = bytes.sliced(done);
    }
    return true;
}

// Syncs the descriptor's file to the disk. A file system that cannot sync such a file
// says so (EINVAL, ENOTSUP, ENOSYS), which counts as done.
inline bool syncFile(int fd)
{
    return fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP || errno == ENOSYS;
}

// Syncs the folder, so that a name made or removed in it lasts; 0 or the error. A folder
// that may not be read cannot be opened to sync it, and a file system that cannot sync
// folders says so: neither counts as a failure.
inline int syncFolder(const char *folder)
{
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES ? 0 : errno;
    const int result = syncFile(fd) ? 0 : errno;
    ::close(fd);
    return result;
}
