#pragma once

#include "aids/pictures.h"
#include "aids/texts.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// The composing operations of the writing aids: the entries of a tool in, the text that
// it inserts at the caret out. No widget, clock or file is involved, so each runs alone.

// Character line. The count box admits numbers far beyond any useful line length, so
// the count is bounded; a larger count is used as this bound.
inline constexpr double maxLineCount = 100000;

// The count for the text of the count box: its numeric value, at most maxLineCount.
double characterLineCount(QStringView countText);

// The pattern repeated ⌊count⌋ times (count bounded as above). Empty when that is no
// copy at all (count below 1, or not a number), in which case nothing is inserted and a
// selection stays; an empty pattern with a count of 1 or more still gives an insertion,
// which removes the selection.
std::optional<QString> ComposeCharacterLine(QStringView pattern, double count);

// A letter: the opening word, an empty line, the closing word; no break after it.
QString ComposeLetter(Letter letter);

// Bar graph: the maximum and the values A to E, in that order.
struct BarGraphNumbers
{
    double max = 0;
    std::array<double, 5> values{};
};

// The text of a bar graph, and whether it was completed (false when it ended with the
// error text, in which case the wizard stays open).
struct BarGraph
{
    QString text;
    bool completed = false;
};

// A space line and the scale line, then one bar of ⌊V ÷ M × 20⌋ squares per value.
// A maximum that is not above 0 gives the error text on the line after the scale; the
// first value whose quotient lies outside 0 to 20 (or is not a number) gives the error
// text in place of its bar and ends the graph.
BarGraph ComposeBarGraph(const BarGraphNumbers &numbers);

// Random document. A draw r, 0 <= r < 1, picks the phrase number ⌊r × 10 + 1⌋ (1 to 10).
int phraseNumber(double r);

// Phrase numbers 1 to 10 for the lists in the order of PhraseList.
using PhraseDraws = std::array<int, 6>;

// CR LF, time, place, subject, object, CR LF, manner, ending. A number outside 1 to 10
// is taken as the nearest of them.
QString ComposeRandomSentence(const PhraseDraws &draws);

// Every line of the picture, each preceded by CR LF; no break after the last.
QString ComposePicture(Picture picture);
