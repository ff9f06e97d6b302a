#pragma once

#include <QString>

// The line end of Windows text files: what the program writes in every line break of
// its own and in every document that has no line end of its own yet.
inline const QString crLf = QStringLiteral("\r\n");
