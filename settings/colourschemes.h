#pragma once

#include <QString>

#include <array>
#include <optional>

// A named colour scheme of the appearance dialog: six bar positions, nothing more.
struct ColourScheme
{
    struct Rgb
    {
        int red;
        int green;
        int blue;
    };

    QString name;
    Rgb text;       // bars 1, 2, 3
    Rgb background; // bars 6, 5, 4
};

// The schemes in the order of the appearance dialog's scheme list.
const std::array<ColourScheme, 14> &colourSchemes();

// The scheme of that name, if there is one.
std::optional<ColourScheme> findColourScheme(const QString &name);

// One bar to set: its number (1 to 6) and its position.
struct BarSetting
{
    int bar;
    int value;

    friend bool operator==(const BarSetting &, const BarSetting &) = default;
};

// The bar positions of a scheme in the order they are set: the text colour's red, green
// and blue on bars 1, 2, 3, then the background's red, green and blue on bars 6, 5, 4.
std::array<BarSetting, 6> schemeBarSettings(const ColourScheme &scheme);
