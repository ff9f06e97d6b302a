/*
 * Tests the reading of a number from the start of a text and the writing of a double as text,
 * first each alone and then together. Tables of cases give the exact results expected of
 * leadingNumber, numericValue and plainDecimal. The two round trips write and read back many
 * generated numbers, and the first compares each with what the C library gives. Most reading
 * checks compare the bits of the doubles, since a tolerance would hide an error in the last place.
 */
#include "tests.h"

#include "common/numericvalue.h"
#include "common/plaindecimal.h"

#include <QTest>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <optional>
#include <random>

using namespace Qt::StringLiterals;

using Number = std::optional<double>;
// Lets the table hold an optional double, so that a text without a number can be told from one
// that reads as 0.
Q_DECLARE_METATYPE(Number)

namespace {

// The C library in the "C" locale serves as the reference for correct rounding: it
// rounds exact ties to even, where Qt's own formatter rounds them up.
locale_t cLocale()
{
    // Made once, on the first call, and kept until the program ends. The null base asks for a new
    // locale instead of a change to an existing one.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

QString referenceForm(double value, const char *format)
{
    // uselocale changes the locale of this thread only and returns the one before, which has to be
    // put back or later code would go on formatting in the "C" locale.
    const locale_t previous = uselocale(cLocale());
    // Enough for the two formats used, "%.15G" and "%.14e", whose longest results, such as
    // -1.79769313486232E+308, have 22 characters. A "%f" of a large double would not fit.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    uselocale(previous);
    return QString::fromLatin1(text);
}

// With the saturation to the largest double that numericValue promises.
double referenceRead(const QString &text)
{
    // strtod answers an overflow with an infinity of the right sign, which copysign carries over
    // to the largest double.
    const double value = strtod_l(text.toLatin1().constData(), nullptr, cLocale());
    return std::isinf(value) ? std::copysign(DBL_MAX, value) : value;
}

// Same bits, so that +0 and -0 differ and nothing is compared with a tolerance.
bool sameDouble(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

QString describe(const Number &number)
{
    // Seventeen significant digits tell any two doubles apart, so a failure by one bit is visible
    // in the message.
    return number ? QString::number(*number, 'g', 17) : QStringLiteral("no number");
}

} // namespace

static RegisterTest<CommonTest> registerCommon;

void CommonTest::numericValue_reads_leading_number_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Number>("expected");

    // An empty optional is the answer for a text that does not begin with a number. numericValue
    // has no such answer and must give 0 for the same texts.
    const Number none;
    const double max = DBL_MAX;

    // The texts the windows rewrite.
    QTest::newRow("empty text") << "" << none;
    QTest::newRow("letters") << "abc" << none;
    QTest::newRow("leading zeros") << "007" << Number(7);
    QTest::newRow("trailing zero after the point") << "2.50" << Number(2.5);
    QTest::newRow("leading zero") << "080" << Number(80);
    QTest::newRow("comma ends the number") << "1,5" << Number(1);
    QTest::newRow("letters end the number") << "12abc" << Number(12);
    QTest::newRow("zero is a number") << "0" << Number(0);
    QTest::newRow("zeros only") << "000.000" << Number(0);

    // Dropped characters and those that are not.
    QTest::newRow("blank inside digits") << "1 2" << Number(12);
    QTest::newRow("blanks around sign and point") << "  -  3 . 5 " << Number(-3.5);
    QTest::newRow("tab and line feed inside") << "\t1\n2\t" << Number(12);
    QTest::newRow("blank inside exponent") << "1 E 2" << Number(100);
    QTest::newRow("blanks only") << " \t\n" << none;
    // Tab and line feed are dropped like blanks, but a carriage return is not: "1\r2" gives 1,
    // while a line feed in its place would give 12.
    QTest::newRow("carriage return ends the number") << "1\r2" << Number(1);
    QTest::newRow("leading carriage return") << "\r12" << none;
    QTest::newRow("ideographic space is dropped") << u"1\u30002"_s << Number(12);
    QTest::newRow("ideographic spaces around the number") << u"\u3000\uFF15\u3000"_s << Number(5);
    QTest::newRow("no-break space ends the number") << u"1\u00A02"_s << Number(1);
    QTest::newRow("Arabic-Indic digits are not digits") << u"\u0661"_s << none;
    QTest::newRow("circled digits are not digits") << u"\u2460"_s << none;

    // Full-width forms, as a Japanese input method types them, read as their ASCII forms.
    QTest::newRow("full-width digits") << u"２０"_s << Number(20);
    QTest::newRow("full-width minus") << u"－５"_s << Number(-5);
    QTest::newRow("full-width plus") << u"＋５"_s << Number(5);
    QTest::newRow("full-width point") << u"３．５"_s << Number(3.5);
    QTest::newRow("full-width exponent") << u"１Ｅ３"_s << Number(1000);
    QTest::newRow("full-width lower-case exponent and its sign")
        << u"２．５ｅ－２"_s << Number(0.025);
    QTest::newRow("full-width exponent letter without digits") << u"１Ｄ"_s << Number(1);
    QTest::newRow("full-width hexadecimal") << u"＆ＨＦＦ"_s << Number(255);
    QTest::newRow("full-width octal, lower case") << u"＆ｏ１７"_s << Number(15);
    QTest::newRow("full-width comma ends the number") << u"１，５"_s << Number(1);
    QTest::newRow("full-width letters end the number") << u"１２ａｂｃ"_s << Number(12);
    QTest::newRow("full-width letters alone") << u"ａｂｃ"_s << none;
    QTest::newRow("half- and full-width digits mixed") << u"1２"_s << Number(12);
    QTest::newRow("full-width sign, half-width digits") << u"－5.5"_s << Number(-5.5);
    QTest::newRow("full-width minus alone") << u"－"_s << none;

    // Sign and point.
    QTest::newRow("plus sign") << "+5" << Number(5);
    QTest::newRow("minus sign") << "-5" << Number(-5);
    QTest::newRow("sign alone") << "-" << none;
    QTest::newRow("two signs") << "+-1" << none;
    QTest::newRow("sign after digits ends") << "5-3" << Number(5);
    QTest::newRow("minus sign character is a sign") << u"\u22125"_s << Number(-5);
    QTest::newRow("minus sign character in the exponent") << u"1E\u22122"_s << Number(0.01);
    QTest::newRow("point alone") << "." << none;
    QTest::newRow("sign and point") << "-." << none;
    QTest::newRow("leading point") << ".5" << Number(0.5);
    QTest::newRow("negative leading point") << "-.25" << Number(-0.25);
    QTest::newRow("trailing point") << "5." << Number(5);
    QTest::newRow("second point ends the number") << "1.2.3" << Number(1.2);
    // The comparison is by bits, so a result of -0 would fail here.
    QTest::newRow("minus zero reads as plus zero") << "-0" << Number(0);

    // Exponents.
    QTest::newRow("E exponent") << "1E3" << Number(1000);
    QTest::newRow("e exponent with minus") << "2.5e-2" << Number(0.025);
    QTest::newRow("D exponent") << "1D2" << Number(100);
    QTest::newRow("d exponent with plus") << "1.5d+2" << Number(150);
    QTest::newRow("exponent after trailing point") << "5.E1" << Number(50);
    QTest::newRow("exponent letter without digits") << "1E" << Number(1);
    QTest::newRow("exponent sign without digits") << "1E+" << Number(1);
    QTest::newRow("exponent letter then letter") << "7Ex" << Number(7);
    QTest::newRow("exponent without mantissa") << "E5" << none;
    QTest::newRow("point and exponent without mantissa") << ".E5" << none;
    QTest::newRow("point ends the exponent") << "1E2.5" << Number(100);
    QTest::newRow("exponent with leading zeros") << "3E0000000002" << Number(300);
    // A zero mantissa stays zero whatever its exponent and must not run into the limit for large
    // numbers.
    QTest::newRow("zero with huge exponent") << "0E999999" << Number(0);

    // Hexadecimal and octal.
    QTest::newRow("hexadecimal") << "&HFF" << Number(255);
    QTest::newRow("hexadecimal lower case") << "&hff" << Number(255);
    QTest::newRow("hexadecimal is unsigned") << "&HFFFF" << Number(65535);
    QTest::newRow("hexadecimal 32 bits") << "&HFFFFFFFF" << Number(4294967295.0);
    // If E began an exponent here, the result would be 1 times 10 to the 2nd, or 100, instead of
    // 482.
    QTest::newRow("E is a hexadecimal digit") << "&H1E2" << Number(0x1E2);
    QTest::newRow("blanks inside hexadecimal") << "& H 1 F" << Number(31);
    QTest::newRow("point ends hexadecimal") << "&H1.5" << Number(1);
    QTest::newRow("letter ends hexadecimal") << "&H1G" << Number(1);
    QTest::newRow("hexadecimal without digits") << "&H" << none;
    QTest::newRow("hexadecimal with a non-digit") << "&HG" << none;
    QTest::newRow("octal") << "&O17" << Number(15);
    QTest::newRow("octal lower case") << "&o777" << Number(511);
    QTest::newRow("eight ends octal") << "&O78" << Number(7);
    QTest::newRow("octal without digits") << "&O8" << none;
    QTest::newRow("ampersand alone") << "&" << none;
    QTest::newRow("ampersand with digits is not octal") << "&17" << none;
    QTest::newRow("sign before ampersand") << "-&H10" << none;
    // This is 2^53 + 1, halfway between the doubles ending in 992 and 994, and the tie goes to the
    // even one, below. The next row is 2^53 + 3, halfway between 994 and 996, where the even one
    // lies above.
    QTest::newRow("hexadecimal above 2^53 rounds to even")
        << "&H20000000000001" << Number(9007199254740992.0);
    QTest::newRow("hexadecimal tie rounds up to even")
        << "&H20000000000003" << Number(9007199254740996.0);
    QTest::newRow("hexadecimal 2^64 - 1") << "&HFFFFFFFFFFFFFFFF" << Number(18446744073709551616.0);
    // The digits of 2^53 + 1 followed by eighteen zeros, which multiply it by 2^72. It is the same
    // tie, in a number too long for a 64-bit integer.
    QTest::newRow("hexadecimal tie above 64 bits rounds to even")
        << "&H20000000000001000000000000000000" << Number(std::ldexp(9007199254740992.0, 72));
    // The 1 in the last digit puts the value just above the tie, so digits beyond the first 64
    // bits may not simply be dropped.
    QTest::newRow("hexadecimal last bit above 64 bits breaks the tie")
        << "&H20000000000001000000000000000001" << Number(std::ldexp(9007199254740994.0, 72));

    // Correct rounding of decimals.
    QTest::newRow("one tenth") << "0.1" << Number(0.1);
    QTest::newRow("decimal tie rounds to even") << "9007199254740993" << Number(9007199254740992.0);
    QTest::newRow("digit far behind breaks the tie")
        << "9007199254740993.0000000000000001" << Number(9007199254740994.0);
    QTest::newRow("smallest normal") << "2.2250738585072014E-308" << Number(DBL_MIN);

    // Limits of a double.
    QTest::newRow("largest double") << "1.7976931348623157E+308" << Number(max);
    // Rounded to 15 digits, the largest double becomes a little more than any double can hold.
    // Reading must bring it back to the maximum, or that number could not survive being written
    // and read.
    QTest::newRow("15-digit form of the largest double") << "1.79769313486232E+308" << Number(max);
    QTest::newRow("beyond a double") << "1E309" << Number(max);
    QTest::newRow("negative beyond a double") << "-1E309" << Number(-max);
    QTest::newRow("beyond a double in D form") << "1D400" << Number(max);
    QTest::newRow("exponent beyond any integer") << "1E99999999999999999999999" << Number(max);
    QTest::newRow("smallest subnormal")
        << "4.94065645841247E-324" << Number(4.9406564584124654e-324);
    // Half the smallest subnormal is about 2.47E-324, so this value is nearer to zero.
    QTest::newRow("below half the smallest subnormal") << "2E-324" << Number(0);
    QTest::newRow("negative tiny reads as plus zero") << "-1E-400" << Number(0);
    QTest::newRow("negative exponent beyond any integer")
        << "-5E-99999999999999999999999" << Number(0);
}

void CommonTest::numericValue_reads_leading_number()
{
    QFETCH(QString, text);
    QFETCH(Number, expected);

    // Whether there is a number is compared first; only if both sides have one are their values
    // looked at, which keeps an empty optional from being dereferenced.
    const Number actual = leadingNumber(text);
    QVERIFY2(actual.has_value() == expected.has_value() &&
                 (!actual || sameDouble(*actual, *expected)),
             qPrintable(describe(actual) + u" instead of "_s + describe(expected)));
    // The same text through the function that returns a plain double, where no number becomes 0.
    QVERIFY(sameDouble(numericValue(text), expected.value_or(0.0)));
}

void CommonTest::numericValue_long_texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    const QString zeros = QString(5000, u'0');
    QTest::newRow("thousands of leading zeros") << zeros + u"42"_s << 42.0;
    // The 1 stands at the 5001st decimal place, so it is 10 to the -5001, and the exponent brings
    // it back to 1. The place of the digit and the exponent have to be added up before either is
    // judged too large or too small.
    QTest::newRow("thousands of fraction zeros") << u"0."_s + zeros + u"1E5001"_s << 1.0;
    QTest::newRow("thousands of whole digits and negative exponent")
        << u"1"_s + zeros + u"E-5000"_s << 1.0;
    QTest::newRow("a million nines") << QString(1'000'000, u'9') << DBL_MAX;
    // The value before the zeros is exactly halfway between two doubles, and the single 1 behind
    // 5000 zeros decides for the upper one. The next row leaves it out and the tie goes to the
    // even one.
    QTest::newRow("decimal tie broken after thousands of digits")
        << u"9007199254740993."_s + zeros + u"1"_s << 9007199254740994.0;
    QTest::newRow("decimal tie kept over thousands of zeros")
        << u"9007199254740993."_s + zeros << 9007199254740992.0;
    QTest::newRow("long blank run") << QString(100'000, u' ') + u"5"_s << 5.0;
    QTest::newRow("long ideographic space run") << QString(100'000, u'\u3000') + u"５"_s << 5.0;
    QTest::newRow("a million full-width nines") << QString(1'000'000, u'９') << DBL_MAX;
    // Only the final 3 counts in the exponent; the length of the digit run must not pass for a
    // large value.
    QTest::newRow("long exponent digit run") << u"1E"_s + zeros + u"3"_s << 1000.0;

    // Each hexadecimal digit is worth four bits, so 255 zeros after the 1 make 2^1020. One more
    // zero makes 2^1024, the first power of two beyond a double.
    QTest::newRow("hexadecimal 2^1020") << u"&H1"_s + QString(255, u'0') << std::ldexp(1.0, 1020);
    QTest::newRow("hexadecimal beyond a double") << u"&H1"_s + QString(256, u'0') << DBL_MAX;
    // 256 digits F are 2^1024 - 1, which is below that limit but rounds up to it, so the check for
    // overflow has to come after rounding.
    QTest::newRow("hexadecimal rounding past a double") << u"&H"_s + QString(256, u'F') << DBL_MAX;
    QTest::newRow("hexadecimal leading zeros") << u"&H"_s + zeros + u"1"_s << 1.0;
    // Octal digits are worth three bits: 341 zeros after the 1 make 2^1023, which still fits, and
    // with a 2 in front 2^1024, which does not.
    QTest::newRow("octal 2^1023") << u"&O1"_s + QString(341, u'0') << std::ldexp(1.0, 1023);
    QTest::newRow("octal beyond a double") << u"&O2"_s + QString(341, u'0') << DBL_MAX;
}

void CommonTest::numericValue_long_texts()
{
    QFETCH(QString, text);
    QFETCH(double, expected);

    QCOMPARE(numericValue(text), expected);
}

void CommonTest::plainDecimal_writes_number_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("minus zero") << -0.0 << "0";
    QTest::newRow("colour component") << 255.0 << "255";
    QTest::newRow("whole number with zeros") << 100000.0 << "100000";
    QTest::newRow("negative whole number") << -1.0 << "-1";
    QTest::newRow("fraction") << 2.5 << "2.5";
    QTest::newRow("below one has a leading zero") << 0.5 << "0.5";
    QTest::newRow("negative below one") << -0.25 << "-0.25";
    // The sum is 0.30000000000000004 as a double; at 15 significant digits the last part
    // disappears.
    QTest::newRow("binary noise is rounded away") << 0.1 + 0.2 << "0.3";
    QTest::newRow("one third") << 1.0 / 3 << "0.333333333333333";
    QTest::newRow("two thirds rounds up") << 2.0 / 3 << "0.666666666666667";
    QTest::newRow("15 digits across the point") << 123456789.123456789 << "123456789.123457";
    // This value and the next are held exactly by a double and need 16 digits, the last a 5. The
    // tie goes to the even neighbour, down to ...000 here and up to ...002 below.
    QTest::newRow("exact tie rounds down to even") << 100000000000000.5 << "100000000000000";
    QTest::newRow("exact tie rounds up to even") << 100000000000001.5 << "100000000000002";
    QTest::newRow("rounding carries into a new digit") << 9.9999999999999991 << "10";
    QTest::newRow("largest 15-digit whole number") << 999999999999999.0 << "999999999999999";

    QTest::newRow("1E15 takes exponent form") << 1e15 << "1E+15";
    QTest::newRow("1E16") << 1e16 << "1E+16";
    // The form is chosen after rounding: to 15 digits this is 1E+15, although the value itself is
    // below the limit.
    QTest::newRow("rounding up to 1E15 takes exponent form") << 999999999999999.9 << "1E+15";
    QTest::newRow("large with mantissa") << 12345678901234567.0 << "1.23456789012346E+16";
    QTest::newRow("three exponent digits") << 1.5e300 << "1.5E+300";
    QTest::newRow("1E100") << 1e100 << "1E+100";
    QTest::newRow("largest double") << DBL_MAX << "1.79769313486232E+308";
    QTest::newRow("negative largest double") << -DBL_MAX << "-1.79769313486232E+308";

    QTest::newRow("0.0001 stays plain") << 0.0001 << "0.0001";
    QTest::newRow("plain with digits after the zeros") << 0.00012345 << "0.00012345";
    // The lower limit also applies to the rounded value, so this counts as 0.0001 and is not
    // written with an exponent.
    QTest::newRow("rounding up to 0.0001 stays plain") << 0.000099999999999999999 << "0.0001";
    QTest::newRow("below 0.0001 takes exponent form") << 0.00001 << "1E-05";
    QTest::newRow("negative small") << -2.5e-10 << "-2.5E-10";
    // Fifteen digits would end in 0, which is left off like any zero at the end of a fraction.
    QTest::newRow("smallest normal") << DBL_MIN << "2.2250738585072E-308";
    QTest::newRow("smallest subnormal") << 4.9406564584124654e-324 << "4.94065645841247E-324";

    // Text has no form for infinities and NaN here: infinities are written like the largest double
    // of their sign, and NaN like 0.
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("infinity writes the largest double") << inf << "1.79769313486232E+308";
    QTest::newRow("minus infinity") << -inf << "-1.79769313486232E+308";
    QTest::newRow("NaN writes zero") << std::numeric_limits<double>::quiet_NaN() << "0";
}

void CommonTest::plainDecimal_writes_number()
{
    QFETCH(double, value);
    QFETCH(QString, expected);

    QCOMPARE(plainDecimal(value), expected);
}

// Over doubles of every magnitude: the form is what "%.15G" writes, and reading it back
// gives the 15-digit rounding of the value, saturated at the largest double.
void CommonTest::roundTrip_random_doubles()
{
    // The fixed seed gives the same sequence of bits on each run, so a value that fails comes up
    // again.
    std::mt19937_64 random(20240501);
    std::uniform_real_distribution<double> ordinary(-1e6, 1e6);
    for (int i = 0; i < 200'000; ++i) {
        double value;
        // One value in four is of ordinary size. The others are random bit patterns, whose
        // exponents spread over the whole range of a double, from subnormal to huge.
        if (i % 4 == 0) {
            value = ordinary(random);
        } else {
            const std::uint64_t bits = random();
            std::memcpy(&value, &bits, sizeof value);
            // A random pattern can be an infinity or NaN, and zero can carry a minus sign.
            // plainDecimal writes these differently from "%.15G", and plainDecimal_writes_number
            // covers them.
            if (!std::isfinite(value) || value == 0.0)
                continue;
        }
        const QString written = plainDecimal(value);
        const QString expectedForm = referenceForm(value, "%.15G");
        if (written != expectedForm)
            QFAIL(qPrintable(u"%1 written as %2 instead of %3"_s.arg(
                QString::number(value, 'g', 17), written, expectedForm)));

        const double readBack = numericValue(written);
        // "%.14e" has one digit before the point and fourteen after it, the same 15 significant
        // digits as "%.15G", so strtod gives the double that the written text stands for.
        const double rounded = referenceRead(referenceForm(value, "%.14e"));
        if (!sameDouble(readBack, rounded))
            QFAIL(qPrintable(u"%1 written as %2 reads back as %3 instead of %4"_s.arg(
                QString::number(value, 'g', 17), written, QString::number(readBack, 'g', 17),
                QString::number(rounded, 'g', 17))));
        // Writing the number read back must give the same text, so a value that is read and
        // written again and again does not drift.
        if (plainDecimal(readBack) != written)
            QFAIL(qPrintable(u"%1 is written differently once read back"_s.arg(written)));
    }
}

// A number typed with at most 15 significant digits is written with exactly those
// digits and reads back as the same double.
void CommonTest::roundTrip_short_decimals_are_kept()
{
    std::mt19937_64 random(7);
    // Fifteen is the number of decimal digits that a double preserves for certain; from sixteen
    // on, some typed numbers would come back changed.
    std::uniform_int_distribution<int> digitCount(1, 15);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> exponent(-300, 300);
    for (int i = 0; i < 50'000; ++i) {
        // The first digit is 1 to 9, since the remainder by 9 turns a drawn 9 into 0 and so into
        // the digit 1. A leading zero would make the number of significant digits smaller than it
        // looks.
        QString mantissa(1, QChar(u'1' + digit(random) % 9));
        const int count = digitCount(random);
        for (int d = 1; d < count; ++d)
            mantissa += QChar(u'0' + digit(random));
        // Zeros at the end would not appear in the digits compared below. The loop cannot empty
        // the mantissa, because its first digit is never 0.
        while (mantissa.endsWith(u'0'))
            mantissa.chop(1);
        // Mantissa 125 with exponent 17 gives "1.25E17", and a single digit gives a form such as
        // "5.E17", with nothing after the point. Odd steps are negative. Exponents within 300 keep
        // clear of overflow and of the subnormal numbers, which hold fewer digits.
        const QString typed = (i % 2 ? u"-"_s : QString()) + mantissa.left(1) + u"."_s +
                              mantissa.mid(1) + u"E"_s + QString::number(exponent(random));
        const double value = numericValue(typed);
        const QString written = plainDecimal(value);

        // Brings the written form down to its significant digits: 0.00125 becomes 000125 and then
        // 125, while 150000 loses the zeros at its end and leaves 15.
        QString writtenDigits = written.section(u'E', 0, 0);
        writtenDigits.remove(u'-').remove(u'.');
        while (writtenDigits.startsWith(u'0'))
            writtenDigits.remove(0, 1);
        while (writtenDigits.endsWith(u'0'))
            writtenDigits.chop(1);
        // The digits alone would not reveal a wrong sign or exponent, so the value read back has
        // to match as well.
        if (writtenDigits != mantissa || numericValue(written) != value)
            QFAIL(qPrintable(u"%1 written as %2"_s.arg(typed, written)));
    }
}
