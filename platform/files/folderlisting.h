#pragma once

#include "platform/files/filepath.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <optional>

// One entry of a folder, its name exactly as the system stores it.
struct FolderEntry
{
    QByteArray name;
    bool isFolder = false; // after links, as opening it would find it
    qint64 size = 0;
    QDateTime modified;
};

// Every entry of `folder` but "." and "..", read as bytes: names that are not UTF-8
// are listed too. Nothing when the folder cannot be read (errno says why).
std::optional<QList<FolderEntry>> listFolder(const FilePath &folder);
