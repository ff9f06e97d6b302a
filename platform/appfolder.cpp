/*
 * Picks the folder that holds Data.ini, starting from where the executable lies. That folder is
 * kept when it passes the checks on writing; otherwise a per-user folder is built from the
 * environment or the password database, created and returned. Nothing is remembered between calls,
 * so a change of permissions can change the answer.
 */
#include "appfolder.h"

#include "atomicfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString executableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before (or without) an application object the kernel still knows the executable.
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return exe.isEmpty() ? QDir::currentPath() : QFileInfo(exe).absolutePath();
}

bool isWritableFolder(const QString &folder)
{
    // Making a file in a folder takes search permission as well as write permission.
    return access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

QString userConfigFolder()
{
    // Relative values are to be ignored, as the XDG base directory rules say.
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.startsWith(u'/'))
        return folderWithSlash(configHome);
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) {
        if (const passwd *pw = getpwuid(getuid()))
            home = QFile::decodeName(pw->pw_dir);
    }
    return folderWithSlash(home) + QStringLiteral(".config/");
}

// Creates every missing folder of `path`, private to the user as the XDG rules ask.
void createFolders(const QString &path)
{
    QByteArray native = QFile::encodeName(path);
    if (!native.endsWith('/'))
        native += '/';
    // Starting at 1 skips the root's slash. "/home/u/.config/" gives "/home", "/home/u", then
    // "/home/u/.config": parents first, as mkdir makes only one level.
    for (qsizetype slash = native.indexOf('/', 1); slash >= 0;
         slash = native.indexOf('/', slash + 1)) {
        const QByteArray part = native.left(slash);
        struct stat st;
        if (stat(part.constData(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        // The failure is not reported; settingsFolderFor() returns the path all the same.
        if (mkdir(part.constData(), 0700) != 0)
            return;
    }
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
    // Data.ini is replaced by renaming a new file over it, so its own write permission is not
    // enough.
    if (isWritableFolder(folder) && canReplaceFile(folder + QStringLiteral("Data.ini")))
        return folder;
    const QString fallback = userConfigFolder() + QStringLiteral("tessera/");
    createFolders(fallback);
    return fallback;
}

QString settingsFolder()
{
    return settingsFolderFor(programFolder());
}
