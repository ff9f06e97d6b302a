/*
 * Supplies the size list's texts and finds the row for a font size by comparing those texts.
 */
#include "fontsizelist.h"

#include "common/plaindecimal.h"

#include <algorithm>
#include <cmath>

QString fontSizeRowText(int points)
{
    return plainDecimal(points);
}

std::optional<int> fontSizeRowFor(double points)
{
    if (!std::isfinite(points))
        return std::nullopt;
    // A size of 12.8 becomes 13.05 and then "13", which no row has.
    const QString wanted = plainDecimal(std::trunc(points + 0.25));
    for (std::size_t row = 0; row < fontSizeRows.size(); ++row) {
        if (fontSizeRowText(fontSizeRows[row]) == wanted)
            return int(row);
    }
    return std::nullopt;
}
