#pragma once

#include <cstdint>

// The two-byte character sets of JIS as EUC-JP and ISO-2022-JP carry them: JIS X 0208
// (with the NEC row 13 symbols) and JIS X 0212, in the mapping of glibc's "EUC-JP", and
// where that leaves a code empty, of "EUC-JP-MS". Each code maps to one character and
// back, so text read through these tables is written back byte for byte.
namespace Jis {

enum class Plane : uint8_t { X0208, X0212 };

// Rows and cells run from 1 to 94, as the bytes 0x21..0x7E (ISO-2022-JP) or 0xA1..0xFE
// (EUC-JP) give them.
constexpr bool isRowOrCell(unsigned v)
{
    return v >= 1 && v <= 94;
}

// The character of a code, 0 when the code is empty.
char16_t toUnicode(Plane plane, unsigned row, unsigned cell);

struct Code
{
    Plane plane = Plane::X0208;
    uint8_t row = 0; // 0: the character has no code
    uint8_t cell = 0;
    explicit operator bool() const { return row != 0; }
};

Code fromUnicode(char16_t ch);

} // namespace Jis
