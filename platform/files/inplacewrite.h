#pragma once

#include "platform/files/fileattributes.h"
#include "platform/files/fileerror.h"

#include <QByteArrayView>
#include <QString>

// $XDG_STATE_HOME/tessera/copies (by default ~/.local/state/tessera/copies): where an
// in-place write keeps the old bytes of a file while it writes.
QString savedCopiesFolder();

// Overwrites the existing regular file `target` with `bytes`, for a file that must keep
// its place on the disk (other hard links share it, or its folder takes no new file).
// Such a write cannot be all-or-nothing, so the old bytes are kept first: in memory and
// as a synced copy in `copyFolder` (created 0700 when missing). Room for the whole text
// is checked first where the file system copies on write, and room for the growth is
// reserved elsewhere, so that a full disk mostly stops the write before it starts. On
// any failure the old bytes are written back; should even that fail, the error names
// the copy, which is then left in place. Once the new bytes are synced the copy goes.
// The file is given `attribute`, when there is one, once it holds the new bytes.
FileError writeInPlace(const FilePath &target, QByteArrayView bytes,
                       const ExtendedAttribute *attribute = nullptr,
                       const QString &copyFolder = savedCopiesFolder());
