/*
 * Writes a double as text in two stages: the standard library rounds it to scientific form, then
 * the digits and exponent taken from that form are laid out again as a plain or exponent number.
 * Values without such a form, and zero, are dealt with first.
 */
#include "plaindecimal.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr int significantDigits = 15;

} // namespace

QString plainDecimal(double value)
{
    if (std::isnan(value))
        return QStringLiteral("0");
    if (std::isinf(value))
        value = std::copysign(DBL_MAX, value);
    // True for -0 as well, so no sign is written.
    if (value == 0.0)
        return QStringLiteral("0");

    // Correctly rounded to 15 significant digits, as "-d.ddddddddddddddde-ddd"; the
    // exponent is that of the rounded value, so 9.999999999999999 gives 1.0e+01.
    char scientific[32];
    // The precision counts digits after the point, hence one less than the significant digits. The
    // longest result, with sign and three-digit exponent, has 22 characters and fits the buffer.
    const auto written = std::to_chars(scientific, scientific + sizeof scientific, value,
                                       std::chars_format::scientific, significantDigits - 1);
    const std::string_view form(scientific, written.ptr);

    const bool negative = form.front() == '-';
    const std::size_t first = negative ? 1 : 0;
    const std::size_t e = form.find('e');
    std::string digits;
    digits += form[first];
    // Skips the first digit and the point: "-2.50000000000000e-01" leaves "25" once the zeros are
    // trimmed.
    digits.append(form.substr(first + 2, e - first - 2));
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    int exponent = 0;
    const char *exponentStart = form.data() + e + 1;
    // from_chars accepts a minus sign but no plus.
    if (*exponentStart == '+')
        ++exponentStart;
    std::from_chars(exponentStart, form.data() + form.size(), exponent);

    std::string out;
    if (negative)
        out += '-';
    if (exponent >= significantDigits || exponent < -4) {
        out += digits.front();
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += exponent < 0 ? "E-" : "E+";
        const int magnitude = std::abs(exponent);
        if (magnitude < 10)
            out += '0';
        out += std::to_string(magnitude);
    } else if (exponent >= 0) {
        // 1234.5 has digits "12345" and exponent 3, so four stand before the point; 1200 has only
        // "12" and is padded with two zeros.
        const std::size_t wholeDigits = std::size_t(exponent) + 1;
        if (digits.size() <= wholeDigits) {
            out += digits;
            out.append(wholeDigits - digits.size(), '0');
        } else {
            out.append(digits, 0, wholeDigits);
            out += '.';
            out.append(digits, wholeDigits);
        }
    } else {
        out += "0.";
        // Exponent -4 puts three zeros after the point: 0.0001.
        out.append(std::size_t(-exponent - 1), '0');
        out += digits;
    }
    return QString::fromLatin1(out);
}
