// Finding and replacing over a text of every kind of line end, both widths of letters and
// katakana, hiragana, undecodable bytes and characters beyond the BMP.
#include "tests.h"

#include "common/textsearch.h"

#include <QTest>

using namespace Qt::StringLiterals;

using Spans = QList<TextSpan>;
// Checks finding, replacing, line starts and typed line numbers, mostly by tables: a function
// ending in _data fills the rows, and Qt Test runs its namesake once for each. Apart from one long
// text, the searches run over `sample`, so expected spans are offsets into it in UTF-16 units, and
// a change to that text shifts the ones behind it. everyMatch() gathers the spans by handing each
// match back to the search, and describe() turns them into text to compare. The metatype
// declarations let options and spans travel as table columns.
Q_DECLARE_METATYPE(SearchOptions)
Q_DECLARE_METATYPE(TextSpan)

static RegisterTest<TextSearchTest> registerTextSearch;

namespace {

// Positions are in the comments: lines start at 0, 5, 10, 14, 23 and 30.
const QString sample = u"データ\r\n"         // デ0 ー1 タ2 CR LF
                       u"ﾃﾞｰﾀ\n"             // ﾃ5 ﾞ6 ｰ7 ﾀ8 LF
                       u"でーた\r"           // で10 ー11 た12 CR
                       u"ＡＢＣ abc\r\n"     // Ａ14 ．．．a18 b19 c20 CR LF
                       u"\xDC81\xDC82x𠮷ﾃ\n" // two undecodable bytes 23 24, x25, 𠮷26, ﾃ28
                       u"end"_s;             // e30

// With no arguments, case, width and kana are all ignored; each argument makes one of them count,
// so plain(false, true) tells widths apart but still finds ＡＢＣ for ａｂｃ. The braces fill the
// options by position, the last being the switch for expressions.
SearchOptions plain(bool matchCase = false, bool matchWidth = false, bool matchKana = false)
{
    return {matchCase, matchWidth, matchKana, false};
}

SearchOptions regex(bool matchCase = false, bool matchWidth = false, bool matchKana = false)
{
    return {matchCase, matchWidth, matchKana, true};
}

// {{0, 3}, {5, 4}} becomes "(0,3)(5,4)", so a failed comparison prints the spans themselves; an
// empty list reads "none" instead of a blank.
QByteArray describe(const Spans &spans)
{
    QByteArray text;
    for (const TextSpan &span : spans)
        text += '(' + QByteArray::number(span.start) + ',' + QByteArray::number(span.length) + ')';
    return text.isEmpty() ? "none" : text;
}

Spans everyMatch(const TextSearch &search, const SearchText &text)
{
    Spans found;
    // The whole match goes back in, not just its end: an empty match ends where it starts, and a
    // search from that offset alone could find it again without end.
    for (TextSpan match = search.findAfter(text, {}); match.found();
         match = search.findAfter(text, match))
        found.append(match);
    return found;
}

} // namespace

void TextSearchTest::matchesForwardsAndBackwards_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<SearchOptions>("options");
    QTest::addColumn<Spans>("matches");

    // The second span is 4 long because half-width ﾃﾞ takes two units, 5 and 6, where デ and で take
    // one. Lengths follow the text, not the pattern.
    const Spans data = {{0, 3}, {5, 4}, {10, 3}};
    QTest::newRow("katakana finds both widths and hiragana") << u"データ"_s << plain() << data;
    QTest::newRow("half-width with its voiced mark finds all") << u"ﾃﾞｰﾀ"_s << plain() << data;
    QTest::newRow("hiragana finds all") << u"でーた"_s << plain() << data;
    QTest::newRow("width matched") << u"データ"_s << plain(false, true) << Spans{{0, 3}, {10, 3}};
    QTest::newRow("kana matched") << u"データ"_s << plain(false, false, true)
                                  << Spans{{0, 3}, {5, 4}};
    QTest::newRow("width and kana matched")
        << u"データ"_s << plain(false, true, true) << Spans{{0, 3}};
    QTest::newRow("half-width alone, width matched")
        << u"ﾃﾞｰﾀ"_s << plain(false, true) << Spans{{5, 4}};
    // Only the ﾃ at 28 is unvoiced: 0 and 10 hold voiced letters in one unit, and the ﾃ at 5
    // belongs with its mark at 6.
    QTest::newRow("unvoiced letter is not the voiced one") << u"テ"_s << plain() << Spans{{28, 1}};
    QTest::newRow("voiced mark alone is no part of a letter") << u"゛"_s << plain() << Spans{};
    QTest::newRow("voiced mark alone, width matched")
        << u"ﾞ"_s << plain(false, true) << Spans{{6, 1}};
    QTest::newRow("letters of both widths and cases")
        << u"abc"_s << plain() << Spans{{14, 3}, {18, 3}};
    QTest::newRow("case matched") << u"ABC"_s << plain(true) << Spans{{14, 3}};
    QTest::newRow("case and width matched") << u"ABC"_s << plain(true, true) << Spans{};
    QTest::newRow("full-width, width matched")
        << u"ａｂｃ"_s << plain(false, true) << Spans{{14, 3}};
    QTest::newRow("full-width space is a space") << u"Ｃ　ａ"_s << plain() << Spans{{16, 3}};
    // タ2, CR LF at 3 and 4, and ﾃﾞ at 5 and 6 make five units; ﾀ8, LF9 and で10 make three.
    QTest::newRow("line break matches CR LF and LF")
        << u"タ\nﾃﾞ"_s << plain() << Spans{{2, 5}, {8, 3}};
    QTest::newRow("line break matches CR") << u"た\nａ"_s << plain() << Spans{{12, 3}};
    QTest::newRow("CR LF typed is a line break")
        << u"ﾀ\r\nで"_s << plain() << Spans{{2, 5}, {8, 3}};
    QTest::newRow("every line end")
        << u"\n"_s << plain() << Spans{{3, 2}, {9, 1}, {13, 1}, {21, 2}, {29, 1}};
    // The bytes stand in the text as lone low surrogates, and even the same surrogate as a pattern
    // must not find one.
    QTest::newRow("undecodable byte matches nothing") << u"\xDC82"_s << plain() << Spans{};
    QTest::newRow("letter beside undecodable bytes") << u"X"_s << plain() << Spans{{25, 1}};
    QTest::newRow("beyond the BMP") << u"𠮷ﾃ"_s << plain() << Spans{{26, 3}};
    QTest::newRow("no match") << u"データベース"_s << plain() << Spans{};

    QTest::newRow("expression folds as the plain search")
        << u"デ.タ"_s << regex() << Spans{{0, 3}, {5, 4}, {10, 3}};
    QTest::newRow("expression, width matched")
        << u"[ﾃテ]"_s << regex(false, true, true) << Spans{{5, 1}, {28, 1}};
    QTest::newRow("expression \\n matches every line end")
        << u"\\n"_s << regex() << Spans{{3, 2}, {9, 1}, {13, 1}, {21, 2}, {29, 1}};
    QTest::newRow("expression anchors at line ends")
        << u"c$|^e"_s << regex() << Spans{{20, 1}, {30, 1}};
    QTest::newRow("expression ignores case") << u"A.C"_s << regex() << Spans{{14, 3}, {18, 3}};
    QTest::newRow("expression matches case") << u"A.C"_s << regex(true) << Spans{{14, 3}};
    // The x at 25 follows the bytes at 23 and 24, so the first branch would have to take in one of
    // them and the second both.
    QTest::newRow("expression never spans an undecodable byte")
        << u".x|\\W{2}x"_s << regex() << Spans{};
    // Folded to a half-width paren before compiling, this would open a group and fail isValid();
    // it has to stay valid and find nothing.
    QTest::newRow("full-width paren is a literal one") << u"（"_s << regex() << Spans{};
    QTest::newRow("expression beyond the BMP") << u"𠮷."_s << regex() << Spans{{26, 3}};
}

void TextSearchTest::matchesForwardsAndBackwards()
{
    QFETCH(QString, pattern);
    QFETCH(SearchOptions, options);
    QFETCH(Spans, matches);
    const SearchText text(sample);
    const TextSearch search(pattern, options);
    QVERIFY(search.isValid());
    QCOMPARE(describe(everyMatch(search, text)), describe(matches));
    if (matches.isEmpty()) {
        QVERIFY(!findForwards(search, text, 0, true).found());
        QVERIFY(!findBackwards(search, text, sample.size(), true).found());
        return;
    }
    // From each match to the next and the previous one; at the ends, on round to the other
    // end only with wrap-around.
    for (qsizetype i = 0; i < matches.size(); ++i) {
        const TextSpan &match = matches[i];
        const bool last = i + 1 == matches.size();
        const bool first = i == 0;
        QCOMPARE(findForwards(search, text, match.end(), false),
                 last ? TextSpan() : matches[i + 1]);
        // With a single match, wrap-around comes back to that same match, in this direction and
        // backwards.
        QCOMPARE(findForwards(search, text, match.end(), true), last ? matches[0] : matches[i + 1]);
        // A match that begins at the starting offset does not count: backwards from 5 in the first
        // row gives {0, 3}, not {5, 4}.
        QCOMPARE(findBackwards(search, text, match.start, false),
                 first ? TextSpan() : matches[i - 1]);
        QCOMPARE(findBackwards(search, text, match.start, true),
                 first ? matches.last() : matches[i - 1]);
    }
}

void TextSearchTest::replaceAllKeepsEverythingElse_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<SearchOptions>("options");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<QString>("expected");

    QTest::newRow("every form of a word")
        << u"でーた"_s << plain() << u"DATA"_s << qsizetype(3)
        << u"DATA\r\nDATA\nDATA\rＡＢＣ abc\r\n\xDC81\xDC82x𠮷ﾃ\nend"_s;
    // Case counts here, so ＡＢＣ stays and only the abc at 18 changes; the \n in the replacement
    // comes out as the \r\n handed to replaceAll().
    QTest::newRow("line break of the replacement takes the line end given")
        << u"abc"_s << plain(true) << u"a\nb"_s << qsizetype(1)
        << u"データ\r\nﾃﾞｰﾀ\nでーた\rＡＢＣ a\r\nb\r\n\xDC81\xDC82x𠮷ﾃ\nend"_s;
    QTest::newRow("line ends themselves, the bytes beside them kept")
        << u"\n"_s << plain() << u"|"_s << qsizetype(5)
        << u"データ|ﾃﾞｰﾀ|でーた|ＡＢＣ abc|\xDC81\xDC82x𠮷ﾃ|end"_s;
    // In the half-width line $1 is ﾃﾞ with both its units and $2 is ﾀ, which gives ﾀﾃﾞ$: groups
    // copy the original characters, not their folded forms, and $$ writes one dollar sign.
    QTest::newRow("groups take the text as it stands")
        << u"(.)ー(.)"_s << regex() << u"$2$1$$"_s << qsizetype(3)
        << u"タデ$\r\nﾀﾃﾞ$\nたで$\rＡＢＣ abc\r\n\xDC81\xDC82x𠮷ﾃ\nend"_s;
    QTest::newRow("group over a line end keeps it")
        << u"(c\\n)"_s << regex() << u"[$1]"_s << qsizetype(1)
        << u"データ\r\nﾃﾞｰﾀ\nでーた\rＡＢＣ ab[c\r\n]\xDC81\xDC82x𠮷ﾃ\nend"_s;
    // By line the count is 3 + 3 + 3 + 7 + 3 + 3 = 22: ﾃﾞ and 𠮷 count once each despite their two
    // units, and the two undecodable bytes are left out.
    QTest::newRow("anything but the undecodable bytes")
        << u"[^\\n]"_s << regex() << u"."_s << qsizetype(22)
        << u"...\r\n...\n...\r.......\r\n\xDC81\xDC82...\n..."_s;
    QTest::newRow("nothing found changes nothing")
        << u"zzz"_s << plain() << u"y"_s << qsizetype(0) << sample;
}

void TextSearchTest::replaceAllKeepsEverythingElse()
{
    QFETCH(QString, pattern);
    QFETCH(SearchOptions, options);
    QFETCH(QString, replacement);
    QFETCH(qsizetype, count);
    QFETCH(QString, expected);
    const SearchText text(sample);
    const Replaced replaced =
        replaceAll(TextSearch(pattern, options), text, replacement, u"\r\n"_s);
    QCOMPARE(replaced.count, count);
    // `text` replaces only the stretch between `from` and `to`, so the rest of the sample is
    // joined on before comparing; when nothing is found, the joined text must equal the sample.
    const QString whole = sample.left(replaced.from) + replaced.text + sample.mid(replaced.to);
    QCOMPARE(whole, expected);
}

void TextSearchTest::invalidExpressionsSayWhy()
{
    const TextSearch search(u"(デ"_s, regex());
    QVERIFY(!search.isValid());
    QVERIFY(!search.errorText().isEmpty());
    QVERIFY(search.errorOffset() >= 0);
    const SearchText text(sample);
    // An invalid expression has to behave like one without matches: no span in either direction,
    // even with wrap-around, and a count of 0.
    QVERIFY(!search.findNext(text, 0).found());
    QVERIFY(!findBackwards(search, text, sample.size(), true).found());
    QCOMPARE(replaceAll(search, text, u"x"_s, u"\n"_s).count, 0);
}

void TextSearchTest::emptyMatchesMoveOn_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<Spans>("matches");
    QTest::newRow("line starts") << u"^"_s
                                 << Spans{{0, 0}, {5, 0}, {10, 0}, {14, 0}, {23, 0}, {30, 0}};
    // Never inside a CR LF, a surrogate pair or a letter with its voiced mark.
    QTest::newRow("before every character of a line")
        << u"(?=[^\\n])"_s
        << Spans{{0, 0},  {1, 0},  {2, 0},  {5, 0},  {7, 0},  {8, 0},  {10, 0}, {11, 0},
                 {12, 0}, {14, 0}, {15, 0}, {16, 0}, {17, 0}, {18, 0}, {19, 0}, {20, 0},
                 {23, 0}, {24, 0}, {25, 0}, {26, 0}, {28, 0}, {30, 0}, {31, 0}, {32, 0}};
}

void TextSearchTest::emptyMatchesMoveOn()
{
    QFETCH(QString, pattern);
    QFETCH(Spans, matches);
    const SearchText text(sample);
    const TextSearch search(pattern, regex());
    QCOMPARE(describe(everyMatch(search, text)), describe(matches));
    // Takes the last match but one, so each row needs at least two.
    QCOMPARE(findBackwards(search, text, matches.last().start, false), matches[matches.size() - 2]);
    // A pattern that matches nothing but the empty string, over a long text, ends.
    const SearchText longText(QString(100000, u'a'));
    // One empty match before each of the 100000 letters and one at the end make 100001.
    QCOMPARE(replaceAll(TextSearch(u"b*"_s, regex()), longText, u"-"_s, u"\n"_s).count, 100001);
}

void TextSearchTest::lineStarts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("line");
    QTest::addColumn<qsizetype>("start");
    const QString mixed = u"a\r\nb\nc\rd"_s;
    QTest::newRow("first line") << mixed << qsizetype(1) << qsizetype(0);
    QTest::newRow("after CR LF") << mixed << qsizetype(2) << qsizetype(3);
    QTest::newRow("after LF") << mixed << qsizetype(3) << qsizetype(5);
    QTest::newRow("after CR") << mixed << qsizetype(4) << qsizetype(7);
    QTest::newRow("past the end: the last line") << mixed << qsizetype(99) << qsizetype(7);
    QTest::newRow("empty last line") << u"a\r\n"_s << qsizetype(5) << qsizetype(3);
    QTest::newRow("empty text") << QString() << qsizetype(3) << qsizetype(0);
    // The lines start at 0, 1, 3 and 4: CR LF at 1 and 2 ends the second line as a single line
    // end, so the third starts at 3.
    QTest::newRow("empty lines") << u"\n\r\n\r"_s << qsizetype(3) << qsizetype(3);
}

void TextSearchTest::lineStarts()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, line);
    QFETCH(qsizetype, start);
    QCOMPARE(lineStart(text, line), start);
}

void TextSearchTest::lineNumbersAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qsizetype>("line"); // 0: refused
    QTest::newRow("digits") << u"12"_s << qsizetype(12);
    QTest::newRow("full-width digits") << u"１２"_s << qsizetype(12);
    QTest::newRow("blanks around") << u" 3　"_s << qsizetype(3);
    // Too many digits give the largest value instead of a refusal; lineStart() takes a line past
    // the end as the last one.
    QTest::newRow("too large to hold")
        << u"99999999999999999999999"_s << std::numeric_limits<qsizetype>::max();
    QTest::newRow("zero") << u"0"_s << qsizetype(0);
    QTest::newRow("negative") << u"-1"_s << qsizetype(0);
    QTest::newRow("fraction") << u"1.5"_s << qsizetype(0);
    QTest::newRow("words") << u"abc"_s << qsizetype(0);
    QTest::newRow("digits of another script") << u"١٢"_s << qsizetype(0);
    QTest::newRow("nothing") << u" "_s << qsizetype(0);
}

void TextSearchTest::lineNumbersAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(qsizetype, line);
    // Line numbers start at 1, which leaves 0 free to stand for a refusal in the table.
    QCOMPARE(readLineNumber(typed).value_or(0), line);
}

#include "tst_textsearch.moc"
