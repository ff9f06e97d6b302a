#pragma once

#include "app/lineendrecord.h"
#include "app/textedit.h"

#include <QString>

#include <functional>
#include <memory>

class QPlainTextEdit;
class QTextCursor;

// The edit box's one level of undo: the first Undo reverses the last edit, the next one
// reverses that Undo, and so on. Small edits go through Qt's undo store; a large one
// (see isLarge) is made with the store off and undone from a record of its own, so that
// what a large Cut, Paste or Delete took out goes once the next edit has made it
// unreachable. It also keeps what the store holds in proportion to the text.
class OneLevelUndo
{
public:
    // `rebuild` builds the document afresh from a text, as the edit it is given.
    OneLevelUndo(QPlainTextEdit &box, LineEndRecord &record,
                 std::function<void(const QString &, const TextEdit &)> rebuild);
    ~OneLevelUndo();

    // The text was set afresh: nothing is left to undo.
    void forget();
    // The text changed by `removed` and `added` characters of the document.
    void changed(int removed, int added);

    void undoLastEdit();
    // Whether undoLastEdit has anything to reverse.
    bool canUndo() const;
    // Whether the last change was an undo, which the next undoLastEdit reverses.
    bool lastEditWasUndo() const { return m_lastEditWasUndo; }

    // Whether replacing the selection of `cursor` by `inserted` characters is a large
    // edit, made with replaceLarge.
    bool isLarge(const QTextCursor &cursor, qsizetype inserted) const;
    // Replaces the document positions from `from` to `to` by `text` as a large edit; the
    // caret ends behind the new text.
    void replaceLarge(int from, int to, const QString &text, LineEndRecord::LineEnds lineEnds);
    // Before a small edit: lets go of what no undo reaches any more, once it outweighs
    // the text.
    void dropUnreachableHistory();

private:
    struct LargeEdit;

    QPlainTextEdit &m_box;
    LineEndRecord &m_record;
    std::function<void(const QString &, const TextEdit &)> m_rebuild;
    bool m_undoing = false;
    bool m_undoChangedText = false;
    bool m_lastEditWasUndo = false;
    qint64 m_historyUnits = 0; // characters edits added and removed since the store was emptied
    bool m_outsideTheStore = false;
    std::unique_ptr<LargeEdit> m_largeEdit; // the last edit, when it was large
};
