#pragma once

#include "platform/files/filepath.h"
#include "platform/files/userfolders.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QList>

#include <optional>

// The freedesktop recently-used list ($XDG_DATA_HOME/recently-used.xbel), shared by the
// programs of the desktop: GTK's and KDE's file dialogs offer what it holds. Its file://
// URIs percent-encode a path's bytes, so names that are not UTF-8 are kept.

// Notes `path` as opened or saved by tessera just now. The File menu calls this after
// each successful open and save; a list that cannot be read or written is left alone.
void noteRecentFile(const FilePath &path);

struct RecentFile
{
    FilePath path;
    QDateTime used; // the latest of its added, modified and visited times
};

// The local files of a recently-used list, the most recently used first, each once.
QList<RecentFile> parseRecentFiles(QByteArrayView xbel);

// The list at `folders.dataHome`, read as parseRecentFiles reads it.
QList<RecentFile> recentFiles(const UserFolders &folders);

// How many entries a list keeps at most: beyond it, the least recently used go.
inline constexpr int recentFilesLimit = 500;

// `xbel` with `path` noted as used by tessera at `now`, as GLib writes an entry: its
// added, modified and visited times, its MIME type and an application entry ("tessera",
// exec "tessera %u") whose count goes up each time. Every other entry, and every other
// program's part of this file's entry, is kept byte for byte. An empty `xbel` starts a
// new list. Nothing when `xbel` is not such a list (it is then not to be written over).
std::optional<QByteArray> notedRecentFile(QByteArrayView xbel, const FilePath &path,
                                          const QString &mimeType, const QDateTime &now,
                                          int limit = recentFilesLimit);

// noteRecentFile with the list at `folders.dataHome` and the time `now`.
bool noteRecentFileIn(const UserFolders &folders, const FilePath &path, const QDateTime &now);
