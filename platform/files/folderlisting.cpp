/*
 * Walks a folder through an open directory stream, one entry at a time, or gathers them all into a
 * list in the order the system gives them. The reader owns the stream and closes it when
 * destroyed. A folder that cannot be opened gives no reader and no list, which differs from the
 * empty list of an empty folder.
 */
#include "folderlisting.h"

#include <fcntl.h>
#include <sys/stat.h>

std::unique_ptr<FolderReader> FolderReader::open(const FilePath &folder)
{
    DIR *listing = opendir(folder.isEmpty() ? "." : folder.c_str());
    return listing ? std::unique_ptr<FolderReader>(new FolderReader(listing)) : nullptr;
}

FolderReader::~FolderReader()
{
    closedir(m_listing);
}

std::optional<FolderEntry> FolderReader::next()
{
    while (const dirent *entry = readdir(m_listing)) {
        const char *name = entry->d_name;
        // Only "." and ".." are left out; ".a" and "..." are listed.
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        FolderEntry listed;
        listed.name = QByteArray(name);
        // Looked up relative to the open stream, so renaming the folder meanwhile does no harm. An
        // entry that both calls fail on is still listed, by name with default details.
        struct stat st;
        // A dangling link is listed as the file it would make.
        if (fstatat(dirfd(m_listing), name, &st, 0) == 0 ||
            fstatat(dirfd(m_listing), name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            listed.isFolder = S_ISDIR(st.st_mode);
            listed.size = st.st_size;
            listed.modified = st.st_mtim.tv_sec;
        }
        return listed;
    }
    return std::nullopt;
}

std::optional<QList<FolderEntry>> listFolder(const FilePath &folder)
{
    const std::unique_ptr<FolderReader> reader = FolderReader::open(folder);
    if (!reader)
        return std::nullopt;
    QList<FolderEntry> entries;
    while (std::optional<FolderEntry> entry = reader->next())
        entries << std::move(*entry);
    return entries;
}
