#pragma once

#include <QStringView>

#include <array>

// The items of the emoticon picker's list, in list order. Full-width and half-width
// characters are mixed on purpose; every character belongs to its item.
extern const std::array<QStringView, 21> emoticons;
