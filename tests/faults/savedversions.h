#pragma once

#include <QByteArray>

// The bytes of each version of the document that the kill test saves: a different
// length and different lines for every version, so that a file that is neither of two
// versions, or a mix of them, is told from both.
inline QByteArray savedVersion(int version)
{
    const QByteArray line = "version " + QByteArray::number(version) + " of the document\r\n";
    return line.repeated(2000 + (version % 7) * 900);
}
