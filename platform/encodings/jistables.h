#pragma once

#include <array>
#include <cstdint>

// JIS X 0208 and JIS X 0212 in both directions, generated at build time from glibc's
// "EUC-JP" converter, with "EUC-JP-MS" filling only the codes that it leaves empty with
// characters that it has no code for (jistablegen.cpp): each code maps to one character
// and back.
struct JisTables
{
    static constexpr unsigned cells = 94;

    // The character of each code, indexed by plane (0: JIS X 0208, 1: JIS X 0212) and
    // (row - 1) * 94 + (cell - 1); 0 where the code is empty.
    std::array<std::array<char16_t, cells * cells>, 2> characters;
    // For each character: 0x8000 for JIS X 0212, row << 8 | cell; 0 when it has no code.
    std::array<uint16_t, 0x10000> codes;
};

extern const JisTables jisTables;
