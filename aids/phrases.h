#pragma once

#include <QStringView>

#include <array>

// The random document's six lists of ten phrases. Each phrase carries its own particle
// or punctuation, so a sentence is the drawn phrases joined with nothing between them.
enum class PhraseList { Time, Place, Subject, Object, Manner, Ending };

inline constexpr int phrasesPerList = 10;
using Phrases = std::array<QStringView, phrasesPerList>;

// Indexed by PhraseList; phrase number k (1 to 10) is element k - 1.
extern const std::array<Phrases, 6> randomPhrases;
