#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// UTF-8 that keeps every byte: a byte that does not start a well-formed sequence (an
// overlong form, an encoded surrogate, a stray continuation byte, a sequence cut short)
// decodes to U+DC00 + byte, and encodeUtf8 writes such a character back as that byte.
QString decodeUtf8(QByteArrayView bytes);

// Encodes `text`; a kept byte (U+DC00..U+DCFF) is written as that byte, any other
// unpaired surrogate as '?', appended to `unencodable` (each distinct character once).
QByteArray encodeUtf8(QStringView text, QString *unencodable = nullptr);
