#include "pictures.h"

#include <array>

namespace {

// Each picture's rows stand one under the other, as they are inserted.
// clang-format off
// Falling snow: ゜ and 。 scattered over ideographic spaces.
const std::array<QStringView, 3> snow = {
    u"゜。　。　。゜　。　゜　゜　。　。　゜　゜　。゜　゜　゜　。゜",
    u"。　。　。　゜　　。　゜　　　。　゜　゜。　　。゜　。 ｡　。",
    u"　゜　。。　゜。゜　　。。　゜　　゜。　　　。　。゜　　　。",
};

// A meadow: plant tufts over a ground line.
const std::array<QStringView, 2> meadow = {
    u"　γ　　γ　　νγ　　ν　　ν　ν　γ　γ　　　",
    u"￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣",
};

// Waves of the sea, in ASCII.
const std::array<QStringView, 5> sea = {
    u"      ^    ~        ~        ~          ~      ~   ^    ~   ^    ",
    u"   ~      ~ ~     ~  ~  ~    ~  ~     ~ ~   ^      ~    ~~   ~",
    u" ~ ~  ~ ~~ ~   ~ ~  ~~ ~   ~~ ~~  ~ ~ ~  ~ ^  ^ ^  ^  ~~  ",
    u"~~ ~~ ^ ~~ ~~ ^~ ~ ~~ ^ ^~ ~ ~ ^~ ^ ~ ~~ ~ ~ ~~ ^ ~ ~~ ",
    u"^~ ~~ ~~^~~~ ~^ ~ ~~~^ ^~~~^~ ^~~~~ ~~ ~ ^~~~^ ~~~",
};

// clang-format on

} // namespace

std::span<const QStringView> pictureLines(Picture picture)
{
    switch (picture) {
    case Picture::Snow:
        return snow;
    case Picture::Meadow:
        return meadow;
    case Picture::Sea:
        return sea;
    }
    return {};
}
