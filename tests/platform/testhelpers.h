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
// Lets other users into the folder, to read it but not to write it.
void openToOthers(const QString &folder);
// Gives the file or folder to the unprivileged user that tests about permissions run
// as (AsOtherUser), when they run as root.
void giveToOtherUser(const QString &path);
