#pragma once

#include <QString>

#include <array>
#include <optional>

// The rows of the appearance dialog's size list, in points, in list order.
inline constexpr std::array<int, 14> fontSizeRows = {8,  9,  10, 11, 12, 14, 16,
                                                     18, 20, 22, 24, 26, 28, 36};

// The text of a size list row: the size in plain decimal form.
QString fontSizeRowText(int points);

// The row that a font size selects when the dialog opens: the size plus 0.25, cut to its
// whole part, so 9.75 selects "10" and 8.25 selects "8". Empty when no row matches.
std::optional<int> fontSizeRowFor(double points);
