#pragma once

#include <QStringView>

#include <optional>

// The numeric value of a text: blanks, tabs and line feeds are dropped, then the longest
// leading number is read (sign, digits with one ".", an E or D exponent; &H hexadecimal,
// &O octal). Anything else ends the number; a text without one reads as 0. Magnitudes
// beyond a double read as the largest finite double with their sign, tiny ones as 0.
double numericValue(QStringView text);

// As numericValue, but empty when the text holds no leading number at all
// ("", "abc", "-", "."), so that callers can tell a stored 0 from garbage.
std::optional<double> leadingNumber(QStringView text);
