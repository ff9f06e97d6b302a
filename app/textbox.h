#pragma once

#include "app/lineendrecord.h"
#include "app/onelevelundo.h"
#include "app/textedit.h"
#include "common/editbox.h"
#include "common/textsearch.h"
#include "platform/files/filepath.h"

#include <QPlainTextEdit>
#include <QTextBlock>

#include <functional>
#include <vector>

class QMimeData;

// The document's edit box. It keeps the document's text exactly, line ends included, in
// its LineEndRecord, and undoes one level deep with its OneLevelUndo. Positions and
// counts are in the document's units, in which CR LF counts two. Every break the box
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
    // As replaceSelection, but every line end of `text` goes in as it is given.
    void replaceSelectionExactly(const QString &text);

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

    // Marks in the lines shown the spans that `finder` gives: it gets their text, as
    // text() would give it, and returns spans within it. The marks follow scrolling and
    // edits; an empty finder clears them. A view of the same text calls the finder for
    // the lines it shows.
    // The alpha of the marks' colour, the palette's highlight, so that they read on every
    // colour scheme.
    static constexpr int highlightAlpha = 96;
    using HighlightFinder = std::function<std::vector<TextSpan>(QStringView shown)>;
    void setHighlightFinder(HighlightFinder finder);
    const HighlightFinder &highlightFinder() const { return m_highlightFinder; }
    // Marks the lines shown again, after what the finder finds has changed.
    void refreshHighlights();
    // What the finder finds in the lines from `first` to `last`: document positions
    // [start, end), in order; none without a finder.
    std::vector<std::pair<int, int>> highlightsIn(const QTextBlock &first,
                                                  const QTextBlock &last) const;

    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }

signals:
    // After every change of the text, whoever made it; never after a change of look.
    void textEdited();
    // After every change of the text, once the box has mended its line-end records: the
    // edit in the document's own units. Listeners need not ask the box anything.
    void edited(const TextEdit &edit);
    // The document's contentsChange, once the box has mended its line-end records, and
    // only where the text may have changed: never for an input-method event that left it
    // as it was. Also while the text is set afresh.
    void contentsChanged(int position, int removed, int added);
    // The finder or what it finds changed.
    void highlightsChanged();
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
    void resizeEvent(QResizeEvent *event) override;

private:
    struct ContentsChange
    {
        int position;
        int removed;
        int added;
    };

    // Builds the document afresh from `text`, keeping the usual line end, for `edit`.
    void buildDocument(const QString &text, TextEdit edit);
    void onContentsChange(int position, int removed, int added);
    void handleContentsChange(int position, int removed, int added);
    // Tells the listeners of edited of the change of `added` characters at `position`.
    void tellEdit(int position, int added);
    void insertAtCaret(const QString &text, LineEndRecord::LineEnds lineEnds);
    bool replacesLargeSelection(const QKeyEvent *event) const;
    void removeSelection() { replaceSelection(QString()); }
    void markHighlights();

    LineEndRecord m_record;
    OneLevelUndo m_undo;
    bool m_modified = false;
    bool m_loading = false;
    int m_units = 0;          // the length of the text after the last edit told
    bool m_composing = false; // an input method shows text it has not committed yet
    // While an input-method event that may change nothing is handled: its changes.
    std::vector<ContentsChange> *m_inputMethodChanges = nullptr;
    HighlightFinder m_highlightFinder;
    bool m_highlightsPending = false;
};

// The local files that dragged data carries (a file manager's text/uri-list), if any.
QList<FilePath> droppedFiles(const QMimeData *data);
