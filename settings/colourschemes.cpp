/*
 * Holds the built-in colour schemes in one constant table and turns a chosen one into bar
 * positions. A name goes through findColourScheme to get a scheme, and schemeBarSettings then
 * spreads its red, green and blue over the numbered bars.
 */
#include "colourschemes.h"

#include "settings/colourkeys.h"

#include <algorithm>

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::array<ColourScheme, 14> &colourSchemes()
{
    // name, text (red, green, blue), background (red, green, blue)
    static const std::array<ColourScheme, 14> schemes = {{
        {QStringLiteral("デフォルト"), {0, 0, 0}, {255, 255, 255}},
        {QStringLiteral("暗転"), {255, 255, 255}, {0, 0, 0}},
        {QStringLiteral("フレッシュ"), {70, 190, 155}, {200, 230, 150}},
        {QStringLiteral("メタリック"), {150, 150, 180}, {0, 0, 0}},
        {QStringLiteral("冷涼"), {0, 105, 215}, {205, 230, 255}},
        {QStringLiteral("温暖"), {255, 140, 0}, {245, 230, 170}},
        {QStringLiteral("黒板"), {245, 255, 220}, {0, 130, 0}},
        {QStringLiteral("ジャズ"), {255, 0, 0}, {115, 0, 0}},
        {QStringLiteral("ポエム"), {0, 250, 135}, {0, 160, 240}},
        {QStringLiteral("雲隠れ"), {205, 225, 255}, {255, 255, 255}},
        {QStringLiteral("サブマリン"), {35, 135, 255}, {0, 0, 115}},
        {QStringLiteral("注意"), {0, 0, 0}, {255, 255, 0}},
        {QStringLiteral("禁止"), {255, 255, 255}, {255, 0, 0}},
        {QStringLiteral("安全"), {255, 255, 255}, {0, 0, 255}},
    }};
    return schemes;
}

std::optional<ColourScheme> findColourScheme(const QString &name)
{
    const auto &schemes = colourSchemes();
    // The name must match exactly; the caller receives a copy of the scheme.
    const auto found = std::find_if(schemes.begin(), schemes.end(),
                                    [&](const ColourScheme &s) { return s.name == name; });
    if (found == schemes.end())
        return std::nullopt;
    return *found;
}

std::array<BarSetting, 6> schemeBarSettings(const ColourScheme &scheme)
{
    using ColourKeys::backgroundNumbers;
    using ColourKeys::textNumbers;
    // For 冷涼 the text sets bars 1, 2, 3 to 0, 105, 215, and the background sets bar 6 to 205, bar
    // 5 to 230 and bar 4 to 255.
    return {{
        {textNumbers[0], scheme.text.red},
        {textNumbers[1], scheme.text.green},
        {textNumbers[2], scheme.text.blue},
        {backgroundNumbers[0], scheme.background.red},
        {backgroundNumbers[1], scheme.background.green},
        {backgroundNumbers[2], scheme.background.blue},
    }};
}
