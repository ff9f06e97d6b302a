#pragma once

#include <QString>

#include <array>

class Ini;

// The ten user phrases: slot N is the key ltN of section usDic in Data.ini.
namespace PhraseKeys {
inline const QString usDic = QStringLiteral("usDic");
inline constexpr int slotCount = 10;
// The key of slot 1 to 10: lt1 .. lt10.
QString slotKey(int slot);
} // namespace PhraseKeys

using Phrases = std::array<QString, PhraseKeys::slotCount>;

// Reads slots 1 to 10 afresh; a slot never saved reads as "".
Phrases readPhrases(const Ini &ini);
// Writes all ten slots, lt1 first, the empty and unchanged ones included.
void writePhrases(const Ini &ini, const Phrases &phrases);
// Saves the slots of an editor that read `loaded`, lt1 first: a slot the user changed is
// written; every other one is written back only where Data.ini still holds it as it was
// loaded, so that a phrase another window saved meanwhile stays. With nothing else
// writing, the file ends as writePhrases would leave it.
void savePhrases(const Ini &ini, const Phrases &edited, const Phrases &loaded);
