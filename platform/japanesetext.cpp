#include "japanesetext.h"

#include "jis.h"
#include "keptbytes.h"

namespace {

// The cost of each kind of character.
enum Cost : int {
    ordinary = 0,      // ASCII, kana, the punctuation of Japanese sentences
    commonKanji = 1,   // JIS X 0208 level 1
    fullWidth = 1,     // full-width ASCII forms and CJK symbols
    symbol = 2,        // the other symbols, Greek and Cyrillic of JIS X 0208
    halfWidthKana = 2, // half-width katakana
    rareKanji = 3,     // JIS X 0208 level 2
    supplementary = 6, // JIS X 0212, the NEC and IBM extensions, Latin letters with marks
    foreign = 8,       // characters that JIS has no code for
    control = 20,      // control characters, private use, kept bytes
};

bool isKana(char32_t c)
{
    return (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC ||
           c == 0x30FB || c == 0x309B || c == 0x309C || c == 0x309D || c == 0x309E || c == 0x30FD ||
           c == 0x30FE;
}

bool isSentencePunctuation(char32_t c)
{
    return (c >= 0x3000 && c <= 0x3002) || c == 0x3005 || (c >= 0x300C && c <= 0x300F) ||
           c == 0xFF08 || c == 0xFF09 || c == 0xFF0C || c == 0xFF0E || c == 0xFF1A || c == 0xFF1F ||
           c == 0xFF01;
}

bool isHalfWidthKanaLetter(char32_t c)
{
    return c == 0xFF66 || (c >= 0xFF71 && c <= 0xFF9D);
}

bool isHalfWidthKanaMark(char32_t c)
{
    return (c >= 0xFF67 && c <= 0xFF70) || c == 0xFF9E || c == 0xFF9F;
}

int costOf(char32_t c)
{
    if (c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c < 0x7F))
        return ordinary;
    if (c < 0xA0 || (c >= 0xE000 && c <= 0xF8FF) || isKeptByte(char16_t(c)) || c > 0xFFFF ||
        (c >= 0xD800 && c <= 0xDFFF))
        return control;
    if (isKana(c) || isSentencePunctuation(c))
        return ordinary;
    if (c >= 0xFF61 && c <= 0xFF9F)
        return halfWidthKana;
    const Jis::Code code = Jis::fromUnicode(char16_t(c));
    if (!code)
        return foreign;
    if (code.plane == Jis::Plane::X0212 || code.row == 13 || code.row > 84)
        return supplementary;
    if (code.row >= 16 && code.row <= 47)
        return commonKanji;
    if (code.row >= 48)
        return rareKanji;
    if (c >= 0xFF01 && c <= 0xFF5E)
        return fullWidth;
    return code.row == 1 ? fullWidth : symbol;
}

} // namespace

int implausibility(QStringView text)
{
    int total = 0;
    char32_t previous = 0;
    const auto *p = reinterpret_cast<const char16_t *>(text.data());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        if (isHighSurrogate(p[i]) && i + 1 < n && isLowSurrogate(p[i + 1])) {
            c = QChar::surrogateToUcs4(p[i], p[i + 1]);
            ++i;
        }
        // A small kana, a sound mark or a long vowel mark after a kana letter makes one
        // sound with it: half-width katakana words are full of them.
        const bool joins = isHalfWidthKanaLetter(previous) && isHalfWidthKanaMark(c);
        total += joins ? ordinary : costOf(c);
        previous = c;
    }
    return total;
}
