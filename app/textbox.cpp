#include "textbox.h"

#include "common/crlf.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QMimeData>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <vector>

namespace {

// The clipboard format that carries this program's own text exactly, line ends and
// undecodable-byte escapes included, beside the plain text other programs read: the
// 16-bit characters as they are, in the machine's byte order.
const QString exactTextType = QStringLiteral("application/x-tessera-text");

// The redo keys of every desktop's key scheme, whichever scheme is in use.
bool isRedoKey(const QKeyEvent *event)
{
    const QKeyCombination key = event->keyCombination();
    return event->matches(QKeySequence::Redo) || key == (Qt::ControlModifier | Qt::Key_Y) ||
           key == (Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z);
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

TextBox::TextBox(QWidget *parent)
    : QPlainTextEdit(parent), m_record(*document()),
      m_undo(*this, m_record,
             [this](const QString &text, const TextEdit &edit) { buildDocument(text, edit); })
{
    setObjectName(QStringLiteral("Text"));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(document(), &QTextDocument::contentsChange, this, &TextBox::onContentsChange);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TextBox::refreshHighlights);
    connect(this, &TextBox::textEdited, this, &TextBox::refreshHighlights);
}

TextBox::~TextBox()
{
    // The record lets its marks go with the text, which no handler of the box hears.
    disconnect(document(), nullptr, this, nullptr);
}

void TextBox::setDocumentText(const QString &text)
{
    m_record.chooseUsualLineEnd(LineEndRecord::runsOf(text));
    buildDocument(text, {0, m_units, text, true});
}

void TextBox::buildDocument(const QString &text, TextEdit edit)
{
    {
        const QScopedValueRollback loading(m_loading, true);
        m_record.startText();
        document()->setUndoRedoEnabled(false);
        // The text goes in as one edit, so the layout hears of one change; inside an edit
        // block no cursor lays out a line.
        QTextCursor cursor(document());
        cursor.beginEditBlock();
        setPlainText(QString());
        m_record.insertExactly(cursor, text);
        // On again before the change is announced, so that listeners take it as an edit.
        document()->setUndoRedoEnabled(true);
        cursor.endEditBlock();
    }
    m_undo.forget();
    m_modified = true;
    m_units = m_record.characterCount();
    emit textEdited();
    emit edited(edit);
}

void TextBox::onContentsChange(int position, int removed, int added)
{
    m_record.forgetCountsFrom(position);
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
    m_undo.changed(removed, added);
    m_record.mend(position, added);
    m_modified = true;
    emit textEdited();
    tellEdit(position, added);
}

void TextBox::tellEdit(int position, int added)
{
    const int before = m_units;
    m_units = m_record.characterCount();
    static const QMetaMethod editedSignal = QMetaMethod::fromSignal(&TextBox::edited);
    if (!isSignalConnected(editedSignal))
        return;
    // The text before `position` is as it was, and so is the text after the range.
    const int end = document()->characterCount() - 1;
    const int from = std::min(position, end);
    const QString inserted = m_record.textBetween(from, std::clamp(position + added, from, end));
    emit edited(
        {m_record.unitsBefore(from), before - (m_units - int(inserted.size())), inserted, false});
}

QString TextBox::text() const
{
    return m_record.text();
}

QString TextBox::textBetween(int from, int to) const
{
    return m_record.textBetween(from, to);
}

int TextBox::characterCount() const
{
    return m_record.characterCount();
}

int TextBox::unitsBefore(int position) const
{
    return m_record.unitsBefore(position);
}

QString TextBox::usualLineEnd() const
{
    return m_record.usualLineEnd();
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
    cursor.setPosition(m_record.positionAt(start));
    cursor.setPosition(m_record.positionAt(start + length), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

QString TextBox::selectedText() const
{
    const QTextCursor cursor = textCursor();
    return textBetween(cursor.selectionStart(), cursor.selectionEnd());
}

void TextBox::replaceSelection(const QString &text)
{
    insertAtCaret(text, LineEndRecord::LineEnds::Usual);
}

void TextBox::replaceSelectionExactly(const QString &text)
{
    insertAtCaret(text, LineEndRecord::LineEnds::AsGiven);
}

void TextBox::insertAtCaret(const QString &text, LineEndRecord::LineEnds lineEnds)
{
    QTextCursor cursor = textCursor();
    if (text.isEmpty() && !cursor.hasSelection())
        return;
    if (m_undo.isLarge(cursor, text.size())) {
        m_undo.replaceLarge(cursor.selectionStart(), cursor.selectionEnd(), text, lineEnds);
        return;
    }
    m_undo.dropUnreachableHistory();
    cursor = textCursor();
    // Usually the format the new text would take records no line end, so its breaks are
    // the usual ones, and the box's own cursor can insert it directly, replacing the
    // selection as one edit.
    if (lineEnds == LineEndRecord::LineEnds::Usual && !text.isEmpty() &&
        !LineEndRecord::recordsLineEndAt(cursor)) {
        insertPlainText(text);
        ensureCursorVisible();
        return;
    }
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    m_record.insert(cursor, text, lineEnds);
    cursor.endEditBlock();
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
    m_undo.undoLastEdit();
}

// Backspace, Delete or a typed character over a selection large enough that the edit is
// made outside Qt's undo store.
bool TextBox::replacesLargeSelection(const QKeyEvent *event) const
{
    const QTextCursor cursor = textCursor();
    if (!m_undo.isLarge(cursor, 0))
        return false;
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        return true;
    const QString typed = event->text();
    return !typed.isEmpty() && typed.front().isPrint() &&
           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

void TextBox::redoUndoneEdit()
{
    if (m_undo.lastEditWasUndo())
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
    if (std::any_of(committed.cbegin(), committed.cend(), LineEndRecord::isBlockBreak)) {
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
                      LineEndRecord::LineEnds::AsGiven);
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
    const bool canToggle = m_undo.canUndo();
    const bool hasSelection = textCursor().hasSelection();
    const struct
    {
        const char *name;
        void (TextBox::*command)();
        bool enabled;
    } doors[] = {{"edit-undo", &TextBox::undoLastEdit, canToggle},
                 {"edit-redo", &TextBox::redoUndoneEdit, m_undo.lastEditWasUndo() && canToggle},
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

void TextBox::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    refreshHighlights();
}

void TextBox::setHighlightFinder(HighlightFinder finder)
{
    m_highlightFinder = std::move(finder);
    refreshHighlights();
}

// Marked once the events at hand are handled, so that a burst of scrolling or edits
// marks once.
void TextBox::refreshHighlights()
{
    if (m_highlightsPending || (!m_highlightFinder && extraSelections().isEmpty()))
        return;
    m_highlightsPending = true;
    QMetaObject::invokeMethod(this, &TextBox::markHighlights, Qt::QueuedConnection);
}

std::vector<std::pair<int, int>> TextBox::highlightsIn(const QTextBlock &first,
                                                       const QTextBlock &last) const
{
    std::vector<std::pair<int, int>> spans;
    if (!m_highlightFinder)
        return spans;
    // Where each line starts in their text.
    const int firstUnits = m_record.unitsBefore(first.position());
    std::vector<std::pair<qsizetype, QTextBlock>> lines;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        lines.emplace_back(m_record.unitsBefore(block.position()) - firstUnits, block);
        if (block == last)
            break;
    }
    const QString shown =
        m_record.textBetween(first.position(), last.position() + last.length() - 1);
    const auto positionOf = [&lines](qsizetype units) {
        const auto line = std::prev(
            std::upper_bound(lines.begin(), lines.end(), units,
                             [](qsizetype u, const auto &line) { return u < line.first; }));
        return line->second.position() +
               int(std::min<qsizetype>(units - line->first, line->second.length() - 1));
    };
    for (const TextSpan &span : m_highlightFinder(shown))
        spans.emplace_back(positionOf(span.start), positionOf(span.end()));
    return spans;
}

void TextBox::markHighlights()
{
    m_highlightsPending = false;
    QList<QTextEdit::ExtraSelection> marks;
    if (m_highlightFinder) {
        // The lines shown.
        const int bottom = viewport()->height();
        const QTextBlock first = firstVisibleBlock();
        QTextBlock last = first;
        while (last.next().isValid() &&
               blockBoundingGeometry(last).translated(contentOffset()).bottom() < bottom)
            last = last.next();
        QTextCharFormat format;
        QColor colour = palette().color(QPalette::Highlight);
        colour.setAlpha(highlightAlpha);
        format.setBackground(colour);
        for (const auto &[start, end] : highlightsIn(first, last)) {
            QTextCursor cursor(document());
            cursor.setPosition(start);
            cursor.setPosition(end, QTextCursor::KeepAnchor);
            marks.append({cursor, format});
        }
    }
    setExtraSelections(marks);
    emit highlightsChanged();
}
