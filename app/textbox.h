#pragma once

#include "common/editbox.h"
#include "platform/files/filepath.h"

#include <QPlainTextEdit>
#include <QTextBlock>

#include <memory>
#include <vector>

class QMimeData;

// The document's edit box. It keeps the document's text exactly, line ends included:
// QTextDocument turns every line end into a block break, so each break whose line end is
// not the document's usual one (the most common one of the text set last) is recorded
// as a property of the block that follows it, where undo and redo carry it. Positions
// and counts are in the document's units, in which CR LF counts two. Every break the box
// inserts itself (Enter, paste, drop, insertions) is the document's usual line end (CR LF
// in a new document), except in text this program put on the clipboard, which comes back
// exactly.
class TextBox final : public QPlainTextEdit, public EditBox
{
    Q_OBJECT

public:
    explicit TextBox(QWidget *parent = nullptr);
    ~TextBox() override;

    // Replaces the whole text, keeping its line ends, whose most common kind becomes the
    // document's usual line end; the edit cannot be undone.
    void setDocumentText(const QString &text);

    QString text() const override;
    // The line end of the document's breaks without a record: CR LF, LF or CR.
    QString usualLineEnd() const;
    int characterCount() const override;
    int selectionStart() const override;
    int selectionLength() const override;
    void setSelection(int start, int length) override;
    QString selectedText() const override;
    void replaceSelection(const QString &text) override;

    double fontSize() const override;
    void setFontSize(double points) override;
    void setFontFamily(const QString &family);
    void setTextColor(const QColor &colour) override;
    void setBackgroundColor(const QColor &colour) override;
    void setAlignment(Alignment alignment) override;

    // One level of undo: the first call reverses the last edit, the next one reverses
    // that undo, and so on.
    void undoLastEdit();
    // The redo keys: reverses the last undo when the last change was one, else nothing.
    void redoUndoneEdit();
    // Puts the selected text on the clipboard and removes it.
    void cutSelection();

    // For listeners of contentsChanged: a position of the document in the text's units,
    // and the text between two positions as text() gives it.
    int unitsBefore(int position) const;
    QString textBetween(int from, int to) const;

    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }

signals:
    // After every change of the text, whoever made it; never after a change of look.
    void textEdited();
    // The document's contentsChange, once the box has mended its line-end records, and
    // only where the text may have changed: never for an input-method event that left it
    // as it was. Also while the text is set afresh.
    void contentsChanged(int position, int removed, int added);
    // Files dragged from a file manager and dropped on the box, to be opened rather than
    // inserted; text dropped goes into the text as ever.
    void filesDropped(const QList<FilePath> &files);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData *source) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    class BreakMark;
    static const BreakMark *markOf(const QTextBlock &block);
    QChar lineEndIn(const QTextCharFormat &format) const;
    QChar lineEndBefore(const QTextBlock &block) const;
    struct LargeEdit;
    enum class LineEnds { Usual, AsGiven };
    struct LineRun;
    struct ContentsChange
    {
        int position;
        int removed;
        int added;
    };

    // Builds the document afresh from `text`, whose lines `runs` gives, keeping the
    // usual line end.
    void buildDocument(const QString &text, const std::vector<LineRun> &runs);
    void onContentsChange(int position, int removed, int added);
    void handleContentsChange(int position, int removed, int added);
    void insertRecordingLineEnds(QTextCursor &cursor, QStringView text);
    static std::vector<LineRun> runsOf(QStringView text);
    static QChar mostCommonLineEnd(const std::vector<LineRun> &runs);
    void insertRuns(QTextCursor &cursor, QStringView text, const std::vector<LineRun> &runs);
    void markBreaksIn(const QTextBlock &first, const QTextBlock &last);
    void insertWithUsualLineEnds(QTextCursor &cursor, QStringView text);
    void insertAtCaret(const QString &text, LineEnds lineEnds);
    void insertLines(QTextCursor &cursor, const QString &text, LineEnds lineEnds);
    void replaceOutsideTheStore(int from, int to, const QString &text, LineEnds lineEnds);
    bool isLargeEdit(const QTextCursor &cursor, qsizetype inserted) const;
    bool replacesLargeSelection(const QKeyEvent *event) const;
    void removeSelection() { replaceSelection(QString()); }
    void dropUnreachableHistory();
    int positionAt(int units) const;
    int breakLength(const QTextBlock &block) const; // of the line end before `block`

    // The line end of every break without a record (CR LF by the null character): the
    // most common one of the text set last, so that a document of one kind has no records.
    QChar m_usualLineEnd;
    int m_marks = 0;       // live BreakMarks: breaks whose line end is not the usual one
    int m_markedUnits = 0; // the units those line ends add over the usual one
    struct MarkedUnits
    {
        QTextBlock block;
        int position = -1; // where `block` started when counted; -1: nothing counted
        int units = 0;     // what the marks of the blocks up to `block` add
    };
    mutable MarkedUnits m_markedUnitsBefore; // counted last, for unitsBefore
    // Records went in since the text was set, so the text or its undo store may hold them.
    bool m_readRecordedBreaks = false;
    bool m_modified = false;
    bool m_loading = false;
    bool m_composing = false; // an input method shows text it has not committed yet
    // While an input-method event that may change nothing is handled: its changes.
    std::vector<ContentsChange> *m_inputMethodChanges = nullptr;
    bool m_undoing = false;
    bool m_undoChangedText = false;
    bool m_lastEditWasUndo = false;
    qint64 m_historyUnits = 0; // characters new edits added and removed since the text was set
    bool m_outsideTheStore = false;
    std::unique_ptr<LargeEdit> m_largeEdit; // the last edit, when it was large
};

// The local files that dragged data carries (a file manager's text/uri-list), if any.
QList<FilePath> droppedFiles(const QMimeData *data);
