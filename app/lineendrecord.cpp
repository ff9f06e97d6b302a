#include "lineendrecord.h"

#include "common/crlf.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <optional>

namespace {

// The character-format property of a block break that holds its line end when that is
// not the usual one. It lives on the break character itself, so it goes when the break is
// deleted, whichever of the two blocks the document keeps, and undo brings it back.
constexpr int breakProperty = QTextFormat::UserProperty + 1;

// Line ends are named by their break character, CR LF by the null character.
int unitsOf(QChar lineEnd)
{
    return lineEnd.isNull() ? int(crLf.size()) : 1;
}

void appendLineEnd(QString &text, QChar lineEnd)
{
    if (lineEnd.isNull())
        text += crLf;
    else
        text += lineEnd;
}

// The line end recorded in `format`, if any.
std::optional<QChar> recordIn(const QTextFormat &format)
{
    const QVariant recorded = format.property(breakProperty);
    if (!recorded.isValid())
        return std::nullopt;
    const QString lineEnd = recorded.toString();
    return lineEnd == crLf ? QChar() : lineEnd.front();
}

// The format of a break character that stands for the line end `lineEnd`. Formats are
// shared, so the usual ones are built once.
QTextCharFormat recordOf(QChar lineEnd)
{
    static const auto record = [](QChar c) {
        QTextCharFormat format;
        format.setProperty(breakProperty, c.isNull() ? crLf : QString(c));
        return format;
    };
    static const QTextCharFormat lf = record(u'\n');
    static const QTextCharFormat cr = record(u'\r');
    static const QTextCharFormat crlf = record(QChar());
    return lineEnd == u'\n'   ? lf
           : lineEnd == u'\r' ? cr
           : lineEnd.isNull() ? crlf
                              : record(lineEnd);
}

// The line end most of the runs' breaks have: CR LF for a single line and on a tie with
// it, else the first seen of those that tie.
QChar mostCommonLineEnd(const std::vector<LineEndRecord::LineRun> &runs)
{
    std::vector<std::pair<QChar, qsizetype>> counts{{QChar(), 0}};
    for (const LineEndRecord::LineRun &run : runs) {
        auto found = std::find_if(counts.begin(), counts.end(),
                                  [&run](const auto &count) { return count.first == run.lineEnd; });
        if (found == counts.end())
            found = counts.insert(counts.end(), {run.lineEnd, 0});
        found->second += run.breaks;
    }
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto &a, const auto &b) { return a.second < b.second; })
        ->first;
}

// `text` with every paragraph separator, the document's own block break, made
// `lineEnd`, in one pass: a replace that grows the text moves its tail at each break.
QString withBreaksAs(QString text, QChar lineEnd)
{
    if (!lineEnd.isNull())
        return text.replace(QChar::ParagraphSeparator, lineEnd);
    const QChar *const begin = text.constData();
    const QChar *const end = begin + text.size();
    const qsizetype breaks = std::count(begin, end, QChar(QChar::ParagraphSeparator));
    if (breaks == 0)
        return text;
    QString result(text.size() + breaks, Qt::Uninitialized);
    QChar *out = result.data();
    for (const QChar *at = begin; at != end; ++at) {
        if (*at == QChar::ParagraphSeparator) {
            *out++ = crLf[0];
            *out++ = crLf[1];
        } else {
            *out++ = *at;
        }
    }
    return result;
}

} // namespace

// QTextCursor::insertText turns each of these into a block break; reading them in the same
// order as it does gives, break by break, the line end each block follows.
bool LineEndRecord::isBlockBreak(QChar c)
{
    const char16_t u = c.unicode();
    // Nearly every character lies between CR and U+FDD0 and is not the paragraph separator.
    if (u > u'\r' && u < 0xFDD0 && u != QChar::ParagraphSeparator)
        return false;
    return u == u'\n' || u == u'\r' || u == QChar::ParagraphSeparator || u == 0xFDD0 || u == 0xFDD1;
}

// The line end of the break before its block, where it differs from the document's usual
// one. It counts itself, and the units its line end adds over the usual one, in the record
// while it lives. A block's user data dies with the block, so the counts follow deletions
// without a scan; undo and redo bring the break's format back without it, which mend()
// makes good in the changed range, as it mends any mark that disagrees with its break.
class LineEndRecord::BreakMark final : public QTextBlockUserData
{
public:
    BreakMark(LineEndRecord &record, QChar lineEnd)
        : m_record(record), m_lineEnd(lineEnd),
          m_extraUnits(unitsOf(lineEnd) - unitsOf(record.m_usualLineEnd))
    {
        ++m_record.m_marks;
        m_record.m_markedUnits += m_extraUnits;
    }
    ~BreakMark() override
    {
        --m_record.m_marks;
        m_record.m_markedUnits -= m_extraUnits;
    }

    QChar lineEnd() const { return m_lineEnd; }
    int extraUnits() const { return m_extraUnits; }

private:
    LineEndRecord &m_record;
    const QChar m_lineEnd;
    const int m_extraUnits;
};

LineEndRecord::LineEndRecord(QTextDocument &document) : m_document(document) {}

LineEndRecord::~LineEndRecord()
{
    // The marks refer to the record: they go before it does.
    m_document.clear();
}

// Where `text` breaks its lines: runs of lines whose breaks are of one kind.
std::vector<LineEndRecord::LineRun> LineEndRecord::runsOf(QStringView text)
{
    std::vector<LineRun> runs;
    LineRun run{0, 0, QChar(), 0};
    const QChar *const begin = text.data();
    const QChar *const end = begin + text.size();
    for (const QChar *at = std::find_if(begin, end, isBlockBreak); at != end;
         at = std::find_if(at + 1, end, isBlockBreak)) {
        const bool isCrLf = *at == crLf[0] && at + 1 != end && at[1] == crLf[1];
        const QChar lineEnd = isCrLf ? QChar() : *at;
        if (lineEnd != run.lineEnd && run.breaks > 0) {
            runs.push_back(run);
            run = {run.end, run.end, lineEnd, 0};
        }
        run.lineEnd = lineEnd;
        ++run.breaks;
        if (isCrLf)
            ++at;
        run.end = at + 1 - begin;
    }
    run.end = text.size();
    runs.push_back(run);
    return runs;
}

void LineEndRecord::chooseUsualLineEnd(const std::vector<LineRun> &runs)
{
    m_usualLineEnd = mostCommonLineEnd(runs);
}

void LineEndRecord::insert(QTextCursor &cursor, QStringView text, LineEnds lineEnds)
{
    if (lineEnds == LineEnds::Usual)
        insertWithUsualLineEnds(cursor, text);
    else
        insertExactly(cursor, text);
}

// The text goes in by runs of lines whose breaks are of one kind, each run in the format
// that records that kind (none for the usual one): recording costs nothing beyond the
// breaks themselves. The characters of a run's lines carry the record too, which is
// harmless, since only a break character's format is read as a line end.
void LineEndRecord::insertExactly(QTextCursor &cursor, QStringView text,
                                  const std::vector<LineRun> &runs)
{
    for (const LineRun &run : runs) {
        const bool recorded = run.breaks > 0 && run.lineEnd != m_usualLineEnd;
        const QTextBlock before = cursor.block();
        cursor.insertText(QString::fromRawData(text.data() + run.start, run.end - run.start),
                          recorded ? recordOf(run.lineEnd) : QTextCharFormat());
        if (!recorded)
            continue;
        QTextBlock block = before;
        for (int i = 0; i < run.breaks; ++i) {
            block = block.next();
            block.setUserData(new BreakMark(*this, run.lineEnd));
        }
        m_readRecordedBreaks = true;
    }
}

void LineEndRecord::insertExactly(QTextCursor &cursor, QStringView text)
{
    insertExactly(cursor, text, runsOf(text));
}

void LineEndRecord::insertWithUsualLineEnds(QTextCursor &cursor, QStringView text)
{
    // New characters take the format of the one before the caret, which may be a break
    // with a recorded line end; the breaks inserted here are the document's usual ones,
    // which carry no record.
    QTextCharFormat format = cursor.charFormat();
    if (format.hasProperty(breakProperty)) {
        format.clearProperty(breakProperty);
        cursor.setCharFormat(format);
    }
    cursor.insertText(text.toString());
}

bool LineEndRecord::recordsLineEndAt(const QTextCursor &cursor)
{
    return cursor.charFormat().hasProperty(breakProperty);
}

QString LineEndRecord::withUsualLineEnds(QStringView text) const
{
    QString result;
    result.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isBlockBreak(text[i])) {
            result += text[i];
            continue;
        }
        if (text.mid(i).startsWith(crLf))
            ++i;
        appendLineEnd(result, m_usualLineEnd);
    }
    return result;
}

void LineEndRecord::forgetCountsFrom(int position)
{
    // A change up to the start of the block whose marks were counted may have changed
    // them, or taken the block away (setting the text takes every block away).
    if (position <= m_markedUnitsBefore.position)
        m_markedUnitsBefore = {};
}

void LineEndRecord::mend(int position, int added)
{
    if (!m_readRecordedBreaks)
        return;
    const QTextBlock first = m_document.findBlock(position);
    QTextBlock last = m_document.findBlock(position + added);
    if (!last.isValid())
        last = m_document.lastBlock();
    markBreaksIn(first, last);
}

void LineEndRecord::markBreaksIn(const QTextBlock &first, const QTextBlock &last)
{
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        // A block's character format is the format of the break before it.
        const QChar lineEnd = block.position() > 0 ? lineEndIn(block.charFormat()) : m_usualLineEnd;
        const BreakMark *mark = markOf(block);
        if (lineEnd != m_usualLineEnd && (!mark || mark->lineEnd() != lineEnd))
            block.setUserData(new BreakMark(*this, lineEnd));
        else if (lineEnd == m_usualLineEnd && mark)
            block.setUserData(nullptr);
        if (block == last)
            break;
    }
}

// The line end a break in `format` stands for.
QChar LineEndRecord::lineEndIn(const QTextCharFormat &format) const
{
    return recordIn(format).value_or(m_usualLineEnd);
}

// The mark of `block`, if its break is recorded; all user data of the document are marks.
const LineEndRecord::BreakMark *LineEndRecord::markOf(const QTextBlock &block)
{
    return static_cast<const BreakMark *>(block.userData());
}

// The line end of the break before `block`, from its mark.
QChar LineEndRecord::lineEndBefore(const QTextBlock &block) const
{
    const BreakMark *mark = m_marks > 0 ? markOf(block) : nullptr;
    return mark ? mark->lineEnd() : m_usualLineEnd;
}

int LineEndRecord::breakLength(const QTextBlock &block) const
{
    return unitsOf(lineEndBefore(block));
}

QString LineEndRecord::usualLineEnd() const
{
    QString lineEnd;
    appendLineEnd(lineEnd, m_usualLineEnd);
    return lineEnd;
}

QString LineEndRecord::textBetween(int from, int to) const
{
    if (from >= to)
        return {};
    // The document's own text holds a paragraph separator for each block break.
    QString text;
    if (constexpr int few = 8; to - from <= few) {
        // A key's worth, as listeners of every edit ask: read without a cursor.
        text.resize(to - from);
        for (int at = from; at < to; ++at)
            text[at - from] = m_document.characterAt(at);
        if (!text.contains(QChar::ParagraphSeparator))
            return text;
    } else if (from == 0 && to == m_document.characterCount() - 1) {
        text = m_document.toRawText();
    } else {
        QTextCursor range(&m_document);
        range.setPosition(from);
        range.setPosition(to, QTextCursor::KeepAnchor);
        text = range.selectedText();
    }
    if (m_marks == 0)
        return withBreaksAs(std::move(text), m_usualLineEnd);
    // No line end is longer than two units.
    QString result;
    result.reserve(text.size() + text.count(QChar::ParagraphSeparator));
    QTextBlock block = m_document.findBlock(from);
    qsizetype start = 0;
    for (qsizetype at = text.indexOf(QChar::ParagraphSeparator); at >= 0;
         at = text.indexOf(QChar::ParagraphSeparator, start)) {
        block = block.next();
        result += QStringView(text).mid(start, at - start);
        appendLineEnd(result, lineEndBefore(block));
        start = at + 1;
    }
    result += QStringView(text).mid(start);
    return result;
}

QString LineEndRecord::text() const
{
    return textBetween(0, m_document.characterCount() - 1);
}

int LineEndRecord::characterCount() const
{
    const int breaks = m_document.blockCount() - 1;
    return m_document.characterCount() - 1 + breaks * (unitsOf(m_usualLineEnd) - 1) + m_markedUnits;
}

int LineEndRecord::unitsBefore(int position) const
{
    const QTextBlock block = m_document.findBlock(position);
    const int units = position + block.blockNumber() * (unitsOf(m_usualLineEnd) - 1);
    if (m_marks == 0 || !block.isValid())
        return units;
    // Listeners ask near the last place, mostly further on: count the marks from there.
    MarkedUnits &known = m_markedUnitsBefore;
    if (known.position < 0 || known.block.blockNumber() > block.blockNumber())
        known = {m_document.firstBlock(), 0, 0};
    for (; known.block != block && known.block.isValid(); known.block = known.block.next()) {
        if (const BreakMark *mark = markOf(known.block.next()))
            known.units += mark->extraUnits();
    }
    if (!known.block.isValid()) { // never walk off the end, whatever happened before
        known = {m_document.firstBlock(), 0, 0};
        return unitsBefore(position);
    }
    known.position = block.position();
    return units + known.units;
}

int LineEndRecord::positionAt(int units) const
{
    if (units <= 0)
        return 0;
    if (units >= characterCount())
        return m_document.characterCount() - 1;
    int blockUnits = 0; // units before the current block
    for (QTextBlock block = m_document.firstBlock(); block.isValid(); block = block.next()) {
        if (block != m_document.firstBlock())
            blockUnits += breakLength(block);
        const int textLength = block.length() - 1;
        if (units <= blockUnits + textLength) {
            // Inside a surrogate pair: before it, as inside a CR LF.
            const int position = block.position() + (units - blockUnits);
            const bool splitsPair = units > blockUnits &&
                                    m_document.characterAt(position - 1).isHighSurrogate() &&
                                    m_document.characterAt(position).isLowSurrogate();
            return splitsPair ? position - 1 : position;
        }
        const QTextBlock next = block.next();
        if (next.isValid()) {
            const int nextBreak = breakLength(next);
            if (units < blockUnits + textLength + nextBreak)
                return block.position() + textLength; // inside a CR LF: before the CR
        }
        blockUnits += textLength;
    }
    return m_document.characterCount() - 1;
}
