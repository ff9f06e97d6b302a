#pragma once

#include <QStringView>

#include <array>

// The small fixed texts of the writing aids that are not a list of their own.

// The letter templates: an opening word and its closing word.
enum class Letter { Normal, Respectful, Urgent, Reply };

struct LetterWords
{
    QStringView opening;
    QStringView closing;
};

// Indexed by Letter.
inline constexpr std::array<LetterWords, 4> letterWords = {{
    {u"拝啓", u"敬具"},
    {u"謹啓", u"敬具"},
    {u"急啓", u"草々"},
    {u"拝復", u"敬具"},
}};

// The bar graph: one square per unit of bar length, a full bar of 20 squares, the
// scale line above the bars ("HF" ends a half bar, "Max" starts where a full bar ends)
// and the text written into the document when a number is out of range.
inline constexpr QStringView barSquare = u"■";
inline constexpr int fullBar = 20;
inline constexpr QStringView barScaleLine = u"＿＿＿＿＿＿＿＿＿HF＿＿＿＿＿＿＿＿＿Max";
inline constexpr QStringView barErrorText = u"※数値エラー";

// The accessible name of the proverb dictionary's meaning box.
inline constexpr QStringView meaningBoxName = u"意味";
