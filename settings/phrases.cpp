/*
 * Loads and stores the user phrases as a whole array, one Data.ini key per slot.
 */
#include "phrases.h"

#include "ini.h"

QString PhraseKeys::slotKey(int slot)
{
    return QStringLiteral("lt") + QString::number(slot);
}

Phrases readPhrases(const Ini &ini)
{
    Phrases phrases;
    // Slots count from 1 but the array from 0: slot 10 is key lt10 at index 9.
    for (int slot = 1; slot <= PhraseKeys::slotCount; ++slot)
        phrases[std::size_t(slot - 1)] =
            ini.GetIniValue(PhraseKeys::usDic, PhraseKeys::slotKey(slot));
    return phrases;
}

void writePhrases(const Ini &ini, const Phrases &phrases)
{
    for (int slot = 1; slot <= PhraseKeys::slotCount; ++slot)
        ini.SetIniValue(PhraseKeys::usDic, PhraseKeys::slotKey(slot),
                        phrases[std::size_t(slot - 1)]);
}
