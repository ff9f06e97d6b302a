#include "temporaryfile.h"

#include <QRandomGenerator>

#include <algorithm>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int attempts = 100;
const QByteArray marker = QByteArrayLiteral("tessera-");
const QByteArray suffix = QByteArrayLiteral(".tmp");

// A fresh name for the temporary of `target`. A name near the system's longest leaves no
// room for the additions; the short form serves then.
QByteArray temporaryName(const FilePath &target, bool shortName)
{
    const QByteArray unique = QByteArray::number(QRandomGenerator::global()->generate(), 36);
    const QByteArray prefix = shortName ? QByteArray(".") : '.' + target.fileName() + '.';
    return target.folder().child(prefix + marker + unique + suffix).native();
}

// Whether `name` is of the pattern of temporaryName.
bool isTemporaryName(const QByteArray &name)
{
    if (!name.startsWith('.') || !name.endsWith(suffix))
        return false;
    const QByteArray stem = name.chopped(suffix.size());
    const qsizetype at = stem.lastIndexOf(marker);
    if (at < 1 || stem.at(at - 1) != '.')
        return false;
    const QByteArray unique = stem.mid(at + marker.size());
    return !unique.isEmpty() && std::all_of(unique.begin(), unique.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
    });
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name `path` still leads to the open file `fd`.
bool stillNamed(int fd, const QByteArray &path)
{
    struct stat opened, named;
    return fstat(fd, &opened) == 0 && lstat(path.constData(), &named) == 0 &&
           sameFile(opened, named);
}

// Locks the file for its save's lifetime. A file system without locks leaves it unlocked,
// and then no later save removes it either.
void holdLock(int fd)
{
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

} // namespace

TemporaryFile::~TemporaryFile()
{
    // Removed while still locked, so that no other save can take the name meanwhile.
    if (!m_name.isEmpty() && !m_replaced)
        unlink(m_name.constData());
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TemporaryFile::create(const FilePath &target, Kind kind, mode_t mode)
{
    if (kind == Kind::Unnamed) {
        m_fd = ::open(target.folder().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        // Kernels older than O_TMPFILE take it for O_DIRECTORY and say EISDIR.
        if (m_fd < 0 && (errno == EISDIR || errno == EINVAL))
            errno = EOPNOTSUPP;
        if (m_fd >= 0)
            holdLock(m_fd);
        return m_fd >= 0;
    }
    bool shortName = false;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const QByteArray name = temporaryName(target, shortName);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == ENAMETOOLONG && !shortName) {
                shortName = true;
                continue;
            }
            if (errno == EEXIST)
                continue;
            return false;
        }
        // Between its creation and the lock a later save may have taken the file for a
        // stale one and removed it: then another name.
        holdLock(fd);
        if (stillNamed(fd, name)) {
            m_fd = fd;
            m_name = name;
            return true;
        }
        ::close(fd);
    }
    errno = EEXIST;
    return false;
}

bool TemporaryFile::linkIn(const FilePath &target)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
    bool shortName = false;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const QByteArray name = temporaryName(target, shortName);
        // Without /proc only a privileged writer may link a file by its descriptor.
        if (linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) ==
                0 ||
            (errno == ENOENT && linkat(m_fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH) == 0)) {
            m_name = name;
            return true;
        }
        if (errno == ENAMETOOLONG && !shortName)
            shortName = true;
        else if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

bool TemporaryFile::replace(const FilePath &target, bool *linking)
{
    *linking = m_name.isEmpty() && !linkIn(target);
    if (*linking)
        return false;
    if (rename(m_name.constData(), target.c_str()) != 0)
        return false;
    m_replaced = true;
    return true;
}

bool TemporaryFile::close()
{
    const int fd = m_fd;
    m_fd = -1;
    return ::close(fd) == 0;
}

void removeStaleTemporaries(const FilePath &folder)
{
    DIR *listing = opendir(folder.c_str());
    if (!listing)
        return;
    while (const dirent *entry = readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (!isTemporaryName(name))
            continue;
        const QByteArray path = folder.child(name).native();
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        // A live save holds its lock; one that was killed has let it go.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(fd, path))
            unlink(path.constData());
        ::close(fd);
    }
    closedir(listing);
}
