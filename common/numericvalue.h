#pragma once

#include <QStringView>

#include <optional>

// The numeric value of a text, as Visual Basic's Val reads it. Blanks, tabs, line feeds
// and ideographic spaces (U+3000) are dropped wherever they stand ("1 2" reads 12); CR
// and other spaces are not. Each full-width form U+FF01 to U+FF5E reads as its ASCII
// character, as a Japanese input method types them ("－３．５" is -3.5, "＆ＨＦＦ" is 255,
// "１，５" is 1), and U+2212 MINUS SIGN reads as "-". Then the longest leading number is
// read: an optional + or -, digits 0 to 9 (no other script's digits) with at most one
// ".", and an optional exponent of E, e, D or d with its own optional sign and digits (an
// exponent letter without digits ends the number before it: "1E" reads 1). &H or &O at
// the start reads hexadecimal or octal digits as an unsigned value (&HFFFF is 65535, not
// Val's -1). Anything else ends the number (a comma too); a text without one reads as 0.
// The result is the correctly rounded double, whatever the locale; magnitudes beyond a
// double read as the largest finite double with their sign, those that round to zero as
// +0. Texts of any length are read in linear time.
double numericValue(QStringView text);

// As numericValue, but empty when the text holds no leading number at all
// ("", "abc", "-", ".", "&H", "E5"), so that callers can tell a stored 0 from garbage.
std::optional<double> leadingNumber(QStringView text);
