#pragma once

#include "platform/files/filepath.h"

// What failed when a file was read or written, for the caller to phrase: the step, the
// system's error code and the path it failed on (the file, or the link or folder on the
// way to it).
enum class FileOperation {
    None,
    FollowLink, // reading a symbolic link on the way to the file
    Inspect,    // finding out what the path is
    Open,       // opening the file for reading or writing
    Read,
    Create, // creating the new file beside the file, or the file itself
    Write,
    KeepAttributes, // giving the new file the old one's owner, permissions, attributes
    Sync,           // making the written bytes last on the disk
    Replace,        // renaming the new file over the old one
    SyncFolder,     // making the rename last on the disk
    Restore,        // writing the old bytes back after a failed write in place
};

struct FileError
{
    // The code of a path that is neither a regular file nor a folder (a device, a pipe).
    static constexpr int notRegularFile = -1;

    FileOperation operation = FileOperation::None;
    int code = 0; // errno, or notRegularFile
    FilePath path;
    FilePath keptCopy = {}; // where the old bytes are, when they could not be put back

    bool failed() const { return operation != FileOperation::None; }
};
