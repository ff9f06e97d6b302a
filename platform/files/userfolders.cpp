/*
 * Finds the user's base folders from the environment and offers helpers to read and create files
 * and folders. fromEnvironment() settles home first, since the three XDG folders fall back to
 * paths under it. The helpers keep no state and leave no descriptor open.
 */
#include "userfolders.h"

#include <QByteArray>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FilePath environmentFolder(const char *name, const FilePath &home, const char *fallback)
{
    const QByteArray value = qgetenv(name);
    if (value.startsWith('/'))
        return FilePath(value);
    return home.child(fallback);
}

} // namespace

UserFolders UserFolders::fromEnvironment()
{
    QByteArray home = qgetenv("HOME");
    if (home.isEmpty()) {
        if (const passwd *pw = getpwuid(getuid()))
            home = pw->pw_dir;
    }
    // With neither $HOME nor a password entry, the root still gives the defaults an absolute base.
    if (home.isEmpty())
        home = "/";
    UserFolders folders;
    folders.home = FilePath(home);
    folders.configHome = environmentFolder("XDG_CONFIG_HOME", folders.home, ".config");
    folders.dataHome = environmentFolder("XDG_DATA_HOME", folders.home, ".local/share");
    folders.stateHome = environmentFolder("XDG_STATE_HOME", folders.home, ".local/state");
    return folders;
}

std::optional<QByteArray> readSmallFile(const FilePath &path, qint64 limit)
{
    // Non-blocking, so that a named pipe put in a list's place holds nothing up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    std::optional<QByteArray> bytes;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= limit) {
        QByteArray content;
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            // Checked again while reading, since a file can grow after fstat() or, as under /proc,
            // report a size of 0. `bytes` stays unset, so a file over the limit gives nothing
            // rather than its first part.
            if (got < 0 || content.size() + got > limit)
                break;
            if (got == 0) {
                bytes = content;
                break;
            }
            content.append(buffer, got);
        }
    }
    ::close(fd);
    return bytes;
}

void createPrivateFolders(const FilePath &folder)
{
    // The added slash lets the loop reach the last name: "/a/b/" has slashes at 2 and 4, so /a is
    // made, then /a/b. A folder that exists makes mkdir() fail and keeps its mode.
    const QByteArray native = folder.native() + '/';
    for (qsizetype slash = native.indexOf('/', 1); slash >= 0;
         slash = native.indexOf('/', slash + 1))
        mkdir(native.left(slash).constData(), 0700);
}

bool createPrivateFile(const FilePath &path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0 || errno == EEXIST;
}
