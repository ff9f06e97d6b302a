#pragma once

#include "platform/files/filepath.h"

// The user's home and the folders of the XDG base directory rules, as bytes. A relative
// $XDG_… value is ignored, as the rules say, and the default under home taken instead.
struct UserFolders
{
    FilePath home;
    FilePath configHome; // $XDG_CONFIG_HOME, by default ~/.config
    FilePath dataHome;   // $XDG_DATA_HOME, by default ~/.local/share
    FilePath stateHome;  // $XDG_STATE_HOME, by default ~/.local/state

    static UserFolders fromEnvironment();
};

// The whole file at `path` when it is a plain file of at most `limit` bytes; nothing
// otherwise (missing, unreadable, too large). For the small lists other programs keep.
std::optional<QByteArray> readSmallFile(const FilePath &path, qint64 limit);

// Creates `folder` and the folders above it that are missing, private to the user (0700),
// as the XDG rules ask of the folders they name.
void createPrivateFolders(const FilePath &folder);

// Creates an empty file at `path`, readable by the user alone, unless one is there: the
// lists of what a user did that are written over it keep its permissions. False when
// there is none and none can be made.
bool createPrivateFile(const FilePath &path);
