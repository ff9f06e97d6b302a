#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at `path` with `bytes` through a temporary file in the same folder
// and a rename, so the file is always either its old bytes or the new ones. A symbolic
// link stays a link and its target is written; the file keeps its permission bits.
// On failure the old file is untouched and `error` (when given) says why.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);
