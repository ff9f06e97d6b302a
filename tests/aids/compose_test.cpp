// The fixed tables and the composing operations of the writing aids, without windows.

#include "aidtests.h"

#include "aids/compose.h"
#include "aids/emoticons.h"
#include "aids/phrases.h"
#include "aids/pictures.h"
#include "aids/proverbs.h"

#include <QTest>

#include <cfloat>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QString crlf = u"\r\n"_s;
const QString scale = u"＿＿＿＿＿＿＿＿＿HF＿＿＿＿＿＿＿＿＿Max"_s;
const QString numberError = u"※数値エラー"_s;

QString squares(int count)
{
    return u"■"_s.repeated(count);
}

// The text of a graph with the given bars; when it ends in the error text, every bar
// is followed by a line break and the error text stands where the next bar would be.
QString graphText(const QList<int> &bars, bool endsInError)
{
    // The heading comes before every graph, a failed one included: graphText({}, true) is the
    // heading followed directly by the error text.
    QString text = u" "_s + crlf + scale + crlf;
    for (qsizetype i = 0; i < bars.size(); ++i) {
        text += squares(bars[i]);
        // A complete graph has no break after its last bar, so five bars have four breaks between
        // them. With an error the last bar needs one too, as the error text takes a line of its
        // own.
        if (endsInError || i + 1 < bars.size())
            text += crlf;
    }
    if (endsInError)
        text += numberError;
    return text;
}

// Expands a run notation: tokens separated by single blanks, a number n standing for n
// copies of `blank`, "_" for one ASCII space, anything else written out as it stands.
QString expandRuns(const QString &runs, QChar blank)
{
    // For example, "2 ~ _ ^" gives two blanks, a tilde, one ASCII space and a caret. The blanks
    // between tokens only separate them and do not reach the result.
    QString line;
    for (const QString &token : runs.split(u' ')) {
        bool isNumber = false;
        // toInt fails on tokens such as "~~" or "゜。", which are then copied whole. A digit can
        // therefore not be written as a character of the line.
        const int count = token.toInt(&isNumber);
        if (isNumber)
            line += QString(count, blank);
        else if (token == u"_"_s)
            line += u' ';
        else
            line += token;
    }
    return line;
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name with _data first,
// to fill the table of rows. QFETCH reads the columns by name and type, so both must match
// addColumn. The class is declared in a .cpp file, which is why its moc output has to be included
// at the end.
class ComposeTest : public QObject
{
    Q_OBJECT

private slots:
    void emoticonItems_data();
    void emoticonItems();
    void proverbEntries_data();
    void proverbEntries();
    void proverbTableShape();
    void phraseListsEndInTheirParticles_data();
    void phraseListsEndInTheirParticles();

    void characterLine_data();
    void characterLine();
    void characterLineCountIsBounded_data();
    void characterLineCountIsBounded();

    void letters_data();
    void letters();

    void barGraph_data();
    void barGraph();

    void phraseNumber_data();
    void phraseNumber();
    void randomSentence_data();
    void randomSentence();

    void pictureLines_data();
    void pictureLines();
    void pictureLengths_data();
    void pictureLengths();
};

void ComposeTest::emoticonItems_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("item");
    QTest::newRow("first") << 0 << u"(^_^)"_s;
    // Characters that are easily mistaken for their half-width or full-width twins are written as
    // escapes here, so that the expected form can be read from the code.
    QTest::newRow("full-width caret and slash") << 1 << u"(\uFF3Eo\uFF3E)\uFF0F"_s;
    QTest::newRow("half-width asterisks in full-width parentheses")
        << 3 << u"\uFF08*\u2312\u25BD\u2312*\uFF09"_s;
    QTest::newRow("spaces belong to the item") << 12 << u"( ; _ ; )"_s;
    QTest::newRow("half-width opening, full-width closing") << 14 << u"(\u00D7_\u00D7;\uFF09"_s;
    QTest::newRow("last") << 20 << u"（焦）"_s;
}

void ComposeTest::emoticonItems()
{
    QFETCH(int, position);
    QFETCH(QString, item);
    // A failed QCOMPARE leaves the test function, so the size is settled before a position is
    // used. Position 20 needs all 21 entries.
    QCOMPARE(emoticons.size(), 21u);
    QCOMPARE(emoticons[std::size_t(position)].toString(), item);
}

void ComposeTest::proverbEntries_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("proverb");
    QTest::addColumn<QString>("meaning");
    QTest::newRow("first") << 0 << u"青は藍より出でて藍より青し"_s
                           << u"弟子が師匠より優れていること。"_s;
    QTest::newRow("one inch ahead")
        << 3 << u"一寸先は闇"_s << u"すぐ先のことも定かではない様子。"_s;
    QTest::newRow("comma inside the proverb") << 6 << u"馬には乗ってみよ、人には添うてみよ"_s
                                              << u"実際に体験してみなければ良否は判断できない。"_s;
    QTest::newRow("position 10") << 10 << u"思い半ばに過ぐ"_s << u"十分に想像できる。"_s;
    QTest::newRow("five characters") << 27 << u"晴天の霹靂"_s << u"思いがけない事件や出来事。"_s;
    QTest::newRow("last") << 39 << u"雪に霜を加える"_s
                          << u"同様のものを加えることの例え。または無駄な努力。"_s;
}

void ComposeTest::proverbEntries()
{
    QFETCH(int, position);
    QFETCH(QString, proverb);
    QFETCH(QString, meaning);
    QCOMPARE(proverbs[std::size_t(position)].proverb.toString(), proverb);
    QCOMPARE(proverbs[std::size_t(position)].meaning.toString(), meaning);
}

// Checks the table as a whole: a repeated proverb fails inside the loop with its text as the
// message, and the final count then proves that there are exactly forty different entries.
// Position 39 in proverbEntries relies on that number.
void ComposeTest::proverbTableShape()
{
    QSet<QString> seen;
    for (const Proverb &entry : proverbs) {
        QVERIFY2(!seen.contains(entry.proverb.toString()), qPrintable(entry.proverb.toString()));
        seen.insert(entry.proverb.toString());
        QVERIFY2(entry.meaning.endsWith(u'。'), qPrintable(entry.meaning.toString()));
    }
    QCOMPARE(seen.size(), 40);
}

void ComposeTest::phraseListsEndInTheirParticles_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<QString>("ending");
    QTest::newRow("time") << int(PhraseList::Time) << u"、"_s;
    QTest::newRow("place") << int(PhraseList::Place) << u"で"_s;
    QTest::newRow("subject") << int(PhraseList::Subject) << u"が"_s;
    QTest::newRow("object") << int(PhraseList::Object) << u"を"_s;
    // The phrases of this list share no ending. Each string ends with the empty one, so the check
    // in the test passes for this row and only the other conditions count.
    QTest::newRow("manner") << int(PhraseList::Manner) << QString();
    QTest::newRow("ending") << int(PhraseList::Ending) << u"。"_s;
}

void ComposeTest::phraseListsEndInTheirParticles()
{
    QFETCH(int, list);
    QFETCH(QString, ending);
    QSet<QString> seen;
    for (QStringView phrase : randomPhrases[std::size_t(list)]) {
        QVERIFY(!phrase.isEmpty());
        QVERIFY2(phrase.endsWith(ending), qPrintable(phrase.toString()));
        for (QChar c : phrase) // digits are half-width
            QVERIFY2(!(c >= u'０' && c <= u'９'), qPrintable(phrase.toString()));
        seen.insert(phrase.toString());
    }
    // The set keeps equal phrases once, so a phrase repeated within a list leaves it short of
    // phrasesPerList.
    QCOMPARE(seen.size(), phrasesPerList);
}

// `inserts` is a column of its own because inserting an empty text differs from inserting nothing.
// An empty pattern with count 3 gives a present but empty string, whereas with count 0 it gives no
// string at all.
void ComposeTest::characterLine_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<double>("count");
    QTest::addColumn<bool>("inserts");
    QTest::addColumn<QString>("line");
    QTest::newRow("count 10 gives ten copies") << u"☆"_s << 10.0 << true << u"☆☆☆☆☆☆☆☆☆☆"_s;
    QTest::newRow("negative count inserts nothing") << u"☆"_s << -5.0 << false << QString();
    QTest::newRow("just below 0 inserts nothing") << u"☆"_s << -0.5 << false << QString();
    QTest::newRow("fraction is dropped") << u"☆"_s << 2.9 << true << u"☆☆"_s;
    QTest::newRow("count 0 inserts nothing") << u"☆"_s << 0.0 << false << QString();
    QTest::newRow("count below 1 inserts nothing") << u"☆"_s << 0.5 << false << QString();
    QTest::newRow("count 1 gives one copy") << u"☆"_s << 1.0 << true << u"☆"_s;
    QTest::newRow("two-character pattern") << u"ab"_s << 2.0 << true << u"abab"_s;
    QTest::newRow("empty pattern is an empty insertion") << QString() << 3.0 << true << QString();
    QTest::newRow("empty pattern, count 0: no insertion") << QString() << 0.0 << false << QString();
    // The bound counts copies, not characters: the pattern "ab" yields 200000 characters. It has
    // to apply before the count becomes an integer, since converting a double outside the
    // integer's range is undefined in C++.
    QTest::newRow("bound: 1E+150 gives 100000 copies")
        << u"ab"_s << 1e150 << true << u"ab"_s.repeated(100000);
    QTest::newRow("largest double is bounded too")
        << u"☆"_s << DBL_MAX << true << u"☆"_s.repeated(100000);
    // Comparisons with a value that is not a number are false, so a check of the form "count < 1"
    // would let it through. The condition has to be one that it fails, such as "count >= 1".
    QTest::newRow("not a number inserts nothing")
        << u"☆"_s << std::numeric_limits<double>::quiet_NaN() << false << QString();
}

void ComposeTest::characterLine()
{
    QFETCH(QString, pattern);
    QFETCH(double, count);
    QFETCH(bool, inserts);
    QFETCH(QString, line);
    const std::optional<QString> composed = ComposeCharacterLine(pattern, count);
    QCOMPARE(composed.has_value(), inserts);
    // The line before has already compared has_value() with `inserts`, so the optional holds a
    // text whenever it is dereferenced here.
    if (inserts)
        QCOMPARE(*composed, line);
}

// Covers the step from the typed text to the number. Only the upper side is bounded: a large
// negative number keeps its value, and characterLine shows that a negative count inserts nothing.
void ComposeTest::characterLineCountIsBounded_data()
{
    QTest::addColumn<QString>("countText");
    QTest::addColumn<double>("count");
    QTest::newRow("ordinary count") << u"10"_s << 10.0;
    QTest::newRow("at the bound") << u"100000"_s << 100000.0;
    QTest::newRow("above the bound") << u"100000.5"_s << 100000.0;
    QTest::newRow("far above the bound") << u"1E+150"_s << 100000.0;
    // The largest double is about 1.8E+308, so this text overflows one. It still counts as a large
    // number and gives the bound, unlike the letters in the last row, which give 0.
    QTest::newRow("exponent beyond a double") << u"1E+400"_s << 100000.0;
    QTest::newRow("large negative stays negative") << u"-1E+150"_s << -1e150;
    QTest::newRow("letters count 0") << u"abc"_s << 0.0;
}

void ComposeTest::characterLineCountIsBounded()
{
    QFETCH(QString, countText);
    QFETCH(double, count);
    // QCOMPARE treats doubles as equal within about one part in 10^12. The row 100000.5 differs
    // from the bound by far more than that, so it would still fail if it were not bounded.
    QCOMPARE(characterLineCount(countText), count);
}

// The two breaks in a row leave one empty line between the opening and the closing word.
void ComposeTest::letters_data()
{
    QTest::addColumn<int>("letter");
    QTest::addColumn<QString>("text");
    QTest::newRow("normal") << int(Letter::Normal) << u"拝啓\r\n\r\n敬具"_s;
    QTest::newRow("respectful") << int(Letter::Respectful) << u"謹啓\r\n\r\n敬具"_s;
    QTest::newRow("urgent") << int(Letter::Urgent) << u"急啓\r\n\r\n草々"_s;
    QTest::newRow("reply") << int(Letter::Reply) << u"拝復\r\n\r\n敬具"_s;
}

void ComposeTest::letters()
{
    QFETCH(int, letter);
    QFETCH(QString, text);
    QCOMPARE(ComposeLetter(Letter(letter)), text);
}

// A bar has w = value / max * 20 squares with the fraction dropped, so 80 of 100 gives 16. w must
// lie from 0 to 20; the first value outside ends the graph with the error text, the bars before it
// stay and `completed` is false.
void ComposeTest::barGraph_data()
{
    QTest::addColumn<double>("max");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("completed");

    const QList<double> initial = {100, 80, 60, 40, 20};
    QTest::newRow("initial texts")
        << 100.0 << initial << graphText({20, 16, 12, 8, 4}, false) << true;
    QTest::newRow("w 19.8 gives 19 squares")
        << 100.0 << QList<double>{99, 0, 0, 0, 0} << graphText({19, 0, 0, 0, 0}, false) << true;
    QTest::newRow("w 0.8 gives an empty line")
        << 100.0 << QList<double>{4, 0, 0, 0, 0} << graphText({0, 0, 0, 0, 0}, false) << true;
    QTest::newRow("w 6.67 gives 6 squares")
        << 3.0 << QList<double>{1, 1, 1, 1, 1} << graphText({6, 6, 6, 6, 6}, false) << true;
    // 0.3 / 0.3 is exactly 1 and gives the full 20 squares. The others are 6.67, 13.33, 20 and 10,
    // cut to 6, 13, 20 and 10.
    QTest::newRow("value equal to a fractional maximum is a full bar")
        << 0.3 << QList<double>{0.3, 0.1, 0.2, 0.3, 0.15} << graphText({20, 6, 13, 20, 10}, false)
        << true;
    QTest::newRow("maximum 0") << 0.0 << initial << graphText({}, true) << false;
    QTest::newRow("negative maximum") << -5.0 << initial << graphText({}, true) << false;
    QTest::newRow("first value above the maximum")
        << 100.0 << QList<double>{150, 80, 60, 40, 20} << graphText({}, true) << false;
    // 50 gives 10 squares and then -1 gives w = -0.2. Cut to a whole number that would be 0, an
    // acceptable bar, so the range has to be tested before the fraction is dropped. The valid
    // values after it are not drawn.
    QTest::newRow("negative value after a bar")
        << 100.0 << QList<double>{50, -1, 60, 40, 20} << graphText({10}, true) << false;
    // The same on the upper side: 101 gives w = 20.2, which would be cut to a full bar of 20. The
    // four bars before it remain.
    QTest::newRow("last value out of range") << 100.0 << QList<double>{100, 80, 60, 40, 101}
                                             << graphText({20, 16, 12, 8}, true) << false;
    QTest::newRow("maximum 1 and value 10: w 200")
        << 1.0 << QList<double>{10, 0, 0, 0, 0} << graphText({}, true) << false;
    // 1e300 / 1e-300 exceeds the largest double and becomes infinity, which must be found out of
    // range before it is converted to a number of squares.
    QTest::newRow("quotient beyond a double is out of range")
        << 1e-300 << QList<double>{1e300, 0, 0, 0, 0} << graphText({}, true) << false;
    // The division has to come before the multiplication by 20: DBL_MAX * 20 would overflow to
    // infinity, while DBL_MAX / DBL_MAX is 1.
    QTest::newRow("largest doubles: full bars") << DBL_MAX << QList<double>{DBL_MAX, 0, 0, 0, 0}
                                                << graphText({20, 0, 0, 0, 0}, false) << true;
    QTest::newRow("value that is not a number is out of range")
        << 100.0 << QList<double>{std::numeric_limits<double>::quiet_NaN(), 0, 0, 0, 0}
        << graphText({}, true) << false;
}

void ComposeTest::barGraph()
{
    QFETCH(double, max);
    QFETCH(QList<double>, values);
    QFETCH(QString, text);
    QFETCH(bool, completed);
    BarGraphNumbers numbers;
    numbers.max = max;
    // std::copy checks no length. Each row gives five values, one per bar; a longer row would
    // write past the end of the array.
    std::copy(values.begin(), values.end(), numbers.values.begin());
    const BarGraph graph = ComposeBarGraph(numbers);
    QCOMPARE(graph.text, text);
    QCOMPARE(graph.completed, completed);
}

// A random number r from 0 up to but not including 1 becomes a phrase number k from 1 to 10: the
// whole part of r * 10, plus 1. So 0.55 gives 5.5, then 5, then 6.
void ComposeTest::phraseNumber_data()
{
    QTest::addColumn<double>("r");
    QTest::addColumn<int>("k");
    QTest::newRow("0") << 0.0 << 1;
    // nextafter gives the neighbouring double, the closest value on the lower side of the step.
    // Together with the row 0.1 it pins the step from 1 to 2 to the exact place.
    QTest::newRow("just below 0.1") << std::nextafter(0.1, 0.0) << 1;
    QTest::newRow("0.1") << 0.1 << 2;
    QTest::newRow("0.55") << 0.55 << 6;
    QTest::newRow("0.9") << 0.9 << 10;
    QTest::newRow("just below 1") << std::nextafter(1.0, 0.0) << 10;
}

void ComposeTest::phraseNumber()
{
    QFETCH(double, r);
    QFETCH(int, k);
    // The member function of the same name hides the free function, so the scope operator is
    // needed to call the one under test.
    QCOMPARE(::phraseNumber(r), k);
}

// Draws count from 1, so draw 1 is the first phrase of its list. The six draws follow the order
// time, place, subject, object, manner, ending, with a line break before the first phrase and
// another after the fourth.
void ComposeTest::randomSentence_data()
{
    QTest::addColumn<PhraseDraws>("draws");
    QTest::addColumn<QString>("text");
    QTest::newRow("draws 1, 1, 1, 1, 1, 2")
        << PhraseDraws{1, 1, 1, 1, 1, 2}
        << u"\r\n19日未明、魚屋の前で空野さんが父さんを\r\n稲妻の如く扱いました。"_s;
    QTest::newRow("draws 10 everywhere")
        << PhraseDraws{10, 10, 10, 10, 10, 10}
        << u"\r\n村瀬が部長になった日、カラオケでジャパニーズボーイが国を\r\n微妙に孵化させました。"_s;
    // Six different numbers show whether a draw is applied to the wrong list, which the row with
    // 10 everywhere cannot.
    QTest::newRow("each list its own draw")
        << PhraseDraws{2, 8, 6, 4, 9, 7}
        << u"\r\n西暦2334年、東京タワーの中腹で動く歩道が昨日の残り物の鮭を\r\n普通に持って来日しました。"_s;
}

void ComposeTest::randomSentence()
{
    QFETCH(PhraseDraws, draws);
    QFETCH(QString, text);
    QCOMPARE(ComposeRandomSentence(draws), text);
}

// The lines are given in the notation of expandRuns because runs of spaces, above all at the end
// of a line, cannot be counted by eye. Snow and meadow use the ideographic space U+3000 as their
// blank, the sea the ASCII space.
void ComposeTest::pictureLines_data()
{
    QTest::addColumn<int>("picture");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("runs");
    QTest::addColumn<QChar>("blank");

    const QChar ideographic(0x3000);
    const QChar ascii(u' ');
    const int snow = int(Picture::Snow);
    const int meadow = int(Picture::Meadow);
    const int sea = int(Picture::Sea);
    QTest::newRow("snow 1")
        << snow << 0 << 31
        << u"゜。 1 。 1 。゜ 1 。 1 ゜ 1 ゜ 1 。 1 。 1 ゜ 1 ゜ 1 。゜ 1 ゜ 1 ゜ 1 。゜"_s
        << ideographic;
    QTest::newRow("snow 2: one ASCII space before the half-width stop")
        << snow << 1 << 31
        << u"。 1 。 1 。 1 ゜ 2 。 1 ゜ 3 。 1 ゜ 1 ゜。 2 。゜ 1 。 _ \uFF61 1 。"_s
        << ideographic;
    QTest::newRow("snow 3") << snow << 2 << 30
                            << u"1 ゜ 1 。。 1 ゜。゜ 2 。。 1 ゜ 2 ゜。 3 。 1 。゜ 3 。"_s
                            << ideographic;
    // The sum can be checked by hand: the numbers add up to 15 blanks and the letters to 9, which
    // makes the length of 24.
    QTest::newRow("meadow 1: three trailing ideographic spaces")
        << meadow << 0 << 24 << u"1 γ 2 γ 2 νγ 2 ν 2 ν 1 ν 1 γ 1 γ 3"_s << ideographic;
    QTest::newRow("meadow 2: ground line")
        << meadow << 1 << 20 << u"￣"_s.repeated(20) << ideographic;
    QTest::newRow("sea 1: four trailing spaces")
        << sea << 0 << 65 << u"6 ^ 4 ~ 8 ~ 8 ~ 10 ~ 6 ~ 3 ^ 4 ~ 3 ^ 4"_s << ascii;
    QTest::newRow("sea 2") << sea << 1 << 62
                           << u"3 ~ 6 ~ 1 ~ 5 ~ 2 ~ 2 ~ 4 ~ 2 ~ 5 ~ 1 ~ 3 ^ 6 ~ 4 ~~ 3 ~"_s
                           << ascii;
    QTest::newRow("sea 3: two trailing spaces")
        << sea << 2 << 58
        << u"1 ~ 1 ~ 2 ~ 1 ~~ 1 ~ 3 ~ 1 ~ 2 ~~ 1 ~ 3 ~~ 1 ~~ 2 ~ 1 ~ 1 ~ 2 ~ 1 ^ 2 ^ 1 ^ 2 ^ 2 ~~ 2"_s
        << ascii;
    QTest::newRow("sea 4: one trailing space")
        << sea << 3 << 55
        << u"~~ 1 ~~ 1 ^ 1 ~~ 1 ~~ 1 ^~ 1 ~ 1 ~~ 1 ^ 1 ^~ 1 ~ 1 ~ 1 ^~ 1 ^ 1 ~ 1 ~~ 1 ~ 1 ~ 1 ~~ 1 ^ 1 ~ 1 ~~ 1"_s
        << ascii;
    QTest::newRow("sea 5")
        << sea << 4 << 50
        << u"^~ 1 ~~ 1 ~~^~~~ 1 ~^ 1 ~ 1 ~~~^ 1 ^~~~^~ 1 ^~~~~ 1 ~~ 1 ~ 1 ^~~~^ 1 ~~~"_s << ascii;
}

void ComposeTest::pictureLines()
{
    QFETCH(int, picture);
    QFETCH(int, line);
    QFETCH(int, length);
    QFETCH(QString, runs);
    QFETCH(QChar, blank);
    const std::span<const QStringView> lines = ::pictureLines(Picture(picture));
    // The subscript of std::span is not checked, so a line number past the end has to fail here
    // first.
    QVERIFY(std::size_t(line) < lines.size());
    const QString text = lines[std::size_t(line)].toString();
    QCOMPARE(text, expandRuns(runs, blank));
    // The length is written down separately from the runs, so a slip in the notation that matched
    // the table by mistake would still show.
    QCOMPARE(text.size(), length);
}

// Each CR LF counts as two characters. Snow has lines of 31, 31 and 30, which is 92, and three
// breaks add 6 to make 98; the sea has 290 and five breaks, which make 300.
void ComposeTest::pictureLengths_data()
{
    QTest::addColumn<int>("picture");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("length");
    QTest::newRow("snow: 3 breaks and 92 characters") << int(Picture::Snow) << 3 << 98;
    QTest::newRow("meadow: 2 breaks and 44 characters") << int(Picture::Meadow) << 2 << 48;
    QTest::newRow("sea: 5 breaks and 290 characters") << int(Picture::Sea) << 5 << 300;
}

void ComposeTest::pictureLengths()
{
    QFETCH(int, picture);
    QFETCH(int, lines);
    QFETCH(int, length);
    const QString text = ComposePicture(Picture(picture));
    QCOMPARE(text.size(), length);
    QCOMPARE(text.count(crlf), lines);
    QCOMPARE(text.count(u'\r'), lines); // no other line ends
    QCOMPARE(text.count(u'\n'), lines);
    // Every line has its break in front of it and none behind, so there are as many breaks as
    // lines.
    QVERIFY(text.startsWith(crlf));
    QVERIFY(!text.endsWith(u'\n'));
    QStringList expected;
    for (QStringView line : ::pictureLines(Picture(picture)))
        expected << line.toString();
    // Because the text begins with a break, split returns an empty first piece, which mid(1)
    // drops. Snow with its three breaks gives four pieces, of which three are lines.
    QCOMPARE(text.split(crlf).mid(1), expected);
}

static RegisterTest<ComposeTest> registerComposeTest;

#include "compose_test.moc"
