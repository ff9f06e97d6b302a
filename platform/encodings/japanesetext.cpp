/*
 * Sums the cost in one pass over the UTF-16 units, carrying along the class and the half-width
 * index of the last character, so each step is a few table lookups. Kept bytes are counted and
 * leave that state alone, so the characters on either side of them are costed as neighbours.
 */
#include "japanesetext.h"

#include "platform/encodings/keptbytes.h"
#include "platform/encodings/textmodeltables.h"

TextCost textCost(QStringView text, TextKind kind)
{
    using T = TextModelTables;
    const T &model = textModelTables;
    const T::Transitions &after = kind == TextKind::WindowsJapanese ? model.windowsJapanese
                                  : kind == TextKind::Japanese      ? model.japanese
                                                                    : model.anyScript;
    const auto *p = reinterpret_cast<const char16_t *>(text.data());
    const qsizetype n = text.size();
    TextCost result;
    qint64 cost = 0;
    unsigned previous = T::classCount; // the row for the first character
    unsigned previousHalfWidth = T::halfWidthCount;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        const unsigned k = model.characterClass[c];
        if (k == T::keptByte) {
            ++result.keptBytes;
            continue;
        }
        result.beyondAscii += c >= 0x80;
        // A character beyond 16 bits is one of its class.
        if (k == T::highSurrogate && i + 1 < n && isLowSurrogate(p[i + 1]))
            ++i;
        // For a character below U+FF61 the subtraction wraps to a huge number, so one comparison
        // with halfWidthCount checks both ends: U+FF61 gives 0, U+FF9F gives 62.
        const unsigned halfWidth = unsigned(c - T::halfWidthFirst);
        if (halfWidth < T::halfWidthCount && previousHalfWidth < T::halfWidthCount)
            cost += model.halfWidthPairs[previousHalfWidth][halfWidth];
        else
            cost += after[previous][k] + model.characterCost[c];
        previous = k;
        previousHalfWidth = halfWidth;
    }
    result.cost = cost;
    return result;
}
