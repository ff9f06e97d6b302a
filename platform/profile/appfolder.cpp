#include "appfolder.h"

#include "platform/files/filepath.h"
#include "platform/profile/profile.h"

#include <QCoreApplication>
#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString settingsFileName = QStringLiteral("Data.ini");

// Paths are kept as text that gives back their exact bytes (FilePath::text), so that a
// folder whose name is not UTF-8 is still the very folder.
QString executableFolder()
{
    // The kernel's link names the executable byte for byte; Qt's own answer would turn
    // bytes that are not UTF-8 into substitutes.
    char target[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", target, sizeof target);
    if (length > 0 && length < ssize_t(sizeof target))
        return FilePath(QByteArray(target, length)).folder().text();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

bool isWritableFolder(const QString &folder)
{
    // With the effective user, who is the one that creates the files.
    return faccessat(AT_FDCWD, FilePath::fromText(folder).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

QString environmentPath(const char *name)
{
    return FilePath(qgetenv(name)).text();
}

QString userConfigFolder()
{
    // Relative values are to be ignored, as the XDG base directory rules say.
    const QString configHome = environmentPath("XDG_CONFIG_HOME");
    if (configHome.startsWith(u'/'))
        return folderWithSlash(configHome);
    QString home = environmentPath("HOME");
    if (home.isEmpty()) {
        if (const passwd *pw = getpwuid(getuid()))
            home = FilePath(pw->pw_dir).text();
    }
    return folderWithSlash(home) + QStringLiteral(".config/");
}

// Creates every missing folder of `path`, private to the user as the XDG rules ask.
void createFolders(const QString &path)
{
    QByteArray native = FilePath::fromText(path).native();
    if (!native.endsWith('/'))
        native += '/';
    for (qsizetype slash = native.indexOf('/', 1); slash >= 0;
         slash = native.indexOf('/', slash + 1)) {
        const QByteArray part = native.left(slash);
        struct stat st;
        if (stat(part.constData(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        if (mkdir(part.constData(), 0700) != 0)
            return;
    }
}

// Whether `path` (after its links) is a plain file or nothing at all, that is, whether a
// settings file can live there.
bool isFileOrMissing(const QString &path)
{
    struct stat st;
    if (stat(FilePath::fromText(path).c_str(), &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

// A user's first settings file starts as a copy of `preset`, so that the settings the
// program's folder holds are the ones the user sees. A file the user has is never
// replaced.
void startFrom(const QString &preset, const QString &file)
{
    if (fileExists(FilePath::fromText(file), Links::Followed))
        return;
    std::optional<QByteArray> bytes;
    if (readFileBytes(FilePath::fromText(preset), &bytes) && bytes)
        createProfileFile(file, *bytes);
}

} // namespace

QString folderWithSlash(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString programFolder()
{
    return folderWithSlash(executableFolder());
}

QString settingsFolderFor(const QString &programFolder)
{
    const QString folder = folderWithSlash(programFolder);
    const QString programFile = folder + settingsFileName;
    // A read-only Data.ini stays the settings file: its settings are read, and writes to
    // it fail as a write-protected file should.
    if (isWritableFolder(folder) && isFileOrMissing(programFile))
        return folder;
    const QString fallback = userConfigFolder() + QStringLiteral("tessera/");
    createFolders(fallback);
    startFrom(programFile, fallback + settingsFileName);
    return fallback;
}

QString settingsFolder()
{
    return settingsFolderFor(programFolder());
}
