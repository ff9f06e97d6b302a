#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at `path` with `bytes` through a temporary file in the same folder
// and a rename, so the file is always either its old bytes or the new ones. A symbolic
// link stays a link and its target is written; the file keeps its permission bits.
// On failure the old file is untouched and `error` (when given) says why.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Whether writeFileAtomically may replace the file at `path` (after its links): true
// when nothing is there yet, false for a folder, a device, or a file that the user may
// not write or that has no write permission at all (read-only even for root).
bool canReplaceFile(const QString &path);
