#pragma once

#include "platform/files/fileerror.h"

#include <QString>

// A failed file operation in the user's words: `message`, the path that failed and the
// reason, a line each. The reason names the failed step in Japanese and quotes the C
// library's text for the error code, which follows the user's locale (LC_MESSAGES).
QString fileErrorText(const QString &message, const FileError &error);
