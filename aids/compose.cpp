/*
 * Builds the strings that the writing aids insert: character lines, letters, bar graphs, random
 * sentences and pictures. The functions share no state and only read the word, phrase and picture
 * tables. A random sentence starts from draws that phraseNumber turns into phrase numbers.
 */
#include "compose.h"

#include "aids/phrases.h"
#include "common/crlf.h"
#include "common/numericvalue.h"

#include <algorithm>
#include <cmath>

double characterLineCount(QStringView countText)
{
    const double count = numericValue(countText);
    // std::min would hand a NaN back unchanged, so it becomes 0 here, a count that inserts
    // nothing.
    if (std::isnan(count))
        return 0;
    return std::min(count, maxLineCount);
}

std::optional<QString> ComposeCharacterLine(QStringView pattern, double count)
{
    // Negated so that NaN, which fails every comparison, is turned away too.
    if (!(count >= 1))
        return std::nullopt;
    // Bounded before the cast, as a double too large for qsizetype has no defined conversion. A
    // count of 3.7 gives 3 copies.
    const auto copies = qsizetype(std::floor(std::min(count, maxLineCount)));
    return pattern.toString().repeated(copies);
}

QString ComposeLetter(Letter letter)
{
    const LetterWords &words = letterWords[std::size_t(letter)];
    QString text;
    text += words.opening;
    text += crLf;
    text += crLf;
    text += words.closing;
    return text;
}

BarGraph ComposeBarGraph(const BarGraphNumbers &numbers)
{
    BarGraph graph;
    QString &text = graph.text;
    text += u' ';
    text += crLf;
    text += barScaleLine;
    if (!(numbers.max > 0)) {
        text += crLf;
        text += barErrorText;
        return graph;
    }
    text += crLf;
    for (std::size_t i = 0; i < numbers.values.size(); ++i) {
        // The division first, as the bars of values equal to the maximum must be full.
        const double w = numbers.values[i] / numbers.max * fullBar;
        // With a maximum of 200, the value 50 gives w = 5 and five squares; 201 gives 20.1 and
        // ends the graph, keeping the bars already written.
        if (!(w >= 0 && w <= fullBar)) {
            text += barErrorText;
            return graph;
        }
        text += barSquare.toString().repeated(qsizetype(std::floor(w)));
        if (i + 1 < numbers.values.size())
            text += crLf;
    }
    graph.completed = true;
    return graph;
}

int phraseNumber(double r)
{
    // ⌊r × 10⌋ + 1 rather than ⌊r × 10 + 1⌋: adding 1 before the floor rounds some r
    // just below a tenth up to the next phrase.
    const double k = std::floor(r * phrasesPerList) + 1;
    if (!(k >= 1))
        return 1; // r below 0 or not a number
    // An r of 0.37 gives 4; an r of 1 gives 11, which is brought back to 10.
    return int(std::min<double>(k, phrasesPerList));
}

QString ComposeRandomSentence(const PhraseDraws &draws)
{
    const auto phrase = [&draws](PhraseList list) {
        const int k = std::clamp(draws[std::size_t(list)], 1, phrasesPerList);
        return randomPhrases[std::size_t(list)][std::size_t(k - 1)];
    };
    QString text;
    text += crLf;
    text += phrase(PhraseList::Time);
    text += phrase(PhraseList::Place);
    text += phrase(PhraseList::Subject);
    text += phrase(PhraseList::Object);
    text += crLf;
    text += phrase(PhraseList::Manner);
    text += phrase(PhraseList::Ending);
    return text;
}

QString ComposePicture(Picture picture)
{
    QString text;
    for (QStringView line : pictureLines(picture)) {
        text += crLf;
        text += line;
    }
    return text;
}
