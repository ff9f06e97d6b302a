#pragma once

#include <QString>

// The plain decimal form of a number: at most 15 significant digits, no leading space,
// no thousands separators, "." as the point, no trailing zeros ("0", "2.5", "-0.25");
// magnitudes from 1E+15 up and below 1E-04 in exponent form ("1E+16", "1.5E-05").
QString plainDecimal(double value);
