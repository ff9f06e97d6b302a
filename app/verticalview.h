#pragma once

#include "app/verticallayout.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QTextBlock>

#include <memory>
#include <optional>
#include <unordered_map>

class TextBox;

// The document in vertical writing: columns top to bottom, right to left, over the edit
// box's own document, which it reads and never changes itself. Caret keys and clicks
// set the box's selection; every other key and the input method's events go to the box,
// so that every edit is the box's own.
class VerticalView final : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit VerticalView(TextBox &box, QWidget *parent = nullptr);
    ~VerticalView() override;

    // Where the caret is drawn for a document position (Qt's, in the box's document):
    // a bar across its column, in the viewport's coordinates; empty when not shown.
    QRectF caretRectangle(int position) const;
    // The cell that starts there: the caret's bar, a cell deep.
    QRectF cellRectangle(int position) const;
    // The document position nearest to a point of the viewport.
    int positionAt(QPointF point) const;
    // The cells of the document positions [from, to) on the screen, in global coordinates:
    // the part that shows; the caret's bar for an empty range; empty when none shows.
    QRect screenRectangle(int from, int to) const;
    // The matches of the box's highlight finder marked in the columns shown: document
    // positions [start, end), in order.
    const std::vector<std::pair<int, int>> &marks() const { return m_marks; }
    // Shows the caret, scrolling as little as needed.
    void ensureCaretVisible();
    // Takes up the box's font, colours and alignment again.
    void refresh();

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    TextBox *box() const { return &m_box; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Laid;
    // A column on screen: the block, its column, and the column's right edge.
    struct Shown
    {
        QTextBlock block;
        int column;
        qreal right;
    };
    // A column of the document: the block's number and the column in it.
    struct Place
    {
        int block = 0;
        int column = 0;
        bool operator==(const Place &) const = default;
        auto operator<=>(const Place &) const = default;
    };
    struct Hit
    {
        int position;
        bool foot; // below a wrapped column's last character
    };

    const Laid &laidOut(const QTextBlock &block) const;
    VerticalFont &glyphs() const;
    qreal em() const;
    qreal pitch() const;
    qreal margin() const;
    qreal columnHeight() const;
    qreal alignmentShift(const VerticalColumn &column) const;
    std::vector<Shown> shownColumns() const;
    Place placeOf(int position) const;
    qreal offsetIn(const Laid &laid, const VerticalColumn &column, int blockOffset) const;
    Hit positionIn(Place place, qreal offset) const;
    std::optional<Place> nextPlace(Place place, int steps) const;
    int cellEdge(int position, bool forward) const;
    void moveCaret(int position, bool keepAnchor);
    void setTop(Place place);
    void scrollColumns(int steps);
    void updateScrollBar();
    // The scroll bar counts columns: a line's columns once laid out, else an estimate
    // from its length. These keep the counts in step with the document.
    int estimatedColumns(const QTextBlock &block) const;
    void countColumns();
    void recountColumns(int first, int last, int addedBlocks);
    void noteColumns(int block, int columns) const;
    qint64 columnsBefore(int block) const;
    void scrollTo(int column);
    // Extends the selection to where the mouse is dragged, scrolling past the edges.
    void dragSelect();
    void onContentsChanged(int position, int removed, int added);
    void onCaretMoved();
    // Marks the matches in the columns shown again, once the events at hand are handled.
    void refreshMarks();
    void markMatches();
    int caretPosition() const;
    void paintColumn(QPainter &painter, const Shown &shown, int selectionStart,
                     int selectionEnd) const;

    TextBox &m_box;
    mutable std::unique_ptr<VerticalFont> m_font;
    mutable std::unordered_map<int, Laid> m_laid; // by block number
    int m_blockCount = 0;
    Place m_top;                 // the rightmost column shown
    qreal m_goal = -1;           // the offset down the column kept by Left, Right and the page keys
    bool m_atColumnFoot = false; // End leaves the caret at its column's foot
    int m_preeditCursor = 0;
    bool m_caretShown = true;
    bool m_settingScrollBar = false;
    mutable std::vector<int> m_columns; // of each block
    mutable qint64 m_totalColumns = 0;
    mutable std::optional<qint64> m_columnsBeforeTop;
    mutable bool m_scrollBarStale = false;
    std::vector<std::pair<int, int>> m_marks;
    bool m_marksPending = false;
    QRectF m_caretDrawn;
    QBasicTimer m_blink;
    QBasicTimer m_dragScroll; // while a drag is held beyond the left or right edge
    QPointF m_dragPoint;
};
