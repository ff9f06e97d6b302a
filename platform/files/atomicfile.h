#pragma once

#include "platform/files/fileattributes.h"
#include "platform/files/fileerror.h"

#include <QByteArrayView>

// Replaces the file at `path` with `bytes` through a new file in the same folder and a
// rename, so the file is always either its old bytes or the new ones. The new file is
// synced to the disk before the rename and the folder after it. A symbolic link stays a
// link and its target is written; the file keeps its permission bits, its extended
// attributes and ACL (and its owner, where the writer may give it). The new file is the
// writer's alone until it is complete, and a killed save leaves nothing behind (see
// TemporaryFile).
//
// Two files are written in place instead (see writeInPlace), from the bytes encoded
// beforehand: one with other hard links, which a rename would part from them, and one in
// a folder where no new file can be created.
//
// `attribute`, when given, is set on the new file after the old file's attributes are
// copied, so its value wins; where the file system keeps none, the file is written without.
//
// Returns what failed, if anything. The old file is then untouched, except when only the
// steps after the rename failed (closing the new file, syncing the folder), and when a
// write in place could not put the old bytes back (the error names their copy).
FileError writeFileAtomically(const FilePath &path, QByteArrayView bytes,
                              const ExtendedAttribute *attribute = nullptr);
