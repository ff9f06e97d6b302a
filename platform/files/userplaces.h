#pragma once

#include "platform/files/filepath.h"
#include "platform/files/userfolders.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

// A folder the file dialog offers beside its list. The lists it comes from are data:
// each yields a path to list, never anything to run.
struct Place
{
    enum class Kind { Home, UserFolder, Bookmark, Volume, Root };

    Kind kind = Kind::Bookmark;
    FilePath path;
    QString label;         // a bookmark's own name; empty: the folder's name
    QByteArray userFolder; // of a user folder, its XDG name: "DESKTOP", "DOCUMENTS" …

    friend bool operator==(const Place &, const Place &) = default;
};

// The user folders of a user-dirs.dirs as xdg-user-dirs writes it (XDG_DESKTOP_DIR=
// "$HOME/Desktop"), in the order of the file. A folder set to $HOME itself is left out,
// as that is how a user turns one off.
QList<Place> parseUserDirs(QByteArrayView text, const FilePath &home);

// The local folders of GTK's bookmarks file: one "URI[ label]" a line.
QList<Place> parseGtkBookmarks(QByteArrayView text);

// The local folders of KDE's user-places.xbel that are not hidden, with their titles.
QList<Place> parseKdePlaces(QByteArrayView xbel);

// The mount points under /media and /run/media of a mount table as /proc/self/mounts
// gives it, with its escapes (\040 for a space …) turned back into bytes.
QList<FilePath> parseRemovableMounts(QByteArrayView table);

// Home, the user folders that exist, the bookmarks of GTK and KDE, the removable volumes
// and the root folder, each folder once. Only the user folders are looked at on the
// disk (they are local); a bookmark may lead to a folder that is gone or slow to reach,
// which only a click on it finds out.
QList<Place>
userPlaces(const UserFolders &folders,
           const FilePath &mountTable = FilePath(QByteArrayLiteral("/proc/self/mounts")));
