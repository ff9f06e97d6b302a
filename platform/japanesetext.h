#pragma once

#include <QStringView>

// How unlikely `text` is as Japanese writing: a cost summed over its characters, nothing
// for those of ordinary text (ASCII, kana, the usual punctuation), a little for common
// kanji and more for rarer characters, the most for ones no Japanese text holds (control
// characters, private-use characters, kept bytes). The detector compares the readings of
// the same bytes in several encodings by it.
int implausibility(QStringView text);
