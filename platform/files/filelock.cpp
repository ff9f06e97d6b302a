#include "filelock.h"

#include "platform/files/filepath.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// How often a waiter tries again.
constexpr auto retryInterval = std::chrono::milliseconds(1);

// How many times a lock file that vanishes between making and opening it is tried again.
constexpr int openAttempts = 100;

struct FileId
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId &) const = default;
};

FileId idOf(const struct stat &st)
{
    return {st.st_dev, st.st_ino};
}

// Opens the lock file at `path`, making it when nothing is there. A link is never
// followed, so that neither its target nor a file where it points is made or locked; and
// only a plain file is taken (O_NONBLOCK: opening a FIFO or a device must not wait).
// -1 when there is no plain file to lock.
int openLockFile(const QByteArray &path, FileId *id)
{
    constexpr int flags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
    for (int attempt = 0; attempt < openAttempts; ++attempt) {
        int fd = open(path.constData(), O_RDWR | O_CREAT | O_EXCL | flags, 0666);
        if (fd < 0 && errno == EEXIST) {
            fd = open(path.constData(), O_RDWR | flags);
            // Made by another user who shares the folder: locking needs no write access.
            if (fd < 0 && errno == EACCES)
                fd = open(path.constData(), O_RDONLY | flags);
            // Removed by its holder in between: made anew.
            if (fd < 0 && errno == ENOENT)
                continue;
        }
        if (fd < 0)
            return -1;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            *id = idOf(st);
            return fd;
        }
        ::close(fd);
        return -1;
    }
    return -1;
}

// Whether the file `id` is still the one named `path`, i.e. its holder did not remove it.
bool isCurrentFile(FileId id, const QByteArray &path)
{
    struct stat named;
    return lstat(path.constData(), &named) == 0 && idOf(named) == id;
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

// The lock files, by path, whose holder outlasted a whole wait of this process. Such a
// holder has hung: waiting for it again would hold up every later write as long, so only
// a free lock is taken there until the lock of that path is had again.
class HungHolders
{
public:
    bool holds(const QByteArray &path, FileId id)
    {
        const std::lock_guard guard(m_mutex);
        const auto found = m_files.find(path);
        return found != m_files.end() && found->second == id;
    }
    void add(const QByteArray &path, FileId id)
    {
        const std::lock_guard guard(m_mutex);
        m_files[path] = id;
    }
    void remove(const QByteArray &path)
    {
        const std::lock_guard guard(m_mutex);
        m_files.erase(path);
    }

private:
    std::mutex m_mutex;
    std::map<QByteArray, FileId> m_files;
};

HungHolders &hungHolders()
{
    static HungHolders holders;
    return holders;
}

} // namespace

FileLock::FileLock(const QString &lockPath, std::chrono::milliseconds patience)
    : m_path(FilePath::fromText(lockPath).native())
{
    auto deadline = Clock::now() + patience;
    while (Clock::now() < deadline) {
        FileId id;
        const int fd = openLockFile(m_path, &id);
        if (fd < 0)
            return;
        Attempt attempt = tryLock(fd);
        const bool hung = attempt == Attempt::Busy && hungHolders().holds(m_path, id);
        while (!hung && attempt == Attempt::Busy && Clock::now() < deadline) {
            std::this_thread::sleep_for(retryInterval);
            attempt = tryLock(fd);
        }
        if (attempt == Attempt::Locked)
            hungHolders().remove(m_path); // whoever held it has let go
        if (attempt == Attempt::Locked && isCurrentFile(id, m_path)) {
            m_fd = fd;
            return;
        }
        ::close(fd);
        if (attempt == Attempt::Busy && !hung)
            hungHolders().add(m_path, id);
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
