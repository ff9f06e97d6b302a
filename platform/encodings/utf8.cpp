/*
 * Converts between UTF-8 bytes and text. sequenceLength checks a whole sequence before decodeUtf8
 * takes any bits from it, so what fails the check becomes kept bytes. encodeUtf8 tells the
 * surrogates apart in a fixed order: a pair first, then a kept byte, then a lone surrogate that
 * has no UTF-8 form.
 */
#include "utf8.h"

#include "platform/encodings/bytedecoding.h"
#include "platform/encodings/keptbytes.h"

#include <QSet>

namespace {

// Length of the well-formed sequence starting at p[0] (1 to 4), 0 when p[0] starts
// none, or -k when the first k bytes are a valid beginning that the input cuts off.
int sequenceLength(const unsigned char *p, qsizetype left)
{
    const unsigned b = p[0];
    if (b < 0x80)
        return 1;
    int length;
    // Narrowed below for four lead bytes, whose second byte decides whether the value is allowed:
    // E0 80 80 is refused because 80 is below A0, and F4 90 80 80, which would be U+110000,
    // because 90 is above 8F.
    unsigned low = 0x80, high = 0xBF; // the range allowed for the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        if (b == 0xE0)
            low = 0xA0; // no overlong forms
        else if (b == 0xED)
            high = 0x9F; // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        if (b == 0xF0)
            low = 0x90;
        else if (b == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        // Continuation bytes, C0 and C1 (which could begin nothing but overlong forms), and F5 to
        // FF, which lie beyond the last lead byte.
        return 0;
    }
    for (int k = 1; k < length; ++k) {
        // Reached once the k bytes before the end have passed their checks: E3 81 at the end of
        // the input gives -2, while E3 followed by a byte out of range gives 0.
        if (k >= left)
            return -k;
        const unsigned c = p[k];
        if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF))
            return 0;
    }
    return length;
}

} // namespace

QString decodeUtf8(QByteArrayView bytes)
{
    return decodeBytes(bytes,
                       [](const unsigned char *at, const unsigned char *end, char16_t *&out) {
                           const int length = sequenceLength(at, end - at);
                           // Keeps one byte and resumes at the next, so a character that starts
                           // inside a broken sequence is still found: E3 81 C3 A9 gives U+DCE3,
                           // U+DC81, U+00E9.
                           if (length <= 0) {
                               *out++ = keptByte(at[0]);
                               return at + 1;
                           }
                           char32_t cp = at[0] & (0x7F >> length);
                           // Each continuation byte adds six bits: E3 81 82 goes from 3 to 0xC1 to
                           // 0x3042.
                           for (int k = 1; k < length; ++k)
                               cp = cp << 6 | (at[k] & 0x3F);
                           if (cp >= 0x10000) {
                               *out++ = QChar::highSurrogate(cp);
                               *out++ = QChar::lowSurrogate(cp);
                           } else {
                               *out++ = char16_t(cp);
                           }
                           return at + length;
                       });
}

QByteArray encodeUtf8(QStringView text, QString *unencodable)
{
    const auto *p = reinterpret_cast<const char16_t *>(text.data());
    const qsizetype n = text.size();
    // Three bytes a unit is the most needed, since a pair spends two units on four bytes.
    QByteArray bytes(n * 3, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(bytes.data());
    auto *const begin = out;
    QSet<char16_t> reported;

    for (qsizetype i = 0; i < n; ++i) {
        const char32_t c = p[i];
        if (c < 0x80) {
            *out++ = c;
        } else if (c < 0x800) {
            *out++ = 0xC0 | c >> 6;
            *out++ = 0x80 | (c & 0x3F);
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 &&
                   p[i + 1] <= 0xDFFF) {
            const char32_t cp = QChar::surrogateToUcs4(char16_t(c), p[i + 1]);
            *out++ = 0xF0 | cp >> 18;
            *out++ = 0x80 | (cp >> 12 & 0x3F);
            *out++ = 0x80 | (cp >> 6 & 0x3F);
            *out++ = 0x80 | (cp & 0x3F);
            // Steps over the low half, which the next pass would otherwise write again as a kept
            // byte or '?'.
            ++i;
        } else if (isKeptByte(char16_t(c))) {
            *out++ = c - keptByteBase;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            *out++ = '?';
            // The set answers for what this call has added, and the search of the list for what
            // the caller had in it before. Without a list the '?' is still written.
            if (unencodable && !reported.contains(char16_t(c)) &&
                !unencodable->contains(QChar(c))) {
                reported.insert(char16_t(c));
                unencodable->append(QChar(c));
            }
        } else {
            *out++ = 0xE0 | c >> 12;
            *out++ = 0x80 | (c >> 6 & 0x3F);
            *out++ = 0x80 | (c & 0x3F);
        }
    }
    bytes.truncate(out - begin);
    return bytes;
}
