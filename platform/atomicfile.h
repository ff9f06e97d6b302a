#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at `path` with `bytes` through a temporary file in the same folder
// and a rename, so the file is always either its old bytes or the new ones. The new
// file is synced to the disk before the rename and the folder after it. A symbolic
// link stays a link and its target is written; the file keeps its permission bits (and
// its owner, where the writer may give it). The temporary file is hidden, named after
// the file with a random part and ".tmp", and the writer's alone until it is complete.
// On failure `error` (when given) says why, and the old file is untouched, except when
// only the final sync of the folder failed.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Whether writeFileAtomically may replace the file at `path` (after its links): true
// when nothing is there yet, false for a folder, a device, or a file that the user may
// not write or that has no write permission at all (read-only even for root).
bool canReplaceFile(const QString &path);
