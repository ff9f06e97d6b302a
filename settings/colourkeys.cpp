/*
 * Moves the six components of a colour section between Data.ini and an int array, replacing or
 * clamping unusable stored values on the way in.
 */
#include "colourkeys.h"

#include "common/numericvalue.h"
#include "common/plaindecimal.h"
#include "ini.h"

#include <algorithm>
#include <cmath>

ColourComponents readColourComponents(const Ini &ini, const QString &section)
{
    ColourComponents hs{};
    for (std::size_t i = 0; i < hs.size(); ++i) {
        // Each key falls back by itself, so one damaged value leaves the other five as stored. In
        // the default rounding mode 126.5 becomes 126 and 127.5 becomes 128.
        const auto number = leadingNumber(ini.GetIniValue(section, ColourKeys::hs[i]));
        if (!number) {
            hs[i] = ColourKeys::resetValues[i];
            continue;
        }
        // A whole number as the original program took it: rounded half to even.
        hs[i] = int(std::nearbyint(std::clamp(*number, 0.0, 255.0)));
    }
    return hs;
}

void writeColourComponents(const Ini &ini, const QString &section, const ColourComponents &hs)
{
    for (std::size_t i = 0; i < hs.size(); ++i)
        ini.SetIniValue(section, ColourKeys::hs[i], plainDecimal(hs[i]));
}
