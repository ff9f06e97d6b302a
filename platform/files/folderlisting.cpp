#include "folderlisting.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

std::optional<QList<FolderEntry>> listFolder(const FilePath &folder)
{
    DIR *listing = opendir(folder.isEmpty() ? "." : folder.c_str());
    if (!listing)
        return std::nullopt;
    QList<FolderEntry> entries;
    while (const dirent *entry = readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        FolderEntry listed;
        listed.name = name;
        struct stat st;
        // A dangling link is listed as the file it would make.
        if (fstatat(dirfd(listing), entry->d_name, &st, 0) == 0 ||
            fstatat(dirfd(listing), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            listed.isFolder = S_ISDIR(st.st_mode);
            listed.size = st.st_size;
            listed.modified = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec);
        }
        entries << listed;
    }
    closedir(listing);
    return entries;
}
