// The numeric value of a text and the plain decimal form: any text reads as a finite
// number, and the plain decimal form of any finite double reads back as that double
// rounded to 15 significant digits.

#include "fuzzinput.h"

#include "common/numericvalue.h"
#include "common/plaindecimal.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// What numbers are made of, and what ends or hides them.
const QString alphabet = u"0123456789+-.eEdD&HhOoAaFf \t\n\r,x\u3000１"_s;

// `value` rounded to 15 significant digits, by the C library; beyond the largest double
// it is the largest double, as the reading takes it.
double roundedTo15Digits(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.14e", value);
    const double rounded = std::strtod(text, nullptr);
    return std::isinf(rounded) ? std::copysign(DBL_MAX, rounded) : rounded;
}

int significantDigits(const QString &form)
{
    int digits = 0;
    bool leading = true;
    for (const QChar c : form) {
        if (c == u'E')
            break;
        if (!c.isDigit())
            continue;
        if (leading && c == u'0')
            continue;
        leading = false;
        ++digits;
    }
    return digits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);

    const double value = in.number();
    if (std::isfinite(value)) {
        const QString form = plainDecimal(value);
        FUZZ_CHECK(!form.isEmpty() && !form.startsWith(u' ') && !form.contains(u','));
        FUZZ_CHECK(significantDigits(form) <= 15);
        const double back = numericValue(form);
        FUZZ_CHECK(back == roundedTo15Digits(value));
        FUZZ_CHECK(plainDecimal(back) == form);
    }

    const QString text = in.text(400, alphabet);
    const double read = numericValue(text);
    FUZZ_CHECK(std::isfinite(read));
    const std::optional<double> leading = leadingNumber(text);
    FUZZ_CHECK(leading ? *leading == read : read == 0);
    FUZZ_CHECK(std::isfinite(numericValue(plainDecimal(read))));
    return 0;
}
