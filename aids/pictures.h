#pragma once

#include <QStringView>

#include <span>

// The three text pictures. Leading and trailing blanks belong to the lines.
enum class Picture { Snow, Meadow, Sea };

// The lines of a picture, top to bottom, without line breaks.
std::span<const QStringView> pictureLines(Picture picture);
