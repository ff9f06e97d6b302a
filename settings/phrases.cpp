/*
 * Moves the ten phrases between an array and the keys lt1 to lt10, with one Ini call per slot.
 * Slots count from 1 and array elements from 0, so each loop subtracts 1: slot 10 is key lt10 and
 * element 9.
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

void savePhrases(const Ini &ini, const Phrases &edited, const Phrases &loaded)
{
    for (int slot = 1; slot <= PhraseKeys::slotCount; ++slot) {
        const QString &phrase = edited[std::size_t(slot - 1)];
        const QString key = PhraseKeys::slotKey(slot);
        // The comparison is with the text first read, so a phrase changed and then changed back
        // takes the guarded path.
        if (phrase == loaded[std::size_t(slot - 1)])
            ini.rewriteIniValue(PhraseKeys::usDic, key, phrase);
        else
            ini.SetIniValue(PhraseKeys::usDic, key, phrase);
    }
}
