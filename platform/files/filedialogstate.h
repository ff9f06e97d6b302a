#pragma once

#include "platform/files/filepath.h"
#include "platform/files/userfolders.h"

// What the file dialog remembers from one run to the next, in the program's state folder
// ($XDG_STATE_HOME/tessera/filedialog, beside the recovery journals), never in Data.ini.
struct FileDialogState
{
    FilePath folder; // the folder of the file chosen last, byte for byte
    bool hiddenShown = false;
    int sortColumn = 0;
    bool sortDescending = false;

    // What was stored, or the defaults where nothing (or nothing readable) was.
    static FileDialogState load(const UserFolders &folders);
    // Stores the state, creating the folder when missing; false when it cannot.
    bool save(const UserFolders &folders) const;

    friend bool operator==(const FileDialogState &, const FileDialogState &) = default;
};
