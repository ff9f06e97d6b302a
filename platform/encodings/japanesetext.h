#pragma once

#include <QStringView>

// The text a reading is weighed as: Japanese writing as Windows has it, with half-width
// katakana (CP932); Japanese writing, which EUC-JP and ISO-2022-JP hold; writing in any
// script, which UTF-8 holds.
enum class TextKind { WindowsJapanese, Japanese, AnyScript };

struct TextCost
{
    qint64 cost = 0;           // -4 log2 of the text's likelihood, its kept bytes aside
    qsizetype keptBytes = 0;   // the bytes that formed no character (U+DC80..U+DCFF)
    qsizetype beyondAscii = 0; // the characters beyond ASCII (not kept bytes)
};

// How unlikely `text` is as real text of `kind`, by the text model learnt from Debian's
// texts (textmodeltables.h): each character costs its class after the class before it
// and itself within its class; a half-width form after another costs the pair. The
// detector compares the readings of the same bytes in several encodings by it.
TextCost textCost(QStringView text, TextKind kind);
