#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

enum class ByteOrder { LittleEndian, BigEndian };

// UTF-16 without its mark. Every 16-bit unit is taken as it is, an unpaired low surrogate
// included, except that the bytes of an unpaired high surrogate or of an unpaired
// U+DC00..U+DCFF (which would read as kept bytes), and an odd last byte, are kept as bytes
// (U+DC00 + byte). encodeUtf16 reverses this exactly.
QString decodeUtf16(QByteArrayView bytes, ByteOrder order);

// Every text has a UTF-16 form; kept bytes are written as the bytes they keep.
QByteArray encodeUtf16(QStringView text, ByteOrder order);
