#pragma once

#include <QString>

// The document window's own texts, beside the menu captions of menutree.cpp.
namespace Texts {
using namespace Qt::StringLiterals;

inline const QString programName = u"tessera"_s;
inline const QString untitled = u"no title"_s;

inline const QString readFailedTitle = u"エラー"_s;
// Followed by the path and the reason, a line each.
inline const QString readFailed = u"ファイルを読み込めませんでした。"_s;
inline const QString notRegularFile = u"通常のファイルではありません。"_s;
} // namespace Texts
