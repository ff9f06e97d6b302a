#include "atomicfile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Links are followed this deep at most, as the system itself does.
constexpr int maxLinkDepth = 40;

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

QString reason(int errorCode)
{
    return qt_error_string(errorCode);
}

void setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

// The file that writing to `path` really changes: the end of its chain of links (which
// need not exist yet). Empty when a link cannot be read or the chain is too long.
QByteArray resolveLinks(QByteArray path, int *errorCode)
{
    for (int depth = 0; depth < maxLinkDepth; ++depth) {
        struct stat st;
        if (lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        QByteArray target(st.st_size > 0 ? st.st_size + 1 : 4096, Qt::Uninitialized);
        const ssize_t n = readlink(path.constData(), target.data(), target.size());
        if (n < 0) {
            *errorCode = errno;
            return {};
        }
        target.truncate(n);
        if (!target.startsWith('/'))
            target = folderOf(path) + '/' + target;
        path = target;
    }
    *errorCode = ELOOP;
    return {};
}

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Opens a new file beside `target`, named after it, that no one else uses. `mode` is
// the mode it is created with (the umask applies).
int createTemporary(const QByteArray &target, mode_t mode, QByteArray *tempPath)
{
    const QByteArray folder = folderOf(target);
    const QByteArray name = target.mid(target.lastIndexOf('/') + 1);
    // A name near the system's longest leaves no room for the temporary's additions;
    // a short name of the program's own serves then.
    bool shortName = false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray unique = QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const QByteArray candidate = shortName ? folder + "/.tessera-" + unique + ".tmp"
                                               : folder + "/." + name + '.' + unique + ".tmp";
        const int fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            *tempPath = candidate;
            return fd;
        }
        if (errno == ENAMETOOLONG && !shortName) {
            shortName = true;
            continue;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// Whether a failed fsync only says that the file system cannot sync such a file.
bool syncUnsupported(int errorCode)
{
    return errorCode == EINVAL || errorCode == ENOTSUP || errorCode == ENOSYS;
}

// Syncs the folder, so that the rename in it lasts; 0 or the error. A folder that may
// not be read cannot be opened to sync it, and a file system that cannot sync folders
// says so: neither makes the write a failure.
int syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES ? 0 : errno;
    const int result = fsync(fd) == 0 || syncUnsupported(errno) ? 0 : errno;
    ::close(fd);
    return result;
}

// Gives the new file the old one's owner and permission bits. The owner can be kept
// only by a privileged user; when the group cannot be kept either, the group's bits
// become those of everyone else, so that the file's group (the writer's) gets no more
// than the rest of the world would. 0 or the error.
int keepOwnerAndMode(int fd, const struct stat &old)
{
    mode_t mode = old.st_mode & 07777;
    if (old.st_uid != geteuid() || old.st_gid != getegid()) {
        if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, uid_t(-1), old.st_gid) != 0)
            mode = (mode & ~mode_t(S_ISGID | 070)) | (mode & 07) << 3;
    }
    return fchmod(fd, mode) == 0 ? 0 : errno;
}

// Why an existing file may not be replaced, or 0 when it may. A file without any write
// permission counts as read-only even for a user whom the system would let through
// (root), as a read-only file does on Windows.
int replaceRefusal(const struct stat &st, const QByteArray &path)
{
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (!S_ISREG(st.st_mode))
        return EINVAL;
    if (access(path.constData(), W_OK) != 0)
        return errno;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return EACCES;
    return 0;
}

} // namespace

bool canReplaceFile(const QString &path)
{
    int errorCode = 0;
    const QByteArray target = resolveLinks(nativePath(path), &errorCode);
    if (target.isEmpty())
        return false;
    struct stat st;
    if (stat(target.constData(), &st) != 0)
        return errno == ENOENT;
    return replaceRefusal(st, target) == 0;
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    if (path.isEmpty()) {
        setError(error, QStringLiteral("No file name given"));
        return false;
    }
    int errorCode = 0;
    const QByteArray target = resolveLinks(nativePath(path), &errorCode);
    if (target.isEmpty()) {
        setError(error,
                 QStringLiteral("Cannot follow the link %1: %2").arg(path, reason(errorCode)));
        return false;
    }
    const QString targetName = QFile::decodeName(target);

    struct stat old;
    const bool exists = stat(target.constData(), &old) == 0;
    if (!exists && errno != ENOENT) {
        setError(error, QStringLiteral("Cannot reach %1: %2").arg(targetName, reason(errno)));
        return false;
    }
    if (exists) {
        if (const int refusal = replaceRefusal(old, target)) {
            const QString why = refusal == EISDIR   ? QStringLiteral("it is a folder")
                                : refusal == EINVAL ? QStringLiteral("it is not a regular file")
                                : refusal == EACCES ? QStringLiteral("it is read-only")
                                                    : reason(refusal);
            setError(error, QStringLiteral("Cannot write %1: %2").arg(targetName, why));
            return false;
        }
    }

    // While it is written the new file is the writer's alone; it gets the old file's
    // permissions only once it holds the whole text.
    QByteArray tempPath;
    const int fd = createTemporary(target, exists ? 0600 : 0666, &tempPath);
    if (fd < 0) {
        setError(error, QStringLiteral("Cannot create a file in %1: %2")
                            .arg(QFile::decodeName(folderOf(target)), reason(errno)));
        return false;
    }

    auto fail = [&](const QString &what, int code) {
        ::close(fd);
        unlink(tempPath.constData());
        setError(error, QStringLiteral("Cannot %1 %2: %3").arg(what, targetName, reason(code)));
        return false;
    };

    if (!writeAll(fd, bytes.constData(), bytes.size()))
        return fail(QStringLiteral("write"), errno);
    if (exists) {
        if (const int code = keepOwnerAndMode(fd, old))
            return fail(QStringLiteral("keep the permissions of"), code);
    }
    if (fsync(fd) != 0 && !syncUnsupported(errno))
        return fail(QStringLiteral("write"), errno);
    if (::close(fd) != 0) {
        const int code = errno;
        unlink(tempPath.constData());
        setError(error, QStringLiteral("Cannot write %1: %2").arg(targetName, reason(code)));
        return false;
    }
    if (rename(tempPath.constData(), target.constData()) != 0) {
        const int code = errno;
        unlink(tempPath.constData());
        setError(error, QStringLiteral("Cannot replace %1: %2").arg(targetName, reason(code)));
        return false;
    }
    // The file is replaced; a folder that cannot be synced leaves the rename unsure to
    // survive a crash of the system, which the caller hears of as a failed write.
    if (const int code = syncFolder(folderOf(target))) {
        setError(error, QStringLiteral("Cannot write %1: %2").arg(targetName, reason(code)));
        return false;
    }
    return true;
}
