#include "onelevelundo.h"

#include "app/backgroundrelease.h"

#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextDocument>

namespace {

// Qt's undo store keeps what an edit takes out for as long as the document lives. An edit
// of this many characters or more is made with the store off and undone from a record of
// its own.
constexpr int largeEdit = 1 << 16;

} // namespace

// A large edit as undo reverses it: the characters at `position`, `length` of them in the
// document's positions, replaced `replaced`, given exactly.
struct OneLevelUndo::LargeEdit
{
    int position;
    int length;
    QString replaced;

    ~LargeEdit() { releaseInBackground(std::move(replaced)); }
};

OneLevelUndo::OneLevelUndo(QPlainTextEdit &box, LineEndRecord &record,
                           std::function<void(const QString &, const TextEdit &)> rebuild)
    : m_box(box), m_record(record), m_rebuild(std::move(rebuild))
{
}

OneLevelUndo::~OneLevelUndo() = default;

void OneLevelUndo::forget()
{
    m_historyUnits = 0;
    m_largeEdit.reset();
    m_lastEditWasUndo = false;
}

void OneLevelUndo::changed(int removed, int added)
{
    // Undo and redo only relink text and records the store already holds.
    if (!m_undoing && !m_outsideTheStore) {
        m_historyUnits += qint64(removed) + added;
        m_largeEdit.reset();
    }
    if (m_undoing)
        m_undoChangedText = true;
    else
        m_lastEditWasUndo = false;
}

void OneLevelUndo::undoLastEdit()
{
    m_undoChangedText = false;
    m_undoing = true;
    if (m_largeEdit) {
        const std::unique_ptr<LargeEdit> edit = std::move(m_largeEdit);
        replaceLarge(edit->position, edit->position + edit->length, edit->replaced,
                     LineEndRecord::LineEnds::AsGiven);
    } else if (m_lastEditWasUndo) {
        m_box.redo();
    } else {
        m_box.undo();
    }
    m_undoing = false;
    if (m_undoChangedText)
        m_lastEditWasUndo = !m_lastEditWasUndo;
}

bool OneLevelUndo::canUndo() const
{
    const QTextDocument &document = *m_box.document();
    return m_largeEdit ||
           (m_lastEditWasUndo ? document.isRedoAvailable() : document.isUndoAvailable());
}

// An edit of `largeEdit` characters or more, or one that takes out the whole text. For
// the latter, building the document afresh costs about what the edit would, where the
// store would keep a record of every line it took out.
bool OneLevelUndo::isLarge(const QTextCursor &cursor, qsizetype inserted) const
{
    const int selected = cursor.selectionEnd() - cursor.selectionStart();
    return selected + inserted >= largeEdit ||
           (selected > 0 && selected == m_box.document()->characterCount() - 1);
}

// What the edit replaced is kept for undo. Qt's document keeps all text ever put into it
// even with the store off: an edit that brings most of the new text builds the document
// afresh, which costs about what inserting would, and leaves nothing of the old text
// behind.
void OneLevelUndo::replaceLarge(int from, int to, const QString &text,
                                LineEndRecord::LineEnds lineEnds)
{
    QTextDocument &document = *m_box.document();
    auto edit = std::make_unique<LargeEdit>(LargeEdit{from, 0, m_record.textBetween(from, to)});
    const int end = document.characterCount() - 1;
    QTextCursor cursor; // made once the text is in: Qt moves every live cursor at each line
    if (text.size() >= 4 * qsizetype(end - (to - from))) {
        const QString inserted =
            lineEnds == LineEndRecord::LineEnds::Usual ? m_record.withUsualLineEnds(text) : text;
        const int units = m_record.unitsBefore(from);
        const TextEdit told{units, m_record.unitsBefore(to) - units, inserted, true};
        m_rebuild(m_record.textBetween(0, from) + inserted + m_record.textBetween(to, end), told);
        m_undoChangedText = m_undoing;
        cursor = QTextCursor(&document);
        cursor.setPosition(document.characterCount() - 1 - (end - to));
    } else {
        cursor = QTextCursor(&document);
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        const QScopedValueRollback outside(m_outsideTheStore, true);
        document.setUndoRedoEnabled(false);
        cursor.beginEditBlock();
        cursor.removeSelectedText();
        m_record.insert(cursor, text, lineEnds);
        // On again before the change is announced, so that listeners take it as an edit.
        document.setUndoRedoEnabled(true);
        cursor.endEditBlock();
        // Switched off once more, the store lets Qt compact away the text taken out.
        document.setUndoRedoEnabled(false);
        document.setUndoRedoEnabled(true);
        m_historyUnits += text.size(); // what the document now keeps for good
    }
    edit->length = cursor.position() - from;
    m_largeEdit = std::move(edit);
    m_box.setTextCursor(cursor);
    m_box.ensureCursorVisible();
}

// Qt's undo store keeps what every edit took out, while the box undoes the last edit
// only. Should the small edits since the store was last emptied outweigh the text twice
// over, it is emptied before the next insertion (which stays undoable): Qt then lets go
// of the records, and compacts its own copy of the text once what no block holds any more
// outweighs the rest, so that memory follows the text and not the history of the
// session, and no edit waits for the document to be built afresh.
void OneLevelUndo::dropUnreachableHistory()
{
    constexpr qint64 allowance = 1 << 16;
    if (m_historyUnits <= 2 * qint64(m_record.characterCount()) + allowance)
        return;
    QTextDocument &document = *m_box.document();
    document.setUndoRedoEnabled(false);
    document.setUndoRedoEnabled(true);
    m_historyUnits = 0;
}
