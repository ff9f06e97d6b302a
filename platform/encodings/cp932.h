#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Code page 932 with Microsoft's mapping. Decoding is reversible: a byte that forms no
// character decodes to U+DC00 + byte and encodes back to that byte, so no byte is lost.
// The only bytes that change on a round trip are CP932's duplicate codes, which come
// back as the code Windows writes for the character (right behind a kept byte, as a
// duplicate that does not join it into another character).
QString decodeCp932(QByteArrayView bytes);

// Encodes `text`. A character without a CP932 code is written as '?' and, when
// `unencodable` is given, appended to it (each distinct character once, in order).
QByteArray encodeCp932(QStringView text, QString *unencodable = nullptr);

// Whether the last byte of `bytes` is a lead byte without its second byte, for a reader
// that pairs every lead byte with the byte after it, as Windows does: such a byte takes
// whatever follows it (a line end, a quote) into a character.
bool endsInLoneLeadByte(QByteArrayView bytes);
