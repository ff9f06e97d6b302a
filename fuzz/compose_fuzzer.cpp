// ComposeBarGraph and ComposeReadme over arbitrary field texts: no crash, and the texts
// keep their shape.

#include "fuzzinput.h"

#include "aids/compose.h"
#include "common/numericvalue.h"
#include "common/plaindecimal.h"
#include "readme/composereadme.h"
#include "readme/readmetexts.h"

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

const QString numberAlphabet = u"0123456789+-.eEdD&HhO \t\n,x"_s;
// Texts are drawn by 16-bit unit, so the emoji's two halves can be picked apart; together with the
// lone 0xDC82 this puts unpaired surrogates into the fields.
const QString fieldAlphabet = u"ab 1\r\n\t:=『』【】表\u3000😀"_s + QChar(0) + QChar(0xDC82);

// A box of the bar graph wizard: its text rewritten in plain decimal form, and the
// number read back from that.
double boxNumber(FuzzInput &in)
{
    const QString typed = in.text(40, numberAlphabet);
    // The outer read takes the rewritten form, not the typed text, so the result carries only the
    // digits that plainDecimal keeps.
    return numericValue(plainDecimal(numericValue(typed)));
}

void barGraph(FuzzInput &in)
{
    BarGraphNumbers numbers;
    // A byte below 0x20 (32 of 256 values) takes eight raw bytes as a double, so NaN and
    // infinities reach the composer too.
    numbers.max = in.byte() < 0x20 ? in.number() : boxNumber(in);
    for (double &value : numbers.values)
        value = in.byte() < 0x20 ? in.number() : boxNumber(in);
    const BarGraph graph = ComposeBarGraph(numbers);

    const QString head = u" \r\n"_s + barScaleLine.toString() + u"\r\n"_s;
    FUZZ_CHECK(graph.text.startsWith(head));
    // The head check above must come first, since sliced needs that many characters. Splitting
    // keeps empty parts, so there is at least one bar and a zero-length bar still counts.
    const QList<QStringView> bars = QStringView(graph.text).sliced(head.size()).split(u"\r\n");
    FUZZ_CHECK(bars.size() <= 5);
    for (qsizetype i = 0; i < bars.size(); ++i) {
        const bool last = i == bars.size() - 1;
        if (!graph.completed && last) {
            FUZZ_CHECK(bars[i] == barErrorText);
            continue;
        }
        FUZZ_CHECK(bars[i].size() <= fullBar && bars[i].count(barSquare) == bars[i].size());
    }
    // An error at the third bar leaves three lines; one at the fifth leaves five, which is why the
    // count alone does not prove completion.
    FUZZ_CHECK(graph.completed == (bars.size() == 5 && !graph.text.endsWith(barErrorText)));
}

void readme(FuzzInput &in)
{
    ReadmeFields f;
    for (QString *field :
         {&f.title, &f.genre, &f.dataName, &f.author, &f.year, &f.month, &f.monthPart, &f.kind,
          &f.systems, &f.runtime, &f.mail, &f.web, &f.environment, &f.archive, &f.number})
        *field = in.text(60, fieldAlphabet);
    const uint8_t choices = in.byte();
    f.copyright = choices & 1 ? ReadmeFields::Copyright::Waived : ReadmeFields::Copyright::Kept;
    f.liability = choices & 2 ? ReadmeFields::Liability::Author : ReadmeFields::Liability::None;
    const QStringList items = RedistributionItem::all();
    // The two values past the end of the list select free text instead of a listed item.
    const size_t item = in.below(size_t(items.size()) + 2);
    f.redistribution =
        item < size_t(items.size()) ? items[qsizetype(item)] : in.text(20, fieldAlphabet);
    const uint8_t sections = in.byte();
    for (int i = 0; i < ReadmeFields::SectionCount; ++i)
        f.sections[std::size_t(i)] = sections >> i & 1;

    const QString text = ComposeReadme(f);
    FUZZ_CHECK(text.startsWith(u"\r\n"_s) && text.endsWith(u"\r\n"_s));
    // The title must come through unchanged, even with line breaks or a NUL in it.
    FUZZ_CHECK(text.contains(u"【タイトル】 : "_s + f.title + u"\r\n"_s));
    FUZZ_CHECK(text.contains(u"製作者:"_s + f.author) || text.contains(u"製作者："_s + f.author));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    // An empty input reads as 0 here and so composes a readme from empty fields.
    if (in.byte() & 1)
        barGraph(in);
    else
        readme(in);
    return 0;
}
