#pragma once

#include <array>
#include <cstdint>

// The encoding detector's text model as lookup tables, generated at build time
// (textmodeltablegen.cpp) from the model that textmodelgen.py learnt from the text of
// Debian packages (textmodel.txt). Every cost is in quarter bits: -4 log2 of a probability.
struct TextModelTables
{
    // The classes of characters, in the order of the model file.
    enum Class : uint8_t {
        line,
        space,
        digit,
        letter,
        punctuation,
        hiragana,
        hiraganaMark,
        katakana,
        katakanaMark,
        kanji,     // the frequent ones
        rareKanji, // the other kanji of JIS X 0208
        japanesePunctuation,
        fullWidthAlphanumeric,
        halfWidthKatakana,
        halfWidthSmall,
        halfWidthMark, // the long vowel and sound marks
        halfWidthPunctuation,
        latin,
        latin1Symbol,
        greekCyrillic,
        otherScript,
        hangul,
        cjkOther,
        symbol,
        control,
        keptByte,
        highSurrogate,
        other,
        classCount
    };
    // The half-width forms U+FF61..U+FF9F, whose pairs have costs of their own.
    static constexpr char16_t halfWidthFirst = 0xFF61;
    static constexpr unsigned halfWidthCount = 63;

    // Rows of classes after each class, and a last row for the first character of a text.
    using Transitions = std::array<std::array<uint8_t, classCount>, classCount + 1>;

    std::array<uint8_t, 0x10000> characterClass;
    // The cost of a character within its class.
    std::array<uint8_t, 0x10000> characterCost;
    // The cost of each class after another in Japanese text as Windows writes it (with
    // half-width katakana), in Japanese text, and in text of any language.
    Transitions windowsJapanese;
    Transitions japanese;
    Transitions anyScript;
    // The cost of a half-width form after another, in place of its class and own costs.
    std::array<std::array<uint8_t, halfWidthCount>, halfWidthCount> halfWidthPairs;
};

extern const TextModelTables textModelTables;
