#include "numericvalue.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>

namespace {

// Walks the text, hides the characters that the reading drops and hands out the
// full-width forms as the ASCII characters they stand for.
class Cursor
{
public:
    explicit Cursor(QStringView text) : m_text(text) {}

    // The next character that is not dropped, in its ASCII form, or 0 at the end.
    char16_t peek()
    {
        while (m_pos < m_text.size() && isDropped(m_text[m_pos].unicode()))
            ++m_pos;
        return m_pos < m_text.size() ? asciiForm(m_text[m_pos].unicode()) : 0;
    }
    void advance() { ++m_pos; }

private:
    static bool isDropped(char16_t c)
    {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\u3000';
    }

    // A Japanese input method types digits, signs and letters as the full-width forms
    // U+FF01 to U+FF5E, which stand in ASCII order. The full-width minus of the JIS
    // character set is U+FF0D in CP932 but U+2212 MINUS SIGN in the JIS X 0208 mapping
    // that other systems and input methods use, so both read as "-".
    static char16_t asciiForm(char16_t c)
    {
        if (c >= u'\uFF01' && c <= u'\uFF5E')
            return char16_t(c - (u'\uFF01' - u'!'));
        if (c == u'\u2212')
            return u'-';
        return c;
    }

    QStringView m_text;
    qsizetype m_pos = 0;
};

bool isDecimalDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The value of c as a digit of the base, or -1.
int digitValue(char16_t c, int base)
{
    int value = -1;
    if (c >= u'0' && c <= u'9')
        value = c - u'0';
    else if (c >= u'A' && c <= u'F')
        value = c - u'A' + 10;
    else if (c >= u'a' && c <= u'f')
        value = c - u'a' + 10;
    return value < base ? value : -1;
}

// Reads the digits after &H or &O. The digits give bits exactly, so the value is
// rounded from its top 64 bits and a sticky bit for the rest; (double) of a 64-bit
// integer rounds to nearest even, and the sticky bit lies below the rounding position.
std::optional<double> readBinaryDigits(Cursor &cursor, int bitsPerDigit)
{
    const int base = 1 << bitsPerDigit;
    std::uint64_t top = 0;
    std::int64_t bitCount = 0; // significant bits seen so far
    bool sticky = false;
    bool anyDigit = false;

    for (int digit; (digit = digitValue(cursor.peek(), base)) >= 0; cursor.advance()) {
        anyDigit = true;
        for (int shift = bitsPerDigit - 1; shift >= 0; --shift) {
            const unsigned bit = (unsigned(digit) >> shift) & 1u;
            if (bitCount == 0 && bit == 0)
                continue;
            if (bitCount < 64)
                top = (top << 1) | bit;
            else
                sticky = sticky || bit != 0;
            ++bitCount;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    if (bitCount > DBL_MAX_EXP)
        return DBL_MAX;
    if (bitCount <= 64)
        return double(top);

    const double value = std::ldexp(double(top | (sticky ? 1u : 0u)), int(bitCount - 64));
    return std::isinf(value) ? DBL_MAX : value;
}

// Far enough past the range of a double that any larger exponent reads the same,
// and small enough that adding a text's digit count cannot overflow.
constexpr std::int64_t exponentLimit = 1'000'000'000'000;

// Reads sign, digits, point and exponent. The significant digits are collected with
// the decimal order of the first one, so that the conversion sees a short exponent
// however many digits or leading zeros the text holds.
std::optional<double> readDecimal(Cursor &cursor)
{
    bool negative = false;
    if (cursor.peek() == u'+' || cursor.peek() == u'-') {
        negative = cursor.peek() == u'-';
        cursor.advance();
    }

    std::string digits;     // significant digits, no leading zeros
    std::int64_t order = 0; // the value is 0.<digits> times 10 to this power
    bool anyDigit = false;

    for (char16_t c; isDecimalDigit(c = cursor.peek()); cursor.advance()) {
        anyDigit = true;
        if (digits.empty() && c == u'0')
            continue;
        digits.push_back(char(c));
        ++order;
    }
    if (cursor.peek() == u'.') {
        cursor.advance();
        for (char16_t c; isDecimalDigit(c = cursor.peek()); cursor.advance()) {
            anyDigit = true;
            if (digits.empty() && c == u'0')
                --order;
            else
                digits.push_back(char(c));
        }
    }
    if (!anyDigit)
        return std::nullopt;

    const char16_t e = cursor.peek();
    if (e == u'E' || e == u'e' || e == u'D' || e == u'd') {
        cursor.advance();
        bool negativeExponent = false;
        if (cursor.peek() == u'+' || cursor.peek() == u'-') {
            negativeExponent = cursor.peek() == u'-';
            cursor.advance();
        }
        std::int64_t exponent = 0;
        for (char16_t c; isDecimalDigit(c = cursor.peek()); cursor.advance()) {
            if (exponent < exponentLimit)
                exponent = exponent * 10 + (c - u'0');
        }
        // Without exponent digits the number ends before the letter, which adds nothing.
        order += negativeExponent ? -exponent : exponent;
    }

    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    if (digits.empty())
        return 0.0;

    // Outside these orders the result is known without converting: 0.1E+310 is past
    // DBL_MAX, and 0.99E-332 lies far below half the smallest subnormal.
    double magnitude = 0.0;
    if (order > DBL_MAX_10_EXP + 1) {
        magnitude = DBL_MAX;
    } else if (order >= DBL_MIN_10_EXP - DBL_DIG - 10) {
        digits.insert(0, "0.");
        digits += 'e';
        digits += std::to_string(order);
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
        if (error == std::errc::result_out_of_range)
            magnitude = order > 0 ? DBL_MAX : 0.0;
    }
    if (magnitude == 0.0)
        return 0.0;
    return negative ? -magnitude : magnitude;
}

} // namespace

std::optional<double> leadingNumber(QStringView text)
{
    Cursor cursor(text);
    if (cursor.peek() != u'&')
        return readDecimal(cursor);

    cursor.advance();
    const char16_t radix = cursor.peek();
    cursor.advance();
    if (radix == u'H' || radix == u'h')
        return readBinaryDigits(cursor, 4);
    if (radix == u'O' || radix == u'o')
        return readBinaryDigits(cursor, 3);
    return std::nullopt;
}

double numericValue(QStringView text)
{
    return leadingNumber(text).value_or(0.0);
}
