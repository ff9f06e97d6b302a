#pragma once

#include "platform/files/filepath.h"

#include <QByteArray>
#include <QList>

#include <dirent.h>
#include <memory>
#include <optional>

// One entry of a folder, its name exactly as the system stores it.
struct FolderEntry
{
    QByteArray name;
    bool isFolder = false; // after links, as opening it would find it
    qint64 size = 0;
    qint64 modified = 0; // the last change, in seconds since 1970
};

// Reads a folder's entries a few at a time, so that a large folder can be shown while it
// is read. Any thread may read; one at a time.
class FolderReader
{
public:
    // The reader of `folder` ("." when empty); nothing when it cannot be read (errno
    // says why).
    static std::unique_ptr<FolderReader> open(const FilePath &folder);
    ~FolderReader();
    FolderReader(const FolderReader &) = delete;
    FolderReader &operator=(const FolderReader &) = delete;

    // The next entry but "." and "..", or nothing at the end of the folder.
    std::optional<FolderEntry> next();

private:
    explicit FolderReader(DIR *listing) : m_listing(listing) {}
    DIR *m_listing;
};

// Every entry of `folder` but "." and "..", read as bytes: names that are not UTF-8
// are listed too. Nothing when the folder cannot be read (errno says why).
std::optional<QList<FolderEntry>> listFolder(const FilePath &folder);
