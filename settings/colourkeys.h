#pragma once

#include <QColor>
#include <QString>

#include <array>

class Ini;

// The colour sections of Data.ini. A section holds the edit area's text colour as
// (hs1, hs2, hs3) and its background as (hs6, hs5, hs4), each (red, green, blue).
namespace ColourKeys {
inline const QString sevColor = QStringLiteral("sevColor"); // restored at start-up
inline const QString setColor = QStringLiteral("setColor"); // the appearance dialog's working copy
inline const QString flg = QStringLiteral("flg");           // "1": apply sevColor at start-up

inline const std::array<QString, 6> hs = {
    QStringLiteral("hs1"), QStringLiteral("hs2"), QStringLiteral("hs3"),
    QStringLiteral("hs4"), QStringLiteral("hs5"), QStringLiteral("hs6"),
};

// The numbers of the keys, and of the dialog's bars, that hold the red, green and blue of
// the text and of the background: the background's run backwards.
inline constexpr std::array<int, 3> textNumbers = {1, 2, 3};
inline constexpr std::array<int, 3> backgroundNumbers = {6, 5, 4};

// The values written whenever the stored appearance is reset: black text on white.
inline constexpr int resetFlag = 0;
inline constexpr std::array<int, 6> resetValues = {0, 0, 0, 255, 255, 255};
} // namespace ColourKeys

// The six components hs1..hs6 of a colour section, each 0..255.
using ColourComponents = std::array<int, 6>;

// The colour whose red, green and blue have the key numbers `numbers`, given by `value`.
template <typename Value> QColor colourOf(const std::array<int, 3> &numbers, Value value)
{
    return QColor(value(numbers[0]), value(numbers[1]), value(numbers[2]));
}
inline QColor textColour(const ColourComponents &hs)
{
    return colourOf(ColourKeys::textNumbers, [&hs](int number) { return hs[number - 1]; });
}
inline QColor backgroundColour(const ColourComponents &hs)
{
    return colourOf(ColourKeys::backgroundNumbers, [&hs](int number) { return hs[number - 1]; });
}

// Reads hs1..hs6 of `section`: a value that is missing, empty or not a number gives the
// reset value of its key; numbers are cut to whole numbers and clamped to 0..255.
ColourComponents readColourComponents(const Ini &ini, const QString &section);
// Writes hs1..hs6 of `section` in that order, in plain decimal form.
void writeColourComponents(const Ini &ini, const QString &section, const ColourComponents &hs);
