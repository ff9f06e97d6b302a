#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// ISO-2022-JP: seven-bit text that switches between character sets with escape sequences:
// ASCII (ESC ( B), JIS X 0201 Roman (ESC ( J) and katakana (ESC ( I), JIS X 0208
// (ESC $ B, and the 1978 edition ESC $ @) and JIS X 0212 (ESC $ ( D).
//
// The encoder switches only where a character needs another set: back to ASCII (or to
// Roman, when the text last used that) before a control character or a space after
// katakana or kanji, and at the end of the text, as glibc's converter does. The decoder keeps as
// bytes (U+DC00 + byte) every escape sequence that this encoder would not write in its place, and
// every byte that forms no character, so any file comes back byte for byte.
QString decodeIso2022Jp(QByteArrayView bytes);

// Encodes `text`. A character that no set holds is written as '?' and appended to
// `unencodable` (each distinct character once, in order).
QByteArray encodeIso2022Jp(QStringView text, QString *unencodable = nullptr);

// Whether `bytes` switch to any set but ASCII.
bool hasIso2022JpDesignation(QByteArrayView bytes);
