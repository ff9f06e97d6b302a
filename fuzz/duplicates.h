#pragma once

#include <QByteArrayView>
#include <QHash>

// CP932's duplicate codes as measured on Windows (the one table of them, kept with the
// platform tests): each code that comes back as another, mapped to the code written.
using DuplicateCodes = QHash<quint16, quint16>;

// Loads the table; stops the fuzzer when it cannot be read.
const DuplicateCodes &duplicateCodes();

// Whether `written` is `original` with some duplicate codes replaced by the codes that
// Windows writes for them (or by another duplicate of the same character), and nothing
// else changed.
bool sameButDuplicates(QByteArrayView original, QByteArrayView written);
