#include "jis.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <vector>

namespace {

constexpr unsigned cells = 94;

// Both planes in both directions, filled from glibc's converters the first time a
// conversion needs them: a table look-up per character after that.
struct JisTables
{
    std::array<std::array<char16_t, cells * cells>, 2> characters{};
    // For each character: plane bit 0x8000, row << 8 | cell; 0 when it has no code.
    std::array<uint16_t, 0x10000> codes{};

    JisTables()
    {
        // The Unix mapping first; the Windows one only fills codes that it leaves empty
        // with characters it has no code for, so no character gets two codes.
        fillFrom("EUC-JP");
        fillFrom("EUC-JP-MS");
    }

private:
    void fillFrom(const char *encoding);
    void fillRow(iconv_t cd, Jis::Plane plane, unsigned row);
    void add(Jis::Plane plane, unsigned row, unsigned cell, char32_t ch);
};

void JisTables::fillFrom(const char *encoding)
{
    iconv_t cd = iconv_open("UTF-32LE", encoding);
    if (cd == iconv_t(-1))
        return;
    for (unsigned row = 1; row <= cells; ++row) {
        fillRow(cd, Jis::Plane::X0208, row);
        fillRow(cd, Jis::Plane::X0212, row);
    }
    iconv_close(cd);
}

// Converts the 94 codes of a row in as few converter runs as the empty codes allow.
void JisTables::fillRow(iconv_t cd, Jis::Plane plane, unsigned row)
{
    const size_t codeBytes = plane == Jis::Plane::X0212 ? 3 : 2;
    std::vector<char> in;
    for (unsigned cell = 1; cell <= cells; ++cell) {
        if (plane == Jis::Plane::X0212)
            in.push_back(char(0x8F));
        in.push_back(char(0xA0 + row));
        in.push_back(char(0xA0 + cell));
    }
    std::vector<char32_t> out(cells);
    unsigned cell = 1;
    while (cell <= cells) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char *inPtr = in.data() + (cell - 1) * codeBytes;
        size_t inLeft = (cells - cell + 1) * codeBytes;
        char *outPtr = reinterpret_cast<char *>(out.data());
        size_t outLeft = out.size() * sizeof(char32_t);
        const size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        const size_t produced = (out.size() * sizeof(char32_t) - outLeft) / sizeof(char32_t);
        const size_t consumed = (cells - cell + 1) - inLeft / codeBytes;
        // Every code gives one character; anything else is not trusted.
        if (produced == consumed) {
            for (size_t k = 0; k < consumed; ++k)
                add(plane, row, cell + unsigned(k), out[k]);
        }
        cell += unsigned(consumed);
        if (result == size_t(-1)) {
            if (errno != EILSEQ && errno != EINVAL)
                return;
            ++cell; // an empty code
        }
    }
}

void JisTables::add(Jis::Plane plane, unsigned row, unsigned cell, char32_t ch)
{
    const size_t p = plane == Jis::Plane::X0212 ? 1 : 0;
    char16_t &slot = characters[p][(row - 1) * cells + (cell - 1)];
    if (ch < 0x80 || ch > 0xFFFF || (ch >= 0xD800 && ch <= 0xDFFF) || slot != 0 || codes[ch] != 0)
        return;
    slot = char16_t(ch);
    codes[ch] = uint16_t((p ? 0x8000 : 0) | row << 8 | cell);
}

const JisTables &tables()
{
    static const JisTables instance;
    return instance;
}

} // namespace

namespace Jis {

char16_t toUnicode(Plane plane, unsigned row, unsigned cell)
{
    if (!isRowOrCell(row) || !isRowOrCell(cell))
        return 0;
    return tables().characters[plane == Plane::X0212 ? 1 : 0][(row - 1) * cells + (cell - 1)];
}

Code fromUnicode(char16_t ch)
{
    const uint16_t code = tables().codes[ch];
    if (code == 0)
        return {};
    return {code & 0x8000 ? Plane::X0212 : Plane::X0208, uint8_t(code >> 8 & 0x7F),
            uint8_t(code & 0xFF)};
}

} // namespace Jis
