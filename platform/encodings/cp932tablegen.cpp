// Writes the code page 932 tables (cp932tables.h) as C++ source to standard output, from
// glibc's "CP932" converter, which has Microsoft's mapping. Run by the build.

#include "platform/encodings/cp932tables.h"
#include "platform/encodings/tableprint.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iconv.h>
#include <memory>
#include <utility>
#include <vector>

namespace {

bool isLeadByte(unsigned b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Bytes that the Windows conversion maps on its own, outside the table iconv knows:
// they decode to these characters and encode back to the same single bytes.
constexpr std::pair<unsigned char, char16_t> windowsSingleBytes[] = {
    {0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3},
};

struct Builder
{
    Cp932Tables tables{};
    std::vector<Cp932OtherCode> otherCodes;

    char16_t decodePair(unsigned lead, unsigned trail) const
    {
        return tables.pair[(lead - 0x80) * 256 + trail];
    }

    void fillDecoding(iconv_t toUtf16);
    void fillEncoding(iconv_t fromUtf16);
    void addWindowsSingleBytes();
};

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

char16_t unitAt(const char *out, size_t i)
{
    return char16_t(uint8_t(out[2 * i]) | uint8_t(out[2 * i + 1]) << 8);
}

void Builder::fillDecoding(iconv_t toUtf16)
{
    // Every byte 0xA1..0xDF stands alone (half-width katakana).
    std::vector<unsigned char> bytes;
    for (unsigned b = 0xA1; b <= 0xDF; ++b)
        bytes.push_back(b);
    convertUnits(toUtf16, reinterpret_cast<const char *>(bytes.data()), bytes.size(), 1, 2,
                 [&](size_t first, size_t count, const char *out, size_t outBytes) {
                     if (outBytes != count * 2)
                         return;
                     for (size_t i = 0; i < count; ++i)
                         tables.single[bytes[first + i] - 0x80] = unitAt(out, i);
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
                             const char16_t ch = unitAt(out, i);
                             const unsigned trail = 0x40 + unsigned(first + i);
                             if (ch >= 0x80 && !(ch >= 0xD800 && ch <= 0xDFFF))
                                 tables.pair[(lead - 0x80) * 256 + trail] = ch;
                         }
                     });
    }
}

void Builder::fillEncoding(iconv_t fromUtf16)
{
    // Each character that some code decodes to gets a code. Several codes decode to the
    // same character (NEC and IBM duplicates); iconv's encoder picks the one Windows
    // writes. Asking the encoder only about characters the table decodes keeps out the
    // look-alikes it would also accept (U+00A5 as 0x5C, U+2014 as 0x815C and so on).
    auto &code = tables.code;
    std::vector<char16_t> chars;
    for (unsigned b = 0xA1; b <= 0xDF; ++b) {
        const char16_t ch = tables.single[b - 0x80];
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
                             if (b0 >= 0x80 && tables.single[b0 - 0x80] == ch)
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
                otherCodes.push_back({ch, uint16_t(lead << 8 | trail)});
        }
    }
    std::sort(otherCodes.begin(), otherCodes.end(), [](Cp932OtherCode a, Cp932OtherCode b) {
        return a.character != b.character ? a.character < b.character : a.code > b.code;
    });
}

void Builder::addWindowsSingleBytes()
{
    for (const auto &[byte, ch] : windowsSingleBytes) {
        tables.single[byte - 0x80] = ch;
        tables.code[ch] = byte;
    }
}

} // namespace

int main()
{
    iconv_t toUtf16 = iconv_open("UTF-16LE", "CP932");
    iconv_t fromUtf16 = iconv_open("CP932", "UTF-16LE");
    if (toUtf16 == iconv_t(-1) || fromUtf16 == iconv_t(-1)) {
        std::fprintf(stderr, "cp932tablegen: this system's iconv has no CP932 converter\n");
        return 1;
    }
    auto builder = std::make_unique<Builder>();
    builder->fillDecoding(toUtf16);
    builder->fillEncoding(fromUtf16);
    builder->addWindowsSingleBytes();
    iconv_close(toUtf16);
    iconv_close(fromUtf16);

    std::printf("// Generated by cp932tablegen from this system's CP932 converter.\n\n"
                "#include \"platform/encodings/cp932tables.h\"\n\n"
                "const Cp932Tables cp932Tables = {\n");
    printArray(builder->tables.single);
    printArray(builder->tables.pair);
    printArray(builder->tables.code);
    std::printf("};\n\nnamespace {\nconst Cp932OtherCode otherCodes[] = {\n");
    for (const Cp932OtherCode &other : builder->otherCodes)
        std::printf("    {%#x, %#x},\n", unsigned(other.character), unsigned(other.code));
    std::printf("};\n} // namespace\n\n"
                "const std::span<const Cp932OtherCode> cp932OtherCodes = otherCodes;\n");
    return std::ferror(stdout) ? 1 : 0;
}
