#pragma once

#include <QByteArray>
#include <QString>

// Small chores shared by the tests.

// The character that keeps the byte `b` of a sequence that does not decode.
QString esc(int b);

QByteArray readBytes(const QString &path);
void writeBytes(const QString &path, const QByteArray &bytes);
// The names in `folder`, hidden ones included.
QStringList entriesOf(const QString &folder);
// Whether permission bits stop this process (they do not for root).
bool permissionsApply();
