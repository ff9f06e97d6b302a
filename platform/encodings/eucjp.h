#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// EUC-JP: ASCII, JIS X 0208 as two bytes 0xA1..0xFE, half-width katakana behind 0x8E and
// JIS X 0212 behind 0x8F. A byte that starts no character of the tables (an empty code,
// a stray byte, a character cut short) decodes to U+DC00 + byte on its own, and the next
// byte starts afresh; encodeEucJp writes such a character back as that byte.
QString decodeEucJp(QByteArrayView bytes);

// Encodes `text`. A character without an EUC-JP code is written as '?' and appended to
// `unencodable` (each distinct character once, in order).
QByteArray encodeEucJp(QStringView text, QString *unencodable = nullptr);
