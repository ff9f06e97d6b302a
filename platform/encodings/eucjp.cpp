/*
 * Converts between EUC-JP bytes and UTF-16 text. For decoding, decodeBytes is given a step that
 * takes the sequence length from the first byte, checks the following bytes and looks the code up,
 * or else keeps one byte. Encoding goes through the text unit by unit into a buffer sized for the
 * worst case. In both directions a JIS row or cell is its byte less 0xA0.
 */
#include "eucjp.h"

#include "platform/encodings/bytedecoding.h"
#include "platform/encodings/jis.h"
#include "platform/encodings/keptbytes.h"

namespace {

constexpr unsigned singleShift2 = 0x8E; // half-width katakana follows
constexpr unsigned singleShift3 = 0x8F; // a JIS X 0212 code follows

bool isCodeByte(unsigned b)
{
    // These 94 values are the rows and cells 1 to 94 once 0xA0 is taken off.
    return b >= 0xA1 && b <= 0xFE;
}

bool isKatakanaByte(unsigned b)
{
    return b >= 0xA1 && b <= 0xDF;
}

// The length of the sequence that the byte `b` starts (1 for ASCII), 0 when none does.
int sequenceLength(unsigned b)
{
    if (b < 0x80)
        return 1;
    if (b == singleShift2 || isCodeByte(b))
        return 2;
    if (b == singleShift3)
        return 3;
    // Left over are 0x80..0x8D, 0x90..0xA0 and 0xFF.
    return 0;
}

// Whether the bytes after the first of a `length`-byte sequence at p have their shape.
bool hasShape(const unsigned char *p, int length)
{
    // Reads up to p[length - 1], so the caller must first make sure that the sequence fits.
    for (int k = 1; k < length; ++k) {
        if (!(p[0] == singleShift2 ? isKatakanaByte(p[k]) : isCodeByte(p[k])))
            return false;
    }
    return true;
}

} // namespace

QString decodeEucJp(QByteArrayView bytes)
{
    return decodeBytes(
        bytes, [](const unsigned char *at, const unsigned char *end, char16_t *&out) {
            const unsigned b = at[0];
            const int length = sequenceLength(b);
            // Stays 0 when the sequence is cut short, has the wrong shape or is an empty code.
            char16_t ch = 0;
            if (length > 0 && at + length <= end && hasShape(at, length)) {
                // For example, 8E B1 gives 0xFF61 + 0x10 = U+FF71, and A4 A2 is row 4, cell 2 of
                // JIS X 0208.
                if (b == singleShift2)
                    ch = char16_t(0xFF61 + (at[1] - 0xA1));
                else if (b == singleShift3)
                    ch = Jis::toUnicode(Jis::Plane::X0212, at[1] - 0xA0, at[2] - 0xA0);
                else
                    ch = Jis::toUnicode(Jis::Plane::X0208, b - 0xA0, at[1] - 0xA0);
            }
            if (ch != 0) {
                *out++ = ch;
                return at + length;
            }
            *out++ = keptByte(b);
            return at + 1;
        });
}

QByteArray encodeEucJp(QStringView text, QString *unencodable)
{
    const auto *p = reinterpret_cast<const char16_t *>(text.data());
    const qsizetype n = text.size();
    // One UTF-16 unit becomes at most three bytes (0x8F, row, cell), so the writes below need no
    // bounds check.
    QByteArray bytes(n * 3, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(bytes.data());
    auto *const begin = out;
    UnencodableList lost(unencodable);

    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ch = p[i];
        if (ch < 0x80) {
            *out++ = ch;
        } else if (ch >= 0xFF61 && ch <= 0xFF9F) {
            *out++ = singleShift2;
            *out++ = 0xA1 + (ch - 0xFF61);
        } else if (isHighSurrogate(ch) && i + 1 < n && isLowSurrogate(p[i + 1])) {
            lost.add(QChar::surrogateToUcs4(ch, p[i + 1]));
            *out++ = '?';
            // Skips the low surrogate, which could otherwise pass for a kept byte on the next
            // round, as the DC80 of U+1F480 might.
            ++i;
        } else if (isKeptByte(ch)) {
            *out++ = ch - keptByteBase;
        } else if (const Jis::Code code = Jis::fromUnicode(ch)) {
            if (code.plane == Jis::Plane::X0212)
                *out++ = singleShift3;
            *out++ = 0xA0 + code.row;
            *out++ = 0xA0 + code.cell;
        } else {
            lost.add(ch);
            *out++ = '?';
        }
    }
    // Cuts off the part of the buffer that was never written.
    bytes.truncate(out - begin);
    return bytes;
}
