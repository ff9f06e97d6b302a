#include "emoticons.h"

// One entry per line, as they appear in the list.
// clang-format off
const std::array<QStringView, 21> emoticons = {
    u"(^_^)",
    u"(＾o＾)／",
    u"(^_-)",
    u"（*⌒▽⌒*）",
    u"＼(^o^)／",
    u"(^_^;)",
    u"（ー＿ー）",
    u"(T-T)",
    u"(゜ロ゜)",
    u"(゜o゜)",
    u"(>_<)",
    u"(-_-;)",
    u"( ; _ ; )",
    u"(+。+)",
    u"(×_×;）",
    u"(・_・;)",
    u"（笑）",
    u"（泣）",
    u"（死）",
    u"（逃）",
    u"（焦）",
};
// clang-format on
