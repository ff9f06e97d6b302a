/*
 * Looks characters and codes up in the generated tables, flattening row and cell into an index one
 * way and unpacking a 16-bit code the other.
 */
#include "jis.h"

#include "platform/encodings/jistables.h"

namespace Jis {

char16_t toUnicode(Plane plane, unsigned row, unsigned cell)
{
    if (!isRowOrCell(row) || !isRowOrCell(cell))
        return 0;
    return jisTables
        .characters[plane == Plane::X0212 ? 1 : 0][(row - 1) * JisTables::cells + (cell - 1)];
}

Code fromUnicode(char16_t ch)
{
    // For example 0xB021 unpacks to X0212, row 48 (0x30), cell 33 (0x21).
    const uint16_t code = jisTables.codes[ch];
    if (code == 0)
        return {};
    return {code & 0x8000 ? Plane::X0212 : Plane::X0208, uint8_t(code >> 8 & 0x7F),
            uint8_t(code & 0xFF)};
}

} // namespace Jis
