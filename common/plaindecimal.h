#pragma once

#include <QString>

// The plain decimal form of a number, as Visual Basic's CStr writes a Double: rounded to
// 15 significant digits, no leading space, no thousands separators, "." as the point, a
// "0" before the point below 1, no trailing zeros ("0", "2.5", "-0.25", "0.0001").
// Magnitudes from 1E+15 up and below 1E-04 (after rounding) take exponent form with a
// sign and at least two exponent digits ("1E+16", "1.5E-05", "4.94065645841247E-324").
// -0 gives "0". Infinities give the form of the largest finite double with their sign,
// which reads back as that double; NaN gives "0".
QString plainDecimal(double value);
