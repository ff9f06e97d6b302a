#pragma once

#include <QStringView>

#include <array>

// One entry of the proverb dictionary: the proverb shown in the list and its meaning.
struct Proverb
{
    QStringView proverb;
    QStringView meaning;
};

// The dictionary's entries in list order; a meaning belongs to its list position.
extern const std::array<Proverb, 40> proverbs;
