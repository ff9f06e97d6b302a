#pragma once

#include <array>
#include <cstdint>
#include <span>

// Both directions of code page 932 as lookup tables, generated at build time from
// glibc's "CP932" converter (cp932tablegen.cpp), so that no conversion ever waits for
// them to be built.
struct Cp932Tables
{
    // Characters of the bytes 0x80..0xFF on their own; 0 for lead bytes.
    std::array<char16_t, 128> single;
    // Characters of double-byte codes, indexed by (lead - 0x80) * 256 + trail; 0 where the
    // pair forms no character.
    std::array<char16_t, 128 * 256> pair;
    // The code written for each character from U+0080 up: a single byte below 0x100,
    // lead * 256 + trail otherwise; 0 when the character has no code.
    std::array<uint16_t, 0x10000> code;
};

// A code of a character that has several (the duplicates), other than the one written.
struct Cp932OtherCode
{
    char16_t character;
    uint16_t code;
};

extern const Cp932Tables cp932Tables;
// Sorted by character; the codes of one character from the highest down.
extern const std::span<const Cp932OtherCode> cp932OtherCodes;
