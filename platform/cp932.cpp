#include "cp932.h"

#include <QSet>

#include <QMultiHash>

#include <array>
#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <utility>
#include <vector>

namespace {

constexpr char16_t escapeBase = 0xDC00;

bool isLeadByte(unsigned b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Bytes that the Windows conversion maps on its own, outside the table iconv knows:
// they decode to these characters and encode back to the same single bytes.
constexpr std::array<std::pair<unsigned char, char16_t>, 5> windowsSingleBytes{{
    {0x80, 0x0080},
    {0xA0, 0xF8F0},
    {0xFD, 0xF8F1},
    {0xFE, 0xF8F2},
    {0xFF, 0xF8F3},
}};

// Both directions of the code page as lookup tables, filled from glibc's "CP932"
// converter the first time a conversion runs. Decoding and encoding then cost a table
// look-up per character instead of a converter call.
struct Cp932Tables
{
    // Characters of the bytes 0x80..0xFF on their own; 0 for lead bytes.
    std::array<char16_t, 128> single{};
    // Characters of double-byte codes, indexed by (lead - 0x80) * 256 + trail; 0 where the
    // pair forms no character.
    std::array<char16_t, 128 * 256> pair{};
    // The code written for each character from U+0080 up: a single byte below 0x100,
    // lead * 256 + trail otherwise; 0 when the character has no code.
    std::array<uint16_t, 0x10000> code{};
    // The other codes of the characters that have more than one (the duplicates).
    QMultiHash<char16_t, uint16_t> otherCodes;

    Cp932Tables();

    char16_t decodePair(unsigned lead, unsigned trail) const
    {
        return pair[(lead - 0x80) * 256 + trail];
    }

    // The code to write for `ch` right behind the kept byte `lead`: its own code, unless
    // that would form a pair with the byte, in which case a duplicate of it that does
    // not (the one the text was read from does not).
    uint16_t codeAfter(unsigned lead, char16_t ch) const
    {
        const uint16_t own = code[ch];
        if (own <= 0xFF || decodePair(lead, own >> 8) == 0)
            return own;
        const auto [first, last] = otherCodes.equal_range(ch);
        for (auto it = first; it != last; ++it) {
            if (decodePair(lead, *it >> 8) == 0)
                return *it;
        }
        return own;
    }

private:
    void fillDecoding(iconv_t toUtf16);
    void fillEncoding(iconv_t fromUtf16);
};

Cp932Tables::Cp932Tables()
{
    iconv_t toUtf16 = iconv_open("UTF-16LE", "CP932");
    iconv_t fromUtf16 = iconv_open("CP932", "UTF-16LE");
    if (toUtf16 != iconv_t(-1) && fromUtf16 != iconv_t(-1)) {
        fillDecoding(toUtf16);
        fillEncoding(fromUtf16);
    }
    if (toUtf16 != iconv_t(-1))
        iconv_close(toUtf16);
    if (fromUtf16 != iconv_t(-1))
        iconv_close(fromUtf16);

    for (const auto &[byte, ch] : windowsSingleBytes) {
        single[byte - 0x80] = ch;
        code[ch] = byte;
    }
}

// Converts `count` units of `in` (each `unitBytes` long) with as few converter runs as
// possible. Each run reports `done(first, units, out, outBytes)` for the units it
// converted; a unit that iconv refuses is reported alone with outBytes 0, and the next
// run starts behind it.
template <typename Done>
void convertUnits(iconv_t cd, const char *in, size_t count, size_t unitBytes, size_t outPerUnit,
                  Done done)
{
    std::vector<char> out(count * outPerUnit);
    size_t index = 0;
    while (index < count) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char *inPtr = const_cast<char *>(in + index * unitBytes);
        size_t inLeft = (count - index) * unitBytes;
        char *outPtr = out.data();
        size_t outLeft = out.size();
        const size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        const size_t converted = (count - index) - inLeft / unitBytes;
        done(index, converted, out.data(), size_t(outPtr - out.data()));
        index += converted;
        if (result == size_t(-1)) {
            if (errno != EILSEQ && errno != EINVAL)
                return;
            done(index, 1, nullptr, 0);
            ++index;
        }
    }
}

void Cp932Tables::fillDecoding(iconv_t toUtf16)
{
    // Every byte 0xA1..0xDF stands alone (half-width katakana).
    std::vector<unsigned char> bytes;
    for (unsigned b = 0xA1; b <= 0xDF; ++b)
        bytes.push_back(b);
    convertUnits(toUtf16, reinterpret_cast<const char *>(bytes.data()), bytes.size(), 1, 2,
                 [&](size_t first, size_t count, const char *out, size_t outBytes) {
                     if (outBytes != count * 2)
                         return;
                     for (size_t i = 0; i < count; ++i) {
                         const char16_t ch =
                             char16_t(uint8_t(out[2 * i]) | uint8_t(out[2 * i + 1]) << 8);
                         single[bytes[first + i] - 0x80] = ch;
                     }
                 });

    // Every lead byte with every possible trail byte, one row per converter run.
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!isLeadByte(lead))
            continue;
        std::vector<unsigned char> row;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            row.push_back(lead);
            row.push_back(trail);
        }
        convertUnits(toUtf16, reinterpret_cast<const char *>(row.data()), row.size() / 2, 2, 2,
                     [&](size_t first, size_t count, const char *out, size_t outBytes) {
                         // A pair yields one UTF-16 unit; anything else is not trusted.
                         if (outBytes != count * 2)
                             return;
                         for (size_t i = 0; i < count; ++i) {
                             const char16_t ch =
                                 char16_t(uint8_t(out[2 * i]) | uint8_t(out[2 * i + 1]) << 8);
                             const unsigned trail = 0x40 + unsigned(first + i);
                             if (ch >= 0x80 && !(ch >= 0xD800 && ch <= 0xDFFF))
                                 pair[(lead - 0x80) * 256 + trail] = ch;
                         }
                     });
    }
}

void Cp932Tables::fillEncoding(iconv_t fromUtf16)
{
    // Each character that some code decodes to gets a code. Several codes decode to the
    // same character (NEC and IBM duplicates); iconv's encoder picks the one Windows
    // writes. Asking the encoder only about characters the table decodes keeps out the
    // look-alikes it would also accept (U+00A5 as 0x5C, U+2014 as 0x815C and so on).
    std::vector<char16_t> chars;
    for (unsigned b = 0xA1; b <= 0xDF; ++b) {
        const char16_t ch = single[b - 0x80];
        if (ch >= 0x80 && code[ch] == 0) {
            code[ch] = uint16_t(b);
            chars.push_back(ch);
        }
    }
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!isLeadByte(lead))
            continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            const char16_t ch = decodePair(lead, trail);
            if (ch != 0 && code[ch] == 0) {
                code[ch] = uint16_t(lead << 8 | trail); // the first code, until iconv says
                chars.push_back(ch);
            }
        }
    }

    std::vector<char> in(chars.size() * 2);
    for (size_t i = 0; i < chars.size(); ++i) {
        in[2 * i] = char(chars[i] & 0xFF);
        in[2 * i + 1] = char(chars[i] >> 8);
    }
    convertUnits(fromUtf16, in.data(), chars.size(), 2, 2,
                 [&](size_t first, size_t count, const char *out, size_t outBytes) {
                     size_t pos = 0;
                     for (size_t i = 0; i < count; ++i) {
                         if (pos >= outBytes)
                             return;
                         const unsigned b0 = uint8_t(out[pos]);
                         const char16_t ch = chars[first + i];
                         if (isLeadByte(b0)) {
                             if (pos + 1 >= outBytes)
                                 return;
                             const unsigned b1 = uint8_t(out[pos + 1]);
                             // Take iconv's choice only when it decodes back to the character.
                             if (decodePair(b0, b1) == ch)
                                 code[ch] = uint16_t(b0 << 8 | b1);
                             pos += 2;
                         } else {
                             if (b0 >= 0x80 && single[b0 - 0x80] == ch)
                                 code[ch] = uint16_t(b0);
                             pos += 1;
                         }
                     }
                 });

    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!isLeadByte(lead))
            continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            const char16_t ch = decodePair(lead, trail);
            if (ch != 0 && code[ch] != uint16_t(lead << 8 | trail))
                otherCodes.insert(ch, uint16_t(lead << 8 | trail));
        }
    }
}

const Cp932Tables &tables()
{
    static const Cp932Tables instance;
    return instance;
}

bool isHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

QString decodeCp932(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    QString text(n, Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(text.data());
    char16_t *const begin = out;

    qsizetype i = 0;
    // ASCII is by far the most common case and needs no table at all.
    while (i < n && p[i] < 0x80)
        *out++ = p[i++];
    if (i < n) {
        const Cp932Tables &t = tables();
        while (i < n) {
            const unsigned b = p[i];
            if (b < 0x80) {
                *out++ = char16_t(b);
                ++i;
            } else if (const char16_t ch = t.single[b - 0x80]) {
                *out++ = ch;
                ++i;
            } else if (i + 1 < n && t.decodePair(b, p[i + 1]) != 0) {
                *out++ = t.decodePair(b, p[i + 1]);
                i += 2;
            } else {
                // Only this byte is kept aside; the next one starts afresh, so a CR or a
                // space after a broken lead byte survives.
                *out++ = char16_t(escapeBase + b);
                ++i;
            }
        }
    }
    text.truncate(out - begin);
    return text;
}

QByteArray encodeCp932(QStringView text, QString *unencodable)
{
    const auto *p = reinterpret_cast<const char16_t *>(text.data());
    const qsizetype n = text.size();
    QByteArray bytes(n * 2, Qt::Uninitialized);
    char *out = bytes.data();
    char *const begin = out;
    QSet<char32_t> reported;
    bool reportedSeeded = false;

    auto report = [&](char32_t ch) {
        if (!unencodable)
            return;
        if (!reportedSeeded) {
            for (char32_t c : unencodable->toUcs4())
                reported.insert(c);
            reportedSeeded = true;
        }
        if (reported.contains(ch))
            return;
        reported.insert(ch);
        // Not QString::fromUcs4, which would take U+FEFF for a byte order mark and drop it.
        if (QChar::requiresSurrogates(ch)) {
            unencodable->append(QChar::highSurrogate(ch));
            unencodable->append(QChar::lowSurrogate(ch));
        } else {
            unencodable->append(QChar(ch));
        }
    };

    qsizetype i = 0;
    while (i < n && p[i] < 0x80)
        *out++ = char(p[i++]);
    if (i < n) {
        const Cp932Tables &t = tables();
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
            if (const uint16_t c = lead ? t.codeAfter(lead, ch) : t.code[ch]) {
                if (c > 0xFF)
                    *out++ = char(c >> 8);
                *out++ = char(c & 0xFF);
                ++i;
                continue;
            }
            if (isHighSurrogate(ch) && i + 1 < n && isLowSurrogate(p[i + 1])) {
                // A character beyond the 16-bit range: one '?' for the whole character.
                report(QChar::surrogateToUcs4(ch, p[i + 1]));
                *out++ = '?';
                i += 2;
                continue;
            }
            if (ch >= escapeBase + 0x80 && ch <= escapeBase + 0xFF) {
                *out++ = char(ch - escapeBase);
                if (isLeadByte(ch - escapeBase))
                    keptLead = ch - escapeBase;
                ++i;
                continue;
            }
            report(ch);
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
