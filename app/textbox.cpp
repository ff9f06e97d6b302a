#include "textbox.h"

#include "app/backgroundrelease.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// The character-format property of a block break that holds its line end when that is
// not CR LF. It lives on the break character itself, so it goes when the break is
// deleted, whichever of the two blocks the document keeps, and undo brings it back.
constexpr int breakProperty = QTextFormat::UserProperty + 1;

const QString crLf = QStringLiteral("\r\n");

// Qt's undo store keeps what an edit takes out for as long as the document lives. An edit
// of this many characters or more is made with the store off and undone from a record of
// its own, so that a large Cut, Paste or Delete leaves nothing behind once the next edit
// has made it unreachable.
constexpr int largeEdit = 1 << 16;

// The clipboard format that carries this program's own text exactly, line ends and
// undecodable-byte escapes included, beside the plain text other programs read: the
// 16-bit characters as they are, in the machine's byte order.
const QString exactTextType = QStringLiteral("application/x-tessera-text");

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

// QTextCursor::insertText turns each of these into a block break; reading them in the same
// order as it does gives, break by break, the line end each block follows.
bool isBlockBreak(QChar c)
{
    const char16_t u = c.unicode();
    // Nearly every character lies between CR and U+FDD0 and is not the paragraph separator.
    if (u > u'\r' && u < 0xFDD0 && u != QChar::ParagraphSeparator)
        return false;
    return u == u'\n' || u == u'\r' || u == QChar::ParagraphSeparator || u == 0xFDD0 || u == 0xFDD1;
}

// The redo keys of every desktop's key scheme, whichever scheme is in use.
bool isRedoKey(const QKeyEvent *event)
{
    const QKeyCombination key = event->keyCombination();
    return event->matches(QKeySequence::Redo) || key == (Qt::ControlModifier | Qt::Key_Y) ||
           key == (Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z);
}

// `text` with each of its line breaks made `lineEnd`.
QString withLineEnd(QStringView text, QChar lineEnd)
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
        appendLineEnd(result, lineEnd);
    }
    return result;
}

// Whether the key is one of the desktop's standard keys (copy, select all, ...).
bool isStandardKey(const QKeyEvent *event)
{
    for (int key = QKeySequence::HelpContents; key <= QKeySequence::Cancel; ++key) {
        if (event->matches(QKeySequence::StandardKey(key)))
            return true;
    }
    return false;
}

// Alt, Ctrl or Meta held with a character key types nothing, as in every desktop's edit
// boxes; the box's standard keys still act. AltGr is no such modifier: it chooses the
// character typed.
bool typesNothing(const QKeyEvent *event)
{
    const QString typed = event->text();
    return !typed.isEmpty() && typed.front().isPrint() &&
           (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
           !isStandardKey(event);
}

} // namespace

QList<FilePath> droppedFiles(const QMimeData *data)
{
    static const QString uriList = QStringLiteral("text/uri-list");
    return data && data->hasFormat(uriList) ? localFilesOfUriList(data->data(uriList))
                                            : QList<FilePath>();
}

struct TextBox::LineRun
{
    qsizetype start;
    qsizetype end;
    QChar lineEnd;
    int breaks;
};

// Where `text` breaks its lines: runs of lines whose breaks are of one kind.
std::vector<TextBox::LineRun> TextBox::runsOf(QStringView text)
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

// The line end most of the runs' breaks have: CR LF for a single line and on a tie with
// it, else the first seen of those that tie.
QChar TextBox::mostCommonLineEnd(const std::vector<LineRun> &runs)
{
    std::vector<std::pair<QChar, qsizetype>> counts{{QChar(), 0}};
    for (const LineRun &run : runs) {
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

// The line end of the break before its block, where it differs from the document's usual
// one; reading it costs far less than reading the break's format. It counts itself, and
// the units its line end adds over the usual one, in the box while it lives. A block's
// user data dies with the block, so the counts follow deletions without a scan; undo and
// redo bring the record back without it, which the change handling mends in the changed
// range, as it mends any mark that disagrees with its break's record.
class TextBox::BreakMark final : public QTextBlockUserData
{
public:
    BreakMark(TextBox &box, QChar lineEnd)
        : m_box(box), m_lineEnd(lineEnd),
          m_extraUnits(unitsOf(lineEnd) - unitsOf(box.m_usualLineEnd))
    {
        ++m_box.m_marks;
        m_box.m_markedUnits += m_extraUnits;
    }
    ~BreakMark() override
    {
        --m_box.m_marks;
        m_box.m_markedUnits -= m_extraUnits;
    }

    QChar lineEnd() const { return m_lineEnd; }
    int extraUnits() const { return m_extraUnits; }

private:
    TextBox &m_box;
    const QChar m_lineEnd;
    const int m_extraUnits;
};

// The line end a break in `format` stands for.
QChar TextBox::lineEndIn(const QTextCharFormat &format) const
{
    return recordIn(format).value_or(m_usualLineEnd);
}

// The mark of `block`, if its break is recorded; all user data of the document are marks.
const TextBox::BreakMark *TextBox::markOf(const QTextBlock &block)
{
    return static_cast<const BreakMark *>(block.userData());
}

// The line end of the break before `block`, from its mark.
QChar TextBox::lineEndBefore(const QTextBlock &block) const
{
    const BreakMark *mark = m_marks > 0 ? markOf(block) : nullptr;
    return mark ? mark->lineEnd() : m_usualLineEnd;
}

// A large edit as undo reverses it: the characters at `position`, `length` of them in the
// document's positions, replaced `replaced`, given exactly.
struct TextBox::LargeEdit
{
    int position;
    int length;
    QString replaced;

    ~LargeEdit() { releaseInBackground(std::move(replaced)); }
};

TextBox::TextBox(QWidget *parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("Text"));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(document(), &QTextDocument::contentsChange, this, &TextBox::onContentsChange);
}

TextBox::~TextBox()
{
    // The marks refer to the box; let them go before it does.
    disconnect(document(), nullptr, this, nullptr);
    document()->clear();
}

void TextBox::setDocumentText(const QString &text)
{
    const std::vector<LineRun> runs = runsOf(text);
    m_usualLineEnd = mostCommonLineEnd(runs);
    buildDocument(text, runs);
}

void TextBox::buildDocument(const QString &text, const std::vector<LineRun> &runs)
{
    {
        const QScopedValueRollback loading(m_loading, true);
        m_readRecordedBreaks = false;
        document()->setUndoRedoEnabled(false);
        // The text goes in as one edit, so the layout hears of one change; inside an edit
        // block no cursor lays out a line.
        QTextCursor cursor(document());
        cursor.beginEditBlock();
        setPlainText(QString());
        insertRuns(cursor, text, runs);
        // On again before the change is announced, so that listeners take it as an edit.
        document()->setUndoRedoEnabled(true);
        cursor.endEditBlock();
    }
    m_historyUnits = 0;
    m_largeEdit.reset();
    m_lastEditWasUndo = false;
    m_modified = true;
    emit textEdited();
}

// The text goes in by runs of lines whose breaks are of one kind, each run in the format
// that records that kind (none for the usual one): recording costs nothing beyond the
// breaks themselves. The characters of a run's lines carry the record too, which is
// harmless, since only a break character's format is read as a line end.
void TextBox::insertRuns(QTextCursor &cursor, QStringView text, const std::vector<LineRun> &runs)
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

void TextBox::insertRecordingLineEnds(QTextCursor &cursor, QStringView text)
{
    insertRuns(cursor, text, runsOf(text));
}

void TextBox::onContentsChange(int position, int removed, int added)
{
    // A change up to the start of the block whose marks were counted may have changed
    // them, or taken the block away (setting the text takes every block away).
    if (position <= m_markedUnitsBefore.position)
        m_markedUnitsBefore = {};
    // Qt announces every input-method event as a change of its block, text or not.
    if (m_inputMethodChanges) {
        m_inputMethodChanges->push_back({position, removed, added});
        return;
    }
    handleContentsChange(position, removed, added);
    emit contentsChanged(position, removed, added);
}

void TextBox::handleContentsChange(int position, int removed, int added)
{
    if (m_loading || (removed == 0 && added == 0))
        return;
    // Undo and redo only relink text and records the store already holds.
    if (!m_undoing && !m_outsideTheStore) {
        m_historyUnits += qint64(removed) + added;
        m_largeEdit.reset();
    }
    if (m_readRecordedBreaks) {
        const QTextBlock first = document()->findBlock(position);
        QTextBlock last = document()->findBlock(position + added);
        if (!last.isValid())
            last = document()->lastBlock();
        markBreaksIn(first, last);
    }
    if (m_undoing)
        m_undoChangedText = true;
    else
        m_lastEditWasUndo = false;
    m_modified = true;
    emit textEdited();
}

void TextBox::markBreaksIn(const QTextBlock &first, const QTextBlock &last)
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

void TextBox::insertWithUsualLineEnds(QTextCursor &cursor, QStringView text)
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

QString TextBox::textBetween(int from, int to) const
{
    if (from >= to)
        return {};
    // The document's own text holds a paragraph separator for each block break.
    QString text;
    if (from == 0 && to == document()->characterCount() - 1) {
        text = document()->toRawText();
    } else {
        QTextCursor range(document());
        range.setPosition(from);
        range.setPosition(to, QTextCursor::KeepAnchor);
        text = range.selectedText();
    }
    if (m_marks == 0) {
        QString usual;
        appendLineEnd(usual, m_usualLineEnd);
        return text.replace(QChar::ParagraphSeparator, usual);
    }
    QString result;
    result.reserve(text.size() + text.size() / 8);
    QTextBlock block = document()->findBlock(from);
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

QString TextBox::text() const
{
    return textBetween(0, document()->characterCount() - 1);
}

int TextBox::characterCount() const
{
    const int breaks = document()->blockCount() - 1;
    return document()->characterCount() - 1 + breaks * (unitsOf(m_usualLineEnd) - 1) +
           m_markedUnits;
}

int TextBox::unitsBefore(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    const int units = position + block.blockNumber() * (unitsOf(m_usualLineEnd) - 1);
    if (m_marks == 0 || !block.isValid())
        return units;
    // Listeners ask near the last place, mostly further on: count the marks from there.
    MarkedUnits &known = m_markedUnitsBefore;
    if (known.position < 0 || known.block.blockNumber() > block.blockNumber())
        known = {document()->firstBlock(), 0, 0};
    for (; known.block != block && known.block.isValid(); known.block = known.block.next()) {
        if (const BreakMark *mark = markOf(known.block.next()))
            known.units += mark->extraUnits();
    }
    if (!known.block.isValid()) { // never walk off the end, whatever happened before
        known = {document()->firstBlock(), 0, 0};
        return unitsBefore(position);
    }
    known.position = block.position();
    return units + known.units;
}

int TextBox::breakLength(const QTextBlock &block) const
{
    return unitsOf(lineEndBefore(block));
}

int TextBox::positionAt(int units) const
{
    if (units <= 0)
        return 0;
    if (units >= characterCount())
        return document()->characterCount() - 1;
    int blockUnits = 0; // units before the current block
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
        if (block != document()->firstBlock())
            blockUnits += breakLength(block);
        const int textLength = block.length() - 1;
        if (units <= blockUnits + textLength) {
            // Inside a surrogate pair: before it, as inside a CR LF.
            const int position = block.position() + (units - blockUnits);
            const bool splitsPair = units > blockUnits &&
                                    document()->characterAt(position - 1).isHighSurrogate() &&
                                    document()->characterAt(position).isLowSurrogate();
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
    return document()->characterCount() - 1;
}

int TextBox::selectionStart() const
{
    return unitsBefore(textCursor().selectionStart());
}

int TextBox::selectionLength() const
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return 0;
    return unitsBefore(cursor.selectionEnd()) - unitsBefore(cursor.selectionStart());
}

void TextBox::setSelection(int start, int length)
{
    const int count = characterCount();
    start = std::clamp(start, 0, count);
    length = std::clamp(length, 0, count - start);
    QTextCursor cursor = textCursor();
    cursor.setPosition(positionAt(start));
    cursor.setPosition(positionAt(start + length), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

QString TextBox::selectedText() const
{
    const QTextCursor cursor = textCursor();
    return textBetween(cursor.selectionStart(), cursor.selectionEnd());
}

// Qt's document keeps all the text ever put into it and a record of all it took out,
// even once its undo store is emptied, while the box undoes the last edit only. Large
// edits keep out of the store; should the smaller ones since the text was last set
// outweigh the text twice over, the document is built afresh from its own text before the
// next insertion (which stays undoable), so that memory follows the text and not the
// history of the session. The text, the caret and selection, the scroll bars and the
// modified flag stay as they were, and no change is signalled.
void TextBox::dropUnreachableHistory()
{
    constexpr qint64 allowance = 1 << 16;
    if (m_historyUnits <= 2 * qint64(characterCount()) + allowance)
        return;
    const QTextCursor old = textCursor();
    const int anchor = unitsBefore(old.anchor());
    const int position = unitsBefore(old.position());
    const int horizontal = horizontalScrollBar()->value();
    const int vertical = verticalScrollBar()->value();
    const bool modified = m_modified;
    {
        const QSignalBlocker quiet(this);
        const QString kept = text();
        buildDocument(kept, runsOf(kept));
    }
    m_modified = modified;
    QTextCursor cursor = textCursor();
    cursor.setPosition(positionAt(anchor));
    cursor.setPosition(positionAt(position), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    horizontalScrollBar()->setValue(horizontal);
    verticalScrollBar()->setValue(vertical);
}

void TextBox::replaceSelection(const QString &text)
{
    insertAtCaret(text, LineEnds::Usual);
}

QString TextBox::usualLineEnd() const
{
    QString lineEnd;
    appendLineEnd(lineEnd, m_usualLineEnd);
    return lineEnd;
}

void TextBox::insertAtCaret(const QString &text, LineEnds lineEnds)
{
    QTextCursor cursor = textCursor();
    if (text.isEmpty() && !cursor.hasSelection())
        return;
    if (isLargeEdit(cursor, text.size())) {
        replaceOutsideTheStore(cursor.selectionStart(), cursor.selectionEnd(), text, lineEnds);
        return;
    }
    dropUnreachableHistory();
    cursor = textCursor();
    // Usually the format the new text would take records no line end, so its breaks are
    // the usual ones, and the box's own cursor can insert it directly, replacing the
    // selection as one edit.
    if (lineEnds == LineEnds::Usual && !text.isEmpty() &&
        !cursor.charFormat().hasProperty(breakProperty)) {
        insertPlainText(text);
        ensureCursorVisible();
        return;
    }
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    insertLines(cursor, text, lineEnds);
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TextBox::insertLines(QTextCursor &cursor, const QString &text, LineEnds lineEnds)
{
    if (lineEnds == LineEnds::Usual)
        insertWithUsualLineEnds(cursor, text);
    else
        insertRecordingLineEnds(cursor, text);
}

// Replaces the document positions from `from` to `to` by `text` as a large edit, keeping
// what it replaced for undo; the caret ends behind the new text. Qt's document keeps all
// text ever put into it even with the store off: an edit that brings most of the new
// text builds the document afresh, which costs about what inserting would, and leaves
// nothing of the old text behind.
void TextBox::replaceOutsideTheStore(int from, int to, const QString &text, LineEnds lineEnds)
{
    auto edit = std::make_unique<LargeEdit>(LargeEdit{from, 0, textBetween(from, to)});
    const int end = document()->characterCount() - 1;
    QTextCursor cursor; // made once the text is in: Qt moves every live cursor at each line
    if (text.size() >= 4 * qsizetype(end - (to - from))) {
        const QString inserted =
            lineEnds == LineEnds::Usual ? withLineEnd(text, m_usualLineEnd) : text;
        const QString replaced = textBetween(0, from) + inserted + textBetween(to, end);
        buildDocument(replaced, runsOf(replaced));
        m_undoChangedText = m_undoing;
        cursor = QTextCursor(document());
        cursor.setPosition(document()->characterCount() - 1 - (end - to));
    } else {
        cursor = QTextCursor(document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        const QScopedValueRollback outside(m_outsideTheStore, true);
        document()->setUndoRedoEnabled(false);
        cursor.beginEditBlock();
        cursor.removeSelectedText();
        insertLines(cursor, text, lineEnds);
        document()->setUndoRedoEnabled(true); // before the change is announced, as above
        cursor.endEditBlock();
        // Switched off once more, the store lets Qt compact away the text taken out.
        document()->setUndoRedoEnabled(false);
        document()->setUndoRedoEnabled(true);
        m_historyUnits += text.size(); // what the document now keeps for good
    }
    edit->length = cursor.position() - from;
    m_largeEdit = std::move(edit);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TextBox::cutSelection()
{
    if (!textCursor().hasSelection())
        return;
    copy();
    removeSelection();
}

double TextBox::fontSize() const
{
    return font().pointSizeF();
}

void TextBox::setFontSize(double points)
{
    QFont changed = font();
    changed.setPointSizeF(points);
    setFont(changed);
}

void TextBox::setFontFamily(const QString &family)
{
    QFont changed = font();
    changed.setFamilies({family});
    setFont(changed);
}

void TextBox::setTextColor(const QColor &colour)
{
    QPalette changed = palette();
    changed.setColor(QPalette::Active, QPalette::Text, colour);
    changed.setColor(QPalette::Inactive, QPalette::Text, colour);
    setPalette(changed);
}

void TextBox::setBackgroundColor(const QColor &colour)
{
    QPalette changed = palette();
    changed.setColor(QPalette::Active, QPalette::Base, colour);
    changed.setColor(QPalette::Inactive, QPalette::Base, colour);
    setPalette(changed);
}

void TextBox::setAlignment(Alignment alignment)
{
    QTextOption option = document()->defaultTextOption();
    switch (alignment) {
    case Alignment::Left:
        option.setAlignment(Qt::AlignLeft);
        break;
    case Alignment::Center:
        option.setAlignment(Qt::AlignHCenter);
        break;
    case Alignment::Right:
        option.setAlignment(Qt::AlignRight);
        break;
    }
    document()->setDefaultTextOption(option);
}

void TextBox::undoLastEdit()
{
    m_undoChangedText = false;
    m_undoing = true;
    if (m_largeEdit) {
        const std::unique_ptr<LargeEdit> edit = std::move(m_largeEdit);
        replaceOutsideTheStore(edit->position, edit->position + edit->length, edit->replaced,
                               LineEnds::AsGiven);
    } else if (m_lastEditWasUndo) {
        redo();
    } else {
        undo();
    }
    m_undoing = false;
    if (m_undoChangedText)
        m_lastEditWasUndo = !m_lastEditWasUndo;
}

// Whether replacing the selection of `cursor` by `inserted` characters is made outside
// Qt's undo store: an edit of `largeEdit` characters or more, or one that takes out the
// whole text. For the latter, building the document afresh costs about what the edit
// would, where the store would keep a record of every line it took out.
bool TextBox::isLargeEdit(const QTextCursor &cursor, qsizetype inserted) const
{
    const int selected = cursor.selectionEnd() - cursor.selectionStart();
    return selected + inserted >= largeEdit ||
           (selected > 0 && selected == document()->characterCount() - 1);
}

// Backspace, Delete or a typed character over a selection large enough that the edit is
// made outside Qt's undo store.
bool TextBox::replacesLargeSelection(const QKeyEvent *event) const
{
    const QTextCursor cursor = textCursor();
    if (!isLargeEdit(cursor, 0))
        return false;
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        return true;
    const QString typed = event->text();
    return !typed.isEmpty() && typed.front().isPrint() &&
           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

void TextBox::redoUndoneEdit()
{
    if (m_lastEditWasUndo)
        undoLastEdit();
}

void TextBox::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Undo)) {
        undoLastEdit();
        return;
    }
    if (isRedoKey(event)) {
        redoUndoneEdit();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        cutSelection();
        return;
    }
    if (typesNothing(event)) {
        event->accept();
        return;
    }
    if (replacesLargeSelection(event)) {
        const bool removes = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
        replaceSelection(removes ? QString() : event->text());
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // While an input method composes, Enter is its own to confirm the text.
        if (m_composing) {
            event->ignore();
            return;
        }
        // Enter never replaces a selection; without one it starts a line with the
        // document's usual line end.
        if (!textCursor().hasSelection())
            replaceSelection(crLf);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TextBox::inputMethodEvent(QInputMethodEvent *event)
{
    m_composing = !event->preeditString().isEmpty();
    const QString committed = event->commitString();
    if (std::any_of(committed.cbegin(), committed.cend(), isBlockBreak)) {
        // Committed line breaks go in as the document's usual ones, like every break the
        // box inserts.
        replaceSelection(committed);
        QInputMethodEvent rest(event->preeditString(), event->attributes());
        QPlainTextEdit::inputMethodEvent(&rest);
        return;
    }
    if (!committed.isEmpty() || event->replacementLength() > 0) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    // Without a commit or a replacement, the event can only take out the selection as a
    // composition starts; Qt announces it as a change of the block in any case, so the
    // changes are passed on only when the text lost the selection.
    std::vector<ContentsChange> changes;
    const int before = document()->characterCount();
    {
        const QScopedValueRollback collecting(m_inputMethodChanges, &changes);
        QPlainTextEdit::inputMethodEvent(event);
    }
    if (document()->characterCount() == before)
        return;
    for (const ContentsChange &change : changes)
        onContentsChange(change.position, change.removed, change.added);
}

QMimeData *TextBox::createMimeDataFromSelection() const
{
    const QString selected = selectedText();
    auto *data = new QMimeData;
    data->setText(selected);
    data->setData(exactTextType, QByteArray(reinterpret_cast<const char *>(selected.utf16()),
                                            selected.size() * qsizetype(sizeof(char16_t))));
    return data;
}

// Text this program put on the clipboard comes back exactly; text from other programs
// arrives with the document's usual line ends.
void TextBox::insertFromMimeData(const QMimeData *source)
{
    if (source->hasFormat(exactTextType)) {
        const QByteArray exact = source->data(exactTextType);
        insertAtCaret(QString(reinterpret_cast<const QChar *>(exact.constData()),
                              exact.size() / qsizetype(sizeof(char16_t))),
                      LineEnds::AsGiven);
    } else if (source->hasText()) {
        replaceSelection(source->text());
    }
}

void TextBox::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        QPlainTextEdit::dragEnterEvent(event);
}

void TextBox::dragMoveEvent(QDragMoveEvent *event)
{
    // Files go to no place in the text, so the caret does not follow them.
    if (!droppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        QPlainTextEdit::dragMoveEvent(event);
}

void TextBox::dropEvent(QDropEvent *event)
{
    const QList<FilePath> files = droppedFiles(event->mimeData());
    if (files.isEmpty()) {
        QPlainTextEdit::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    emit filesDropped(files);
}

// The box's own menu offers the one level of undo that the Edit menu and the keys give,
// and cuts and deletes as they do.
void TextBox::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu(event->pos());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool canToggle = m_largeEdit || (m_lastEditWasUndo ? document()->isRedoAvailable()
                                                             : document()->isUndoAvailable());
    const bool hasSelection = textCursor().hasSelection();
    const struct
    {
        const char *name;
        void (TextBox::*command)();
        bool enabled;
    } doors[] = {{"edit-undo", &TextBox::undoLastEdit, canToggle},
                 {"edit-redo", &TextBox::redoUndoneEdit, m_lastEditWasUndo && canToggle},
                 {"edit-cut", &TextBox::cutSelection, hasSelection},
                 {"edit-delete", &TextBox::removeSelection, hasSelection}};
    for (const auto &door : doors) {
        QAction *action = menu->findChild<QAction *>(QLatin1StringView(door.name));
        if (!action)
            continue;
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, door.command);
        action->setEnabled(door.enabled);
    }
    menu->popup(event->globalPos());
}
