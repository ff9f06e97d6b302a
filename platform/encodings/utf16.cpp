/*
 * Converts between UTF-16 bytes of either order and text, one 16-bit unit at a time through unitAt
 * and putUnit. Both directions look for a surrogate pair before they look for a kept byte, because
 * the low half of a pair may itself lie in U+DC00..U+DCFF.
 */
#include "utf16.h"

#include "platform/encodings/keptbytes.h"

namespace {

char16_t unitAt(const unsigned char *p, ByteOrder order)
{
    return order == ByteOrder::LittleEndian ? char16_t(p[0] | p[1] << 8)
                                            : char16_t(p[0] << 8 | p[1]);
}

void putUnit(unsigned char *&out, char16_t unit, ByteOrder order)
{
    if (order == ByteOrder::LittleEndian) {
        *out++ = unit & 0xFF;
        *out++ = unit >> 8;
    } else {
        *out++ = unit >> 8;
        *out++ = unit & 0xFF;
    }
}

} // namespace

QString decodeUtf16(QByteArrayView bytes, ByteOrder order)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype units = bytes.size() / 2;
    QString text;
    // One character a unit and one for an odd last byte; a unit split into two kept bytes takes
    // two characters, and the text then grows past this.
    text.reserve(units + 2);
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t unit = unitAt(p + 2 * i, order);
        if (isHighSurrogate(unit) && i + 1 < units &&
            isLowSurrogate(unitAt(p + 2 * i + 2, order))) {
            text.append(QChar(unit));
            text.append(QChar(unitAt(p + 2 * ++i, order)));
        } else if (isKeptByte(unit) || isHighSurrogate(unit)) {
            // Its bytes: a unit in the range of kept bytes would read back as them, and an
            // unpaired high surrogate would pair with a kept byte that follows it.
            text.append(QChar(keptByte(p[2 * i])));
            // The two bytes stay in file order whatever `order` is: little-endian 41 DC becomes
            // U+DC41, U+DCDC, which the encoder writes as 41 DC again.
            text.append(QChar(keptByte(p[2 * i + 1])));
        } else {
            text.append(QChar(unit));
        }
    }
    if (bytes.size() % 2)
        text.append(QChar(keptByte(p[bytes.size() - 1])));
    return text;
}

QByteArray encodeUtf16(QStringView text, ByteOrder order)
{
    const auto *p = reinterpret_cast<const char16_t *>(text.data());
    const qsizetype n = text.size();
    // Two bytes a unit is the most that can be written; a kept byte takes one, so the end is cut
    // off below.
    QByteArray bytes(n * 2, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(bytes.data());
    auto *const begin = out;
    for (qsizetype i = 0; i < n; ++i) {
        if (isHighSurrogate(p[i]) && i + 1 < n && isLowSurrogate(p[i + 1])) {
            putUnit(out, p[i], order);
            putUnit(out, p[++i], order);
        } else if (isKeptByte(p[i])) {
            *out++ = p[i] - keptByteBase;
        } else {
            putUnit(out, p[i], order);
        }
    }
    bytes.truncate(out - begin);
    return bytes;
}
