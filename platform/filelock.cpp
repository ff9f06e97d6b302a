#include "filelock.h"

#include "filepath.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// How often a waiter tries again.
constexpr auto retryInterval = std::chrono::milliseconds(1);

int openLockFile(const QByteArray &path)
{
    const int fd = open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EACCES)
        return fd;
    // Made by another user who shares the folder: locking needs no write access.
    return open(path.constData(), O_RDONLY | O_CLOEXEC);
}

// Whether `fd` is still the file at `path`, i.e. its holder did not remove it.
bool isCurrentFile(int fd, const QByteArray &path)
{
    struct stat open;
    struct stat named;
    return fstat(fd, &open) == 0 && stat(path.constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

enum class Attempt { Locked, Busy, Unsupported };

Attempt tryLock(int fd)
{
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return Attempt::Locked;
        if (errno == EWOULDBLOCK)
            return Attempt::Busy;
        if (errno != EINTR)
            return Attempt::Unsupported;
    }
}

} // namespace

FileLock::FileLock(const QString &lockPath, std::chrono::milliseconds patience)
    : m_path(FilePath::fromText(lockPath).native())
{
    auto deadline = Clock::now() + patience;
    while (Clock::now() < deadline) {
        const int fd = openLockFile(m_path);
        if (fd < 0)
            return;
        Attempt attempt = tryLock(fd);
        while (attempt == Attempt::Busy && Clock::now() < deadline) {
            std::this_thread::sleep_for(retryInterval);
            attempt = tryLock(fd);
        }
        if (attempt == Attempt::Locked && isCurrentFile(fd, m_path)) {
            m_fd = fd;
            return;
        }
        ::close(fd);
        if (attempt != Attempt::Locked)
            return;
        // The lock of a file its holder removed: the holder is done, and the next
        // one waits on the new file. Someone is getting on, so the wait starts anew.
        deadline = Clock::now() + patience;
    }
}

FileLock::~FileLock()
{
    if (m_fd < 0)
        return;
    unlink(m_path.constData());
    ::close(m_fd);
}
