#include "cp932.h"

#include "platform/encodings/bytedecoding.h"
#include "platform/encodings/cp932tables.h"
#include "platform/encodings/keptbytes.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

bool isLeadByte(unsigned b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

char16_t decodePair(unsigned lead, unsigned trail)
{
    return cp932Tables.pair[(lead - 0x80) * 256 + trail];
}

// The code to write for `ch` right behind the kept byte `lead`: its own code, unless that
// would form a pair with the byte, in which case a duplicate of it that does not (the one
// the text was read from does not).
uint16_t codeAfter(unsigned lead, char16_t ch)
{
    const uint16_t own = cp932Tables.code[ch];
    if (own <= 0xFF || decodePair(lead, own >> 8) == 0)
        return own;
    const auto [first, last] = std::equal_range(
        cp932OtherCodes.begin(), cp932OtherCodes.end(), Cp932OtherCode{ch, 0},
        [](Cp932OtherCode a, Cp932OtherCode b) { return a.character < b.character; });
    for (auto it = first; it != last; ++it) {
        if (decodePair(lead, it->code >> 8) == 0)
            return it->code;
    }
    return own;
}

} // namespace

QString decodeCp932(QByteArrayView bytes)
{
    return decodeBytes(bytes,
                       [](const unsigned char *at, const unsigned char *end, char16_t *&out) {
                           const unsigned b = at[0];
                           if (const char16_t ch = cp932Tables.single[b - 0x80]) {
                               *out++ = ch;
                               return at + 1;
                           }
                           if (at + 1 < end) {
                               if (const char16_t ch = decodePair(b, at[1])) {
                                   *out++ = ch;
                                   return at + 2;
                               }
                           }
                           // Only this byte is kept aside; the next one starts afresh, so a CR or a
                           // space after a broken lead byte survives.
                           *out++ = keptByte(b);
                           return at + 1;
                       });
}

QByteArray encodeCp932(QStringView text, QString *unencodable)
{
    const auto *p = reinterpret_cast<const char16_t *>(text.data());
    const qsizetype n = text.size();
    QByteArray bytes(n * 2, Qt::Uninitialized);
    char *out = bytes.data();
    char *const begin = out;
    UnencodableList lost(unencodable);

    qsizetype i = 0;
    while (i < n && p[i] < 0x80)
        *out++ = char(p[i++]);
    if (i < n) {
        // A kept byte just written: the reading took it alone because the byte after it
        // completed no pair, so a duplicate code written in its place must not either.
        unsigned keptLead = 0;
        while (i < n) {
            const char16_t ch = p[i];
            const unsigned lead = std::exchange(keptLead, 0);
            if (ch < 0x80) {
                *out++ = char(ch);
                ++i;
                continue;
            }
            if (const uint16_t c = lead ? codeAfter(lead, ch) : cp932Tables.code[ch]) {
                if (c > 0xFF)
                    *out++ = char(c >> 8);
                *out++ = char(c & 0xFF);
                ++i;
                continue;
            }
            if (isHighSurrogate(ch) && i + 1 < n && isLowSurrogate(p[i + 1])) {
                // A character beyond the 16-bit range: one '?' for the whole character.
                lost.add(QChar::surrogateToUcs4(ch, p[i + 1]));
                *out++ = '?';
                i += 2;
                continue;
            }
            if (ch >= keptByteBase + 0x80 && ch <= keptByteBase + 0xFF) {
                *out++ = char(ch - keptByteBase);
                if (isLeadByte(ch - keptByteBase))
                    keptLead = ch - keptByteBase;
                ++i;
                continue;
            }
            lost.add(ch);
            *out++ = '?';
            ++i;
        }
    }
    bytes.truncate(out - begin);
    return bytes;
}

bool endsInLoneLeadByte(QByteArrayView bytes)
{
    qsizetype i = 0;
    while (i < bytes.size())
        i += isLeadByte(uchar(bytes[i])) ? 2 : 1;
    return i > bytes.size();
}
