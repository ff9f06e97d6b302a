/*
 * Shows the text of a TextBox as columns running from right to left, while the box keeps the text,
 * caret and selection and does the editing. laidOut() lays out a block on demand and caches it in
 * m_laid; m_top names the column at the right edge, and shownColumns() walks on from it, so that
 * painting, hit testing and caret geometry agree. Column counts are estimates until a block is
 * laid out, and the scroll bar works on their sum. Signals from the box bring edits, caret moves
 * and new highlights here. A change of font or height must empty m_laid before anything is
 * measured again.
 */
#include "verticalview.h"

#include "app/textbox.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGlyphRun>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextLayout>
#include <QVarLengthArray>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>

namespace {

// Blocks laid out beyond this many are let go, so that scrolling through a long
// document keeps only what is near the screen.
constexpr std::size_t keptBlocks = 1024;

// What a screen reader reads of the vertical view: the box's own text, caret and selection,
// with the characters' places on screen the view's.
class AccessibleVerticalView final : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit AccessibleVerticalView(VerticalView *view)
        : QAccessibleWidget(view, QAccessible::EditableText), m_view(view)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // QAccessibleInterface::textInterface() asks through this cast; without the branch a
        // screen reader would find a widget without text.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.multiLine = true;
        state.focusable = true;
        return state;
    }

    void selection(int index, int *start, int *end) const override
    {
        box()->selection(index, start, end);
    }
    int selectionCount() const override { return box()->selectionCount(); }
    void addSelection(int start, int end) override { box()->addSelection(start, end); }
    void removeSelection(int index) override { box()->removeSelection(index); }
    void setSelection(int index, int start, int end) override
    {
        box()->setSelection(index, start, end);
    }
    int cursorPosition() const override { return box()->cursorPosition(); }
    void setCursorPosition(int position) override { box()->setCursorPosition(position); }
    QString text(int start, int end) const override { return box()->text(start, end); }
    // Declaring text(start, end) hides the base's overload of the same name, so this one is
    // restated and hands on the widget's name and description.
    QString text(QAccessible::Text t) const override { return QAccessibleWidget::text(t); }
    int characterCount() const override { return box()->characterCount(); }
    QString attributes(int offset, int *start, int *end) const override
    {
        return box()->attributes(offset, start, end);
    }
    QRect characterRect(int offset) const override
    {
        // The cell comes in viewport coordinates and is empty for a character whose column is not
        // on screen; such a character gets an empty rectangle, not a guess.
        const QRectF cell = m_view->cellRectangle(offset);
        if (cell.isEmpty())
            return {};
        return cell.toAlignedRect().translated(m_view->viewport()->mapToGlobal(QPoint(0, 0)));
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return m_view->positionAt(m_view->viewport()->mapFromGlobal(point));
    }
    void scrollToSubstring(int start, int) override
    {
        // Scrolling follows the caret, so the caret is moved to the start of the substring; its
        // end is not used. The explicit call below matters when the caret already stands there and
        // no move is signalled.
        box()->setCursorPosition(start);
        m_view->ensureCaretVisible();
    }

private:
    QAccessibleTextInterface *box() const
    {
        // Qt's accessibility cache owns the interface, so it is looked up for each call and
        // neither kept nor deleted here.
        QAccessibleInterface *box = QAccessible::queryAccessibleInterface(m_view->box());
        return box->textInterface();
    }

    VerticalView *m_view;
};

QAccessibleInterface *accessibleVerticalView(const QString &, QObject *object)
{
    // A null answer for other objects leaves them to the other installed factories.
    auto *view = qobject_cast<VerticalView *>(object);
    return view ? new AccessibleVerticalView(view) : nullptr;
}

} // namespace

// A block laid out in columns, with the input method's composition where it shows one.
struct VerticalView::Laid
{
    // The block's text with the composition inserted at preeditAt, so line offsets and block
    // offsets part from there on.
    QString text;
    VerticalLine line;
    int preeditAt = -1; // in the block's offsets
    int preeditLength = 0;
    std::vector<QTextLayout::FormatRange> marked; // of the composition, in the line's offsets

    // With a composition of 2 at offset 3, block offset 2 stays 2, 3 becomes 5 and 4 becomes 6:
    // the position of the composition itself maps to behind it.
    int lineOffset(int blockOffset) const
    {
        return preeditAt >= 0 && blockOffset >= preeditAt ? blockOffset + preeditLength
                                                          : blockOffset;
    }
    // The way back: with a composition of 2 at offset 3, line offsets 3, 4 and 5 all give 3, since
    // composed characters have no positions of their own in the document.
    int blockOffset(int lineOffset) const
    {
        if (preeditAt < 0 || lineOffset < preeditAt)
            return lineOffset;
        return lineOffset < preeditAt + preeditLength ? preeditAt : lineOffset - preeditLength;
    }
    bool inPreedit(int lineOffset) const
    {
        return preeditAt >= 0 && lineOffset >= preeditAt && lineOffset < preeditAt + preeditLength;
    }
};

VerticalView::VerticalView(TextBox &box, QWidget *parent) : QAbstractScrollArea(parent), m_box(box)
{
    setObjectName(QStringLiteral("VerticalText"));
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Columns run from right to left: the start of the document is at the right.
    horizontalScrollBar()->setInvertedAppearance(true);
    horizontalScrollBar()->setInvertedControls(true);
    // updateScrollBar() raises the flag while it sets the bar; otherwise its own setValue() would
    // come back here as if the user had scrolled.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_settingScrollBar)
            scrollTo(value);
    });
    connect(&box, &TextBox::contentsChanged, this, &VerticalView::onContentsChanged);
    connect(&box, &QPlainTextEdit::cursorPositionChanged, this, &VerticalView::onCaretMoved);
    connect(&box, &QPlainTextEdit::selectionChanged, viewport(), qOverload<>(&QWidget::update));
    // The box marks its own lines again after every edit and every change of the search,
    // and then says so: the view follows it for both.
    connect(&box, &TextBox::highlightsChanged, this, &VerticalView::refreshMarks);
    // Font and palette changes of the box arrive through eventFilter().
    box.installEventFilter(this);
    // onContentsChanged() compares against this count to learn how many blocks an edit added or
    // took away.
    m_blockCount = box.document()->blockCount();
    // A static initialiser runs once per process, so the factory is installed a single time
    // however many views are made.
    static const bool accessible = [] {
        QAccessible::installFactory(accessibleVerticalView);
        return true;
    }();
    Q_UNUSED(accessible);
}

VerticalView::~VerticalView() = default;

// Made at first use and dropped by refresh(), so the next use takes the box's current font. A
// reference from here does not outlive a refresh().
VerticalFont &VerticalView::glyphs() const
{
    if (!m_font)
        m_font = std::make_unique<VerticalFont>(m_box.font());
    return *m_font;
}

qreal VerticalView::em() const
{
    return glyphs().em();
}

// Columns stand half a cell apart.
qreal VerticalView::pitch() const
{
    // Rounded up to whole pixels: an em of 16 gives 24, an em of 15 gives 22.5 and so 23.
    return std::ceil(em() * 1.5);
}

qreal VerticalView::margin() const
{
    return std::ceil(em() / 2);
}

// Falls to zero or below in a viewport no taller than its two margins, hence the lower bounds in
// alignmentShift() and estimatedColumns().
qreal VerticalView::columnHeight() const
{
    return viewport()->height() - 2 * margin();
}

// The View menu's alignment sets columns at the top, in the middle or at the foot.
qreal VerticalView::alignmentShift(const VerticalColumn &column) const
{
    const Qt::Alignment alignment = m_box.document()->defaultTextOption().alignment();
    // Never negative, so a column longer than the view starts at the top margin and is not pushed
    // above it. In a height of 300, a column of 220 leaves 80: centred it moves down 40, at the
    // foot 80.
    const qreal room = std::max<qreal>(0, columnHeight() - column.length);
    if (alignment & Qt::AlignHCenter)
        return std::floor(room / 2);
    if (alignment & Qt::AlignRight)
        return room;
    return 0;
}

// Gives the cached layout or makes one. The reference points into m_laid and lasts until its entry
// is erased or the cache is emptied, which a call for another block does once the cache is full.
const VerticalView::Laid &VerticalView::laidOut(const QTextBlock &block) const
{
    const int number = block.blockNumber();
    if (const auto found = m_laid.find(number); found != m_laid.end())
        return found->second;
    // Everything goes at once, with no order of use kept; blocks still on screen are laid out
    // again when next asked for.
    if (m_laid.size() >= keptBlocks)
        m_laid.clear();
    Laid laid;
    laid.text = block.text();
    // The composition shows in the caret's block, in the box's own layout of it; other
    // blocks are not asked for a layout, which the document would make for each.
    const bool caretBlock = block.contains(caretPosition());
    const QTextLayout *layout = caretBlock ? block.layout() : nullptr;
    if (layout && !layout->preeditAreaText().isEmpty()) {
        laid.preeditAt = layout->preeditAreaPosition();
        laid.preeditLength = int(layout->preeditAreaText().size());
        laid.text.insert(laid.preeditAt, layout->preeditAreaText());
        // The input method marks the segment being converted with a background.
        for (const QTextLayout::FormatRange &range : layout->formats()) {
            // Ranges without a background are passed over, as paintColumn() underlines the whole
            // composition itself.
            if (range.format.hasProperty(QTextFormat::BackgroundBrush))
                laid.marked.push_back(range);
        }
    }
    laid.line = layOutVerticalLine(laid.text, glyphs(), columnHeight());
    // Even this const path corrects the column counts, which therefore grow exact as blocks come
    // into view.
    noteColumns(number, int(laid.line.columns.size()));
    return m_laid.emplace(number, std::move(laid)).first->second;
}

int VerticalView::caretPosition() const
{
    return m_box.textCursor().position();
}

// Finds the column that shows a document position. The block is laid out if need be, so the answer
// does not depend on what is on screen.
VerticalView::Place VerticalView::placeOf(int position) const
{
    const QTextBlock block = m_box.document()->findBlock(position);
    const Laid &laid = laidOut(block);
    int offset = laid.lineOffset(position - block.position());
    // During composition the caret stands inside it: with the composition at 3 and its cursor at 1
    // the offset is 4, where lineOffset() would give the place behind the whole composition.
    if (laid.preeditAt >= 0 && position == caretPosition())
        offset = laid.preeditAt + m_preeditCursor;
    const std::vector<VerticalColumn> &columns = laid.line.columns;
    // The last column that starts at or before the offset: a position at a wrapped
    // column's end shows at the next one's head, unless End left it at the foot.
    auto found = std::upper_bound(columns.begin(), columns.end(), offset,
                                  [](int o, const VerticalColumn &c) { return o < c.start; });
    // The search gives the first column that starts after the offset, and the wanted one is before
    // it. With columns starting at 0, 20 and 40, offset 19 falls in column 0 and offset 20 in
    // column 1.
    int column = int(found - columns.begin()) - 1;
    column = std::max(column, 0);
    // Position 20 is both the foot of column 0 and the head of column 1. The flag picks the foot,
    // and only for the caret itself, since other positions have no such memory.
    if (m_atColumnFoot && column > 0 && columns[column].start == offset &&
        position == caretPosition())
        --column;
    return {block.blockNumber(), column};
}

// Distance from the head of the column down to a line offset. An offset inside a cell of several
// characters is placed in proportion: in a cell at 48 with advance 16, start 6 and length 2,
// offset 7 lies at 56. Offsets before the column give its first cell, those past the last cell the
// column's length.
qreal VerticalView::offsetIn(const Laid &laid, const VerticalColumn &column, int lineOffset) const
{
    for (int i = column.firstCell; i < column.firstCell + column.cellCount; ++i) {
        const VerticalCell &cell = laid.line.cells[i];
        if (lineOffset <= cell.start)
            return cell.offset;
        if (lineOffset < cell.start + cell.length)
            return cell.offset + cell.advance * (lineOffset - cell.start) / cell.length;
    }
    return column.length;
}

// The reverse of offsetIn(): a distance down the column becomes the nearest cell boundary. With
// cells 16 high, 7 gives the position before the first cell and 8 the one before the second.
VerticalView::Hit VerticalView::positionIn(Place place, qreal offset) const
{
    const QTextBlock block = m_box.document()->findBlockByNumber(place.block);
    const Laid &laid = laidOut(block);
    const VerticalColumn &column = laid.line.columns[place.column];
    for (int i = column.firstCell; i < column.firstCell + column.cellCount; ++i) {
        const VerticalCell &cell = laid.line.cells[i];
        if (offset < cell.offset + cell.advance / 2)
            return {block.position() + laid.blockOffset(cell.start), false};
    }
    // Below the last cell, and in a column without cells, the column's end is the answer. If the
    // line goes on, that position is also the next column's head, so the hit is reported as a foot
    // for callers that can show it there.
    const bool wrapped = place.column + 1 < int(laid.line.columns.size());
    return {block.position() + laid.blockOffset(column.end), wrapped};
}

// The column `steps` columns on (to the left) or back (to the right) of `place`; none
// beyond the document's ends.
std::optional<VerticalView::Place> VerticalView::nextPlace(Place place, int steps) const
{
    const QTextDocument *document = m_box.document();
    while (steps > 0) {
        const QTextBlock block = document->findBlockByNumber(place.block);
        // Only the real layout tells where a block ends, so each block passed over is laid out. A
        // walk of many steps therefore costs layouts, not just counting.
        if (place.column + 1 < int(laidOut(block).line.columns.size())) {
            ++place.column;
        } else {
            if (!block.next().isValid())
                return std::nullopt;
            place = {place.block + 1, 0};
        }
        --steps;
    }
    while (steps < 0) {
        if (place.column > 0) {
            --place.column;
        } else {
            if (place.block == 0)
                return std::nullopt;
            const QTextBlock previous = document->findBlockByNumber(place.block - 1);
            // Going back enters a block at its last column: index 2 where it has three.
            place = {place.block - 1, int(laidOut(previous).line.columns.size()) - 1};
        }
        ++steps;
    }
    return place;
}

// Lists the columns from the right edge leftwards, the last one possibly cut off. In a width of
// 100 with margin 8 and pitch 24 the right edges are 92, 68, 44 and 20, and the fourth column
// reaches to -4.
std::vector<VerticalView::Shown> VerticalView::shownColumns() const
{
    std::vector<Shown> shown;
    const QTextDocument *document = m_box.document();
    qreal right = viewport()->width() - margin();
    // The top stays within the document as edits shorten it.
    Place top{std::clamp(m_top.block, 0, document->blockCount() - 1), 0};
    const int columns = int(laidOut(document->findBlockByNumber(top.block)).line.columns.size());
    // The block may have fewer columns than when m_top was set; the clamp works on a copy and
    // leaves m_top as it is.
    top.column = std::clamp(m_top.column, 0, columns - 1);
    std::optional<Place> place = top;
    while (place && right > 0) {
        shown.push_back({document->findBlockByNumber(place->block), place->column, right});
        right -= pitch();
        place = nextPlace(*place, 1);
    }
    return shown;
}

// The caret is a thin bar lying across the column. The result is empty when the position's column
// is not among those shown, and callers test for that.
QRectF VerticalView::caretRectangle(int position) const
{
    const Place place = placeOf(position);
    for (const Shown &shown : shownColumns()) {
        if (shown.block.blockNumber() != place.block || shown.column != place.column)
            continue;
        const Laid &laid = laidOut(shown.block);
        const VerticalColumn &column = laid.line.columns[place.column];
        // This must follow the same rule as placeOf(), or the offset would be measured in a column
        // that does not hold it.
        int offset = laid.lineOffset(position - shown.block.position());
        if (laid.preeditAt >= 0 && position == caretPosition())
            offset = laid.preeditAt + m_preeditCursor;
        const qreal y = margin() + alignmentShift(column) + offsetIn(laid, column, offset);
        const qreal centre = shown.right - pitch() / 2;
        // An em of 24 gives 2 pixels, an em of 12 gives 1, and smaller ones stay at 1 so that the
        // caret does not vanish.
        const qreal thickness = std::max<qreal>(1, std::round(em() / 12));
        return {std::floor(centre - em() / 2 - 1), std::floor(y), std::ceil(em() + 2), thickness};
    }
    return {};
}

// The caret's bar stretched down to one em, whatever the advance of the cell there. An empty
// rectangle stays empty, so it still means that the position is off screen.
QRectF VerticalView::cellRectangle(int position) const
{
    QRectF cell = caretRectangle(position);
    if (!cell.isEmpty())
        cell.setHeight(em());
    return cell;
}

int VerticalView::positionAt(QPointF point) const
{
    const std::vector<Shown> shown = shownColumns();
    // A viewport no wider than its margin shows no column; answering with the caret's own position
    // leaves the caret where it is.
    if (shown.empty())
        return caretPosition();
    // Right of the first column counts as the first, left of the last as the last.
    const auto hit = std::find_if(shown.begin(), shown.end(),
                                  [&](const Shown &s) { return point.x() >= s.right - pitch(); });
    // The list runs from right to left, so the first column whose left edge is not beyond the
    // point is the one hit. With right edges 92 and 68 and pitch 24, x of 70 falls in the first
    // column and x of 60 in the second.
    const Shown &column = hit == shown.end() ? shown.back() : *hit;
    const Laid &laid = laidOut(column.block);
    const qreal top = margin() + alignmentShift(laid.line.columns[column.column]);
    return positionIn({column.block.blockNumber(), column.column}, point.y() - top).position;
}

// The position one cell on or back from `position`, across line ends.
int VerticalView::cellEdge(int position, bool forward) const
{
    const QTextDocument *document = m_box.document();
    const QTextBlock block = document->findBlock(position);
    const int offset = position - block.position();
    const Laid &laid = laidOut(block);
    const std::vector<VerticalCell> &cells = laid.line.cells;
    if (forward) {
        // The length of a block counts its separator, so length less one is the end of its text.
        // From there the step goes to the next block's start, or nowhere at the document's end.
        if (offset >= block.length() - 1)
            return block.next().isValid() ? block.next().position() : position;
        // The first cell that ends beyond the offset is the one to cross. For a cell covering 4 to
        // 6, a caret at 4 or 5 goes to 6, so it does not stop inside the cell.
        const auto cell = std::find_if(cells.begin(), cells.end(), [&](const VerticalCell &c) {
            return c.start + c.length > offset;
        });
        return cell == cells.end() ? position + 1 : block.position() + cell->start + cell->length;
    }
    // One less than a block's start is the end of the block before it; the document's start stays
    // 0.
    if (offset == 0)
        return std::max(0, position - 1);
    // Searched from the end, this is the last cell that starts before the offset: for a cell
    // covering 4 to 6, both 5 and 6 go back to 4.
    const auto cell = std::find_if(cells.rbegin(), cells.rend(),
                                   [&](const VerticalCell &c) { return c.start < offset; });
    return cell == cells.rend() ? position - 1 : block.position() + cell->start;
}

// The move goes through the box, whose signal runs onCaretMoved() before this returns. That clears
// m_goal and m_atColumnFoot, so callers that want either must set it after this call.
void VerticalView::moveCaret(int position, bool keepAnchor)
{
    QTextCursor cursor = m_box.textCursor();
    cursor.setPosition(position, keepAnchor ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    m_box.setTextCursor(cursor);
}

void VerticalView::setTop(Place place)
{
    if (place == m_top)
        return;
    // The cached sum belongs to the top's block and holds while only the column changes. It has to
    // go before updateScrollBar(), which reads it.
    if (place.block != m_top.block)
        m_columnsBeforeTop.reset();
    m_top = place;
    updateScrollBar();
    viewport()->update();
    updateMicroFocus(Qt::ImCursorRectangle);
    refreshMarks();
}

void VerticalView::scrollColumns(int steps)
{
    std::optional<Place> place = nextPlace(m_top, steps);
    // When the document ends sooner than asked, the step is shortened by one until a place is
    // found: asked for 3 with one column left, it settles on 1. If not even one step fits, the
    // view stays.
    for (int step = steps; !place && step != 0; step += steps > 0 ? -1 : 1)
        place = nextPlace(m_top, step);
    if (place)
        setTop(*place);
}

// Sets range, page and value from the counts and m_top. The counts are rebuilt first if they no
// longer match the number of blocks.
void VerticalView::updateScrollBar()
{
    const QScopedValueRollback setting(m_settingScrollBar, true);
    m_scrollBarStale = false;
    if (int(m_columns.size()) != m_box.document()->blockCount())
        countColumns();
    QScrollBar *bar = horizontalScrollBar();
    // Counts whole columns only: a width of 100 with margin 8 and pitch 24 gives 3.
    const int visible = std::max(1, int((viewport()->width() - margin()) / pitch()));
    const qint64 top = columnsBefore(m_top.block) + m_top.column;
    // The last value normally puts the last column at the left edge: 100 columns with 10 visible
    // end at 90. A top further on raises the end to itself, so the value set below is not cut
    // back.
    bar->setRange(0, int(std::clamp<qint64>(m_totalColumns - visible, top, INT_MAX)));
    bar->setPageStep(visible);
    bar->setSingleStep(1);
    bar->setValue(int(std::min<qint64>(top, INT_MAX)));
}

int VerticalView::estimatedColumns(const QTextBlock &block) const
{
    // The floor of one em keeps the division sound when the view is very low.
    const qreal height = std::max(columnHeight(), em());
    // Takes each character as one em high, leaving out the separator: 45 characters at an em of 16
    // make 720, which in a height of 320 is 2.25 and so 3 columns. An empty block still takes one.
    return std::max(1, int(std::ceil((block.length() - 1) * em() / height)));
}

// Rebuilds the list with one entry for each block: the real count where m_laid has a layout, an
// estimate elsewhere. It walks the whole document but lays nothing out, so layouts that no longer
// hold must be dropped before.
void VerticalView::countColumns()
{
    m_columns.clear();
    m_columns.reserve(std::size_t(m_box.document()->blockCount()));
    m_totalColumns = 0;
    for (QTextBlock block = m_box.document()->begin(); block.isValid(); block = block.next()) {
        const auto laid = m_laid.find(block.blockNumber());
        m_columns.push_back(laid != m_laid.end() ? int(laid->second.line.columns.size())
                                                 : estimatedColumns(block));
        m_totalColumns += m_columns.back();
    }
    m_columnsBeforeTop.reset();
}

// Blocks `first` to `last` are new or changed, `addedBlocks` more than there were.
void VerticalView::recountColumns(int first, int last, int addedBlocks)
{
    // The list can only be patched when it was in step before the edit. Edits made while the view
    // is hidden do not reach it, and then everything is counted anew.
    if (int(m_columns.size()) + addedBlocks != m_box.document()->blockCount() ||
        last - addedBlocks >= int(m_columns.size())) {
        countColumns();
        return;
    }
    const auto begin = m_columns.begin() + first;
    // `last` numbers blocks as they are after the edit, while the list still has the old
    // numbering. With first 5, last 7 and 2 added, the old range is block 5 alone; with first 5,
    // last 5 and 2 removed, it is 5 to 7.
    const auto end = m_columns.begin() + (last - addedBlocks + 1);
    for (auto it = begin; it != end; ++it)
        m_totalColumns -= *it;
    // Typing changes one line's count in place; a line break inserts or erases counts.
    if (addedBlocks > 0)
        m_columns.insert(end, std::size_t(addedBlocks), 0);
    else if (addedBlocks < 0)
        m_columns.erase(end + addedBlocks, end);
    // The old counts of the range have left the total and inserted entries are 0, so each estimate
    // below is added exactly once.
    QTextBlock block = m_box.document()->findBlockByNumber(first);
    for (int number = first; number <= last; ++number, block = block.next()) {
        m_columns[std::size_t(number)] = estimatedColumns(block);
        m_totalColumns += m_columns[std::size_t(number)];
    }
    // A change in the top's own block or after it leaves the sum of the blocks before it as it
    // was.
    if (first < m_top.block)
        m_columnsBeforeTop.reset();
    m_scrollBarStale = true;
}

// A block laid out: its columns replace the estimate.
void VerticalView::noteColumns(int block, int columns) const
{
    // The list may be shorter than the document until the next recount; a count for a block beyond
    // it is let go, as countColumns() will find the layout itself.
    if (block >= int(m_columns.size()) || m_columns[block] == columns)
        return;
    const int change = columns - m_columns[block];
    m_columns[block] = columns;
    m_totalColumns += change;
    // The cached sum is adjusted, not thrown away: a block before the top estimated at 3 and laid
    // out as 4 adds 1 here and to the total.
    if (block < m_top.block && m_columnsBeforeTop)
        *m_columnsBeforeTop += change;
    m_scrollBarStale = true;
}

// Only the sum for the top's block is cached, as each update of the scroll bar asks for it; for
// another block the counts are added up again.
qint64 VerticalView::columnsBefore(int block) const
{
    if (block == m_top.block && m_columnsBeforeTop)
        return *m_columnsBeforeTop;
    const int end = std::min(block, int(m_columns.size()));
    const qint64 before = std::accumulate(m_columns.begin(), m_columns.begin() + end, qint64(0));
    if (block == m_top.block)
        m_columnsBeforeTop = before;
    return before;
}

// The scroll bar was moved to show `column` first.
void VerticalView::scrollTo(int column)
{
    if (int(m_columns.size()) != m_box.document()->blockCount())
        countColumns();
    qint64 before = 0;
    int block = 0;
    const int last = int(m_columns.size()) - 1;
    // With counts 3, 2 and 4, column 4 passes the first block and stops in the second, 3 columns
    // having gone before; the place is that block's column 1. The last block is never passed, so a
    // value too large ends there.
    while (block < last && before + m_columns[block] <= column)
        before += m_columns[block++];
    const QTextBlock shown = m_box.document()->findBlockByNumber(block);
    const int columns = int(laidOut(shown).line.columns.size());
    // Laying the block out may show fewer columns than the estimate that led here, so the column
    // is held within the real ones.
    const Place place{block, int(std::clamp<qint64>(column - before, 0, columns - 1))};
    if (place == m_top)
        return;
    // Set directly and not through setTop(), which would write the bar's value again while the
    // user is moving it.
    m_top = place;
    m_columnsBeforeTop.reset();
    viewport()->update();
    updateMicroFocus(Qt::ImCursorRectangle);
    refreshMarks();
}

// Scrolls as little as needed: a caret before the top becomes the first column, one beyond the
// whole columns becomes the last whole one, and any other leaves the view alone.
void VerticalView::ensureCaretVisible()
{
    const Place caret = placeOf(caretPosition());
    const int fullyShown = std::max(1, int((viewport()->width() - margin()) / pitch()));
    if (caret < m_top) {
        setTop(caret);
        return;
    }
    // The column on the screen's left that still shows whole.
    const std::optional<Place> last = nextPlace(m_top, fullyShown - 1);
    // With 3 whole columns the last is two steps from the top. If the document ends before that
    // there is no such place, and the caret is in view already.
    if (last && *last < caret) {
        // Stepping back from the caret by the same two columns makes its column the leftmost whole
        // one.
        std::optional<Place> top = nextPlace(caret, -(fullyShown - 1));
        setTop(top.value_or(Place{}));
    }
}

// Starts afresh after a change of font or a time hidden. Font and layouts go first, because the
// counts below measure with glyphs() and reuse whatever is in m_laid.
void VerticalView::refresh()
{
    m_font.reset();
    m_laid.clear();
    m_blockCount = m_box.document()->blockCount();
    m_top.block = std::clamp(m_top.block, 0, m_blockCount - 1);
    // The old column index means nothing once the lines wrap elsewhere.
    m_top.column = 0;
    countColumns();
    updateScrollBar();
    ensureCaretVisible();
    viewport()->update();
    refreshMarks();
}

void VerticalView::onContentsChanged(int position, int removed, int added)
{
    // Until the box has found the matches again, the marks before and after the edit keep
    // their text.
    if (!m_marks.empty()) {
        // Marks are half-open ranges. For an edit at 10 that removes 2 and adds 5, a mark from 8
        // to 11 is dropped, one from 4 to 10 stays, and one from 20 to 24 moves to 23 to 27. Text
        // typed inside a mark drops it too.
        std::erase_if(m_marks, [&](const auto &mark) {
            return mark.second > position && mark.first < position + removed;
        });
        for (auto &mark : m_marks) {
            if (mark.first >= position + removed) {
                mark.first += added - removed;
                mark.second += added - removed;
            }
        }
    }
    const QTextDocument *document = m_box.document();
    const int count = document->blockCount();
    // While hidden, only the block count is kept up to date; showEvent() rebuilds the rest through
    // refresh().
    if (!isVisible()) {
        m_laid.clear();
        m_blockCount = count;
        return;
    }
    const QTextBlock first = document->findBlock(position);
    // An end past the document finds no block, and the last block stands in for it.
    QTextBlock last = document->findBlock(position + added);
    if (!last.isValid())
        last = document->lastBlock();
    // This has to come before m_blockCount is updated, as it needs the difference, and before
    // laidOut() is called, which writes counts under the new block numbers.
    recountColumns(first.blockNumber(), last.blockNumber(), count - m_blockCount);
    if (count != m_blockCount) {
        // The cache is keyed by block number, and every block after the edit has a new one.
        m_laid.clear();
        m_blockCount = count;
        m_top.block = std::min(m_top.block, count - 1);
        const QTextBlock top = document->findBlockByNumber(m_top.block);
        m_top.column = std::min(m_top.column, int(laidOut(top).line.columns.size()) - 1);
        updateScrollBar();
        viewport()->update();
        return;
    }
    // Within one line: where its column count stays, only its columns are drawn again.
    bool sameColumns = first == last;
    for (int number = first.blockNumber(); number <= last.blockNumber(); ++number) {
        const auto found = m_laid.find(number);
        if (found == m_laid.end())
            continue;
        // The count is taken before the erase, as the old layout is gone after it. Blocks not in
        // the cache need nothing, since they will be laid out from the new text anyway.
        const std::size_t columns = found->second.line.columns.size();
        m_laid.erase(found);
        sameColumns = sameColumns &&
                      laidOut(document->findBlockByNumber(number)).line.columns.size() == columns;
    }
    // The edited line may have lost columns, and the top must not point beyond its last.
    if (m_top.block >= first.blockNumber() && m_top.block <= last.blockNumber()) {
        const QTextBlock top = document->findBlockByNumber(m_top.block);
        m_top.column = std::min(m_top.column, int(laidOut(top).line.columns.size()) - 1);
    }
    qreal left = viewport()->width();
    qreal right = 0;
    for (const Shown &shown : shownColumns()) {
        const int number = shown.block.blockNumber();
        if (number >= first.blockNumber() && number <= last.blockNumber()) {
            left = std::min(left, shown.right - pitch());
            // The margin is added because paintEvent() also counts that much to the right of a
            // column as its own.
            right = std::max(right, shown.right + margin());
        }
    }
    if (m_scrollBarStale)
        updateScrollBar();
    // None of the edited lines is on screen, so nothing is drawn again.
    if (right <= 0)
        return;
    // A line that gained or lost a column shifts everything after it, which lies to its left; what
    // lies to its right stays.
    if (!sameColumns)
        left = 0;
    viewport()->update(QRectF(left, 0, right - left, viewport()->height()).toAlignedRect());
}

void VerticalView::onCaretMoved()
{
    // Both belong to the caret's former place. Code that wants to keep either sets it again after
    // moveCaret() returns.
    m_atColumnFoot = false;
    m_goal = -1;
    if (!isVisible())
        return;
    // The caret shows at once and the blink starts anew, so it stays visible while it is being
    // moved.
    m_caretShown = true;
    if (hasFocus())
        m_blink.start(QApplication::cursorFlashTime() / 2, this);
    ensureCaretVisible();
    // Scrolling has to come first, as it changes where the caret stands. Then the old rectangle is
    // repainted to wipe the caret there, and the new one to draw it.
    viewport()->update(m_caretDrawn.toAlignedRect());
    m_caretDrawn = caretRectangle(caretPosition());
    viewport()->update(m_caretDrawn.toAlignedRect());
    // The input method places its candidates by the caret.
    updateMicroFocus(Qt::ImCursorRectangle);
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent moved(this, caretPosition());
        QAccessible::updateAccessibility(&moved);
    }
}

// Without a finder and with no marks left this costs nothing, so that typing with the find
// window closed pays nothing for it.
void VerticalView::refreshMarks()
{
    if (m_marksPending || (!m_box.highlightFinder() && m_marks.empty()))
        return;
    // Requests made before the queued call runs are folded into it, so an edit that also scrolls
    // searches for matches once.
    m_marksPending = true;
    QMetaObject::invokeMethod(this, &VerticalView::markMatches, Qt::QueuedConnection);
}

void VerticalView::markMatches()
{
    // Lowered first, so that a change from here on can queue another round.
    m_marksPending = false;
    std::vector<std::pair<int, int>> marks;
    // Without a finder or while hidden the list stays empty, which leaves `marks` empty and so
    // takes away old marks.
    const std::vector<Shown> shown =
        m_box.highlightFinder() && isVisible() ? shownColumns() : std::vector<Shown>();
    if (!shown.empty()) {
        // The positions the columns shown cover, from the head of the first to the foot of
        // the last.
        const auto edge = [this](const Shown &column, bool end) {
            const Laid &laid = laidOut(column.block);
            const VerticalColumn &c = laid.line.columns[column.column];
            return column.block.position() + laid.blockOffset(end ? c.end : c.start);
        };
        // A match that runs over a line end into the columns shown starts in the line
        // before them, or ends in the line after them.
        QTextBlock first = shown.front().block;
        if (first.previous().isValid())
            first = first.previous();
        QTextBlock last = shown.back().block;
        if (last.next().isValid())
            last = last.next();
        const int from = edge(shown.front(), false);
        int to = edge(shown.back(), true);
        // A line end at the foot of the last column shown shows as well.
        const QTextBlock lastShown = shown.back().block;
        // The line end has a position of its own: for a line whose text ends at 50, a match
        // starting at 50 is kept only once `to` is 51.
        if (shown.back().column + 1 == int(laidOut(lastShown).line.columns.size()) &&
            lastShown.next().isValid())
            ++to;
        // Ranges that merely touch the shown part are left out. paintColumn() searches the marks
        // by bisection and so relies on their ascending order, which is taken as highlightsIn()
        // gives it.
        for (const auto &[start, end] : m_box.highlightsIn(first, last)) {
            if (end > from && start < to)
                marks.emplace_back(start, end);
        }
    }
    if (marks == m_marks)
        return;
    m_marks = std::move(marks);
    viewport()->update();
}

// For an empty range this is the caret's bar, otherwise the rectangle around all cells of the
// range that are on screen. It is empty when none is.
QRect VerticalView::screenRectangle(int from, int to) const
{
    if (to <= from)
        return caretRectangle(from).toAlignedRect().translated(
            viewport()->mapToGlobal(QPoint(0, 0)));
    QRectF area;
    for (const Shown &shown : shownColumns()) {
        const Laid &laid = laidOut(shown.block);
        const VerticalColumn &column = laid.line.columns[shown.column];
        const qreal top = margin() + alignmentShift(column);
        const int blockPosition = shown.block.position();
        for (int i = column.firstCell; i < column.firstCell + column.cellCount; ++i) {
            const VerticalCell &cell = laid.line.cells[i];
            const int position = blockPosition + laid.blockOffset(cell.start);
            // Composed cells map to the position of the composition, so without the last test they
            // would count as text of the range.
            if (position >= from && position < to && !laid.inPreedit(cell.start))
                area |= QRectF(shown.right - pitch(), top + cell.offset, pitch(), cell.advance);
        }
    }
    if (area.isEmpty())
        return {};
    return area.toAlignedRect().translated(viewport()->mapToGlobal(QPoint(0, 0)));
}

void VerticalView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QPalette colours = m_box.palette();
    // The Active colours are asked for whether or not the view has the focus, so the text looks
    // the same without it.
    painter.fillRect(event->rect(), colours.color(QPalette::Active, QPalette::Base));
    const QTextCursor cursor = m_box.textCursor();
    const QRectF area = event->rect();
    for (const Shown &shown : shownColumns()) {
        if (shown.right + margin() < area.left() || shown.right - pitch() > area.right())
            continue;
        paintColumn(painter, shown, cursor.selectionStart(), cursor.selectionEnd());
    }
    // Remembered so that the blink timer and the next caret move repaint just this rectangle.
    m_caretDrawn = caretRectangle(cursor.position());
    if (m_caretShown && hasFocus())
        painter.fillRect(m_caretDrawn, colours.color(QPalette::Active, QPalette::Text));
    // Lines laid out for this frame have told their columns.
    if (m_scrollBarStale)
        QMetaObject::invokeMethod(this, &VerticalView::updateScrollBar, Qt::QueuedConnection);
}

// Backgrounds, sideways, across and fallback cells are painted as the loop meets them; upright
// glyphs are collected and drawn at the end in at most two calls.
void VerticalView::paintColumn(QPainter &painter, const Shown &shown, int selectionStart,
                               int selectionEnd) const
{
    const Laid &laid = laidOut(shown.block);
    const VerticalLine &line = laid.line;
    const VerticalColumn &column = line.columns[shown.column];
    const VerticalFont &face = glyphs();
    const QPalette colours = m_box.palette();
    const QColor text = colours.color(QPalette::Active, QPalette::Text);
    const QColor selectedText = colours.color(QPalette::Active, QPalette::HighlightedText);
    const qreal centre = shown.right - pitch() / 2;
    const qreal top = margin() + alignmentShift(column);
    const qreal baseline = face.uprightBaseline();
    // A sideways glyph's baseline, so that it sits in the middle of the column.
    const qreal sideways = (face.ascent() - face.descent()) / 2;
    const int blockPosition = shown.block.position();
    // The find window's marks, in the colour the box marks them with; none while it is
    // closed, when this costs nothing.
    QColor markColour;
    auto mark = m_marks.end();
    if (!m_marks.empty()) {
        markColour = colours.color(QPalette::Active, QPalette::Highlight);
        markColour.setAlpha(TextBox::highlightAlpha);
        // Starts at the first mark that ends after the column's head, so that a mark begun in an
        // earlier column is found as well.
        mark = std::lower_bound(m_marks.begin(), m_marks.end(),
                                blockPosition + laid.blockOffset(column.start),
                                [](const auto &m, int position) { return m.second <= position; });
    }
    // Moves forward through the marks and never back, so positions must be asked in ascending
    // order. With marks 4 to 6 and 9 to 12, asking for 6 steps past the first and answers no; 9 to
    // 11 answer yes.
    const auto marked = [&](int position) {
        while (mark != m_marks.end() && mark->second <= position)
            ++mark;
        return mark != m_marks.end() && mark->first <= position;
    };

    // Upright glyphs are drawn in two runs, unselected and selected.
    QVarLengthArray<quint32, 64> glyphs[2];
    // Indexed by `selected`, 0 or 1. A glyph and its position share one index, since drawRun()
    // passes both arrays with a single count.
    QVarLengthArray<QPointF, 64> positions[2];
    const auto drawRun = [&](const quint32 *g, const QPointF *p, int count, const QColor &c) {
        if (count == 0)
            return;
        QGlyphRun run;
        run.setRawFont(face.rawFont());
        // The run refers to these arrays without copying them, so they must live until it is
        // drawn.
        run.setRawData(g, p, count);
        painter.setPen(c);
        painter.drawGlyphRun(QPointF(), run);
    };
    painter.setFont(face.font());
    for (int i = column.firstCell; i < column.firstCell + column.cellCount; ++i) {
        const VerticalCell &cell = line.cells[i];
        const qreal y = top + cell.offset;
        const int position = blockPosition + laid.blockOffset(cell.start);
        // A composed cell reports the position of the composition, which may lie in the selection;
        // the test keeps it from being drawn as selected.
        const bool selected =
            !laid.inPreedit(cell.start) && position >= selectionStart && position < selectionEnd;
        if (selected) {
            // The selection comes first: a cell both selected and matched gets only the
            // selection's colour.
            painter.fillRect(QRectF(centre - pitch() / 2, y, pitch(), cell.advance),
                             colours.color(QPalette::Active, QPalette::Highlight));
        } else if (mark != m_marks.end() && !laid.inPreedit(cell.start) && marked(position)) {
            painter.fillRect(QRectF(centre - pitch() / 2, y, pitch(), cell.advance), markColour);
        }
        const QColor &colour = selected ? selectedText : text;
        if (laid.inPreedit(cell.start)) {
            for (const QTextLayout::FormatRange &range : laid.marked) {
                if (cell.start >= range.start && cell.start < range.start + range.length)
                    painter.fillRect(QRectF(centre - pitch() / 2, y, pitch(), cell.advance),
                                     range.format.background());
            }
            // The composition is underlined on the right, as vertical text is.
            painter.setPen(QPen(text, 1));
            // At an em of 16 the line stands 9.5 to the right of the centre, within the 12 that
            // half a pitch allows.
            const qreal x = centre + em() / 2 + 1.5;
            painter.drawLine(QPointF(x, y), QPointF(x, y + cell.advance));
        }
        const quint32 *g = line.glyphs.data() + cell.firstGlyph;
        const qreal *advances = line.glyphAdvances.data() + cell.firstGlyph;
        switch (cell.form) {
        case CellForm::Upright:
        case CellForm::Vertical:
            if (cell.glyphCount == 1) {
                glyphs[selected].append(*g);
                // Each glyph is centred by its own advance, so that narrow and wide ones share the
                // column's axis.
                positions[selected].append(QPointF(centre - advances[0] / 2, y + baseline));
            }
            break;
        case CellForm::Across: {
            qreal width = 0;
            for (int k = 0; k < cell.glyphCount; ++k)
                width += advances[k];
            QVarLengthArray<QPointF, 2> at;
            for (qreal x = -width / 2; at.size() < cell.glyphCount; x += advances[at.size()])
                at.append(QPointF(x, baseline));
            painter.save();
            painter.translate(centre, y);
            // The origin is the column's centre, so the squeeze keeps the group centred. At an em
            // of 16, a width of 20 is drawn at 0.8 of its width and at full height.
            if (width > em())
                painter.scale(em() / width, 1);
            drawRun(g, at.data(), cell.glyphCount, colour);
            painter.restore();
            break;
        }
        case CellForm::Sideways: {
            // After the quarter turn clockwise, the painter's y runs to the left. With ascent 14
            // and descent 4 the baseline lies 5 left of the centre, and the glyph reaches 9 to
            // either side.
            const QPointF at(0, sideways);
            painter.save();
            painter.translate(centre, y);
            painter.rotate(90);
            drawRun(g, &at, 1, colour);
            painter.restore();
            break;
        }
        case CellForm::Fallback:
        case CellForm::FallbackSideways: {
            // drawText() lets Qt take the characters from another font, which a glyph run bound to
            // one raw font cannot do.
            const QString shownText = laid.text.mid(cell.start, cell.length);
            painter.setPen(colour);
            painter.save();
            if (cell.form == CellForm::Fallback) {
                const qreal width = QFontMetricsF(face.font()).horizontalAdvance(shownText);
                painter.drawText(QPointF(centre - width / 2, y + baseline), shownText);
            } else {
                painter.translate(centre, y);
                painter.rotate(90);
                painter.drawText(QPointF(0, sideways), shownText);
            }
            painter.restore();
            break;
        }
        }
    }
    // A selected or marked line end shows as half a cell below the line's last column.
    const int lineEnd = blockPosition + shown.block.length() - 1;
    // A block at 100 of length 11 has its line end at 110: a selection from 105 to 110 leaves it
    // plain, one to 111 shows it. The document's last block has no line end to show.
    if (shown.column + 1 == int(line.columns.size()) && shown.block.next().isValid()) {
        const QRectF end(centre - pitch() / 2, top + column.length, pitch(), em() / 2);
        if (lineEnd >= selectionStart && lineEnd < selectionEnd)
            painter.fillRect(end, colours.color(QPalette::Active, QPalette::Highlight));
        else if (mark != m_marks.end() && marked(lineEnd))
            painter.fillRect(end, markColour);
    }
    // Drawn after the loop, so no cell's background can cover an upright glyph.
    drawRun(glyphs[0].data(), positions[0].data(), int(glyphs[0].size()), text);
    drawRun(glyphs[1].data(), positions[1].data(), int(glyphs[1].size()), selectedText);
}

void VerticalView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Lines wrap by the height of the view, so layouts made for the old size go before the columns
    // are counted.
    m_laid.clear();
    m_top.column = 0;
    countColumns();
    updateScrollBar();
    // A hidden view finds its caret when it is shown.
    if (isVisible())
        ensureCaretVisible();
    refreshMarks();
}

void VerticalView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    refresh();
}

bool VerticalView::event(QEvent *event)
{
    // Tab is typed into the text, not a move to the next control; the box claims the
    // keys it acts on before any shortcut does.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // keyPressEvent() has no case for either key, so both go on to the box.
            keyPressEvent(key);
            return true;
        }
    }
    if (event->type() == QEvent::ShortcutOverride) {
        QCoreApplication::sendEvent(&m_box, event);
        // The box leaves the event accepted or not, and that flag decides whether Qt sends the key
        // on as an ordinary press or fires the shortcut.
        return true;
    }
    return QAbstractScrollArea::event(event);
}

// Keys that move by columns or cells are worked out here from the layout; the rest go to the box,
// whose signals then bring the change back to the view.
void VerticalView::keyPressEvent(QKeyEvent *event)
{
    const bool keep = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    const int caret = caretPosition();
    const auto acrossColumns = [&](int steps, bool scroll) {
        const Place place = placeOf(caret);
        // The goal is the distance down the column at which a run of sideways moves began. A run
        // begun at 80 that crosses a column of 32 comes out at 80 again in the next long one.
        if (m_goal < 0) {
            const QTextBlock block = m_box.document()->findBlockByNumber(place.block);
            const Laid &laid = laidOut(block);
            m_goal = offsetIn(laid, laid.line.columns[place.column],
                              laid.lineOffset(caret - block.position()));
        }
        std::optional<Place> target = nextPlace(place, steps);
        // The page keys go as far as the document goes.
        for (int step = steps; scroll && !target && step != 0; step += steps > 0 ? -1 : 1)
            target = nextPlace(place, step);
        if (!target)
            return;
        // Copied because moveCaret() leads to onCaretMoved(), which sets m_goal back to -1.
        const qreal goal = m_goal;
        const Hit hit = positionIn(*target, goal);
        // The view scrolls by the page before the caret moves, so the caret tends to keep its
        // place on screen.
        if (scroll)
            scrollColumns(steps);
        moveCaret(hit.position, keep);
        // Set only now, as the move cleared it. onCaretMoved() drew the caret with the flag down,
        // hence the repaint below.
        m_atColumnFoot = hit.foot;
        m_goal = goal;
        viewport()->update();
    };
    // One less than the whole columns, so that a column of the old page stays in sight: 3 visible
    // give a page of 2.
    const int page = std::max(1, int((viewport()->width() - margin()) / pitch()) - 1);
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Cleared by hand as well, since at an end of the document the caret does not move and no
        // signal clears it.
        m_goal = -1;
        // Text runs downwards, so Down goes forward in the document and Up goes back.
        moveCaret(cellEdge(caret, event->key() == Qt::Key_Down), keep);
        break;
    case Qt::Key_Left:
        acrossColumns(1, false);
        break;
    case Qt::Key_Right:
        acrossColumns(-1, false);
        break;
    case Qt::Key_PageDown:
        acrossColumns(page, true);
        break;
    case Qt::Key_PageUp:
        acrossColumns(-page, true);
        break;
    case Qt::Key_Home:
    case Qt::Key_End: {
        m_goal = -1;
        const bool end = event->key() == Qt::Key_End;
        if (control) {
            // The character count includes the final separator, so one less is the last position a
            // cursor can take.
            moveCaret(end ? m_box.document()->characterCount() - 1 : 0, keep);
            break;
        }
        const Place place = placeOf(caret);
        const QTextBlock block = m_box.document()->findBlockByNumber(place.block);
        const Laid &laid = laidOut(block);
        const VerticalColumn &column = laid.line.columns[place.column];
        // At the end of a column covering 0 to 20 the caret goes to 20, which would show at the
        // next column's head but for the flag. A line's last column needs none, as no column
        // follows.
        const bool foot = end && place.column + 1 < int(laid.line.columns.size());
        moveCaret(block.position() + laid.blockOffset(end ? column.end : column.start), keep);
        m_atColumnFoot = foot;
        viewport()->update();
        break;
    }
    default:
        QCoreApplication::sendEvent(&m_box, event);
        return;
    }
    event->accept();
}

void VerticalView::inputMethodEvent(QInputMethodEvent *event)
{
    // Without a cursor attribute the caret stands behind the composition. This is set before the
    // box gets the event, because the box's signals already make placeOf() read it.
    m_preeditCursor = int(event->preeditString().size());
    for (const QInputMethodEvent::Attribute &attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor)
            m_preeditCursor = attribute.start;
    }
    // Committed text may carry the caret into another block, so the block it leaves is noted to
    // have its layout dropped too.
    const QTextBlock before = m_box.textCursor().block();
    QCoreApplication::sendEvent(&m_box, event);
    // The composition lives in the caret's block's layout; lay it out again with it.
    m_laid.erase(before.blockNumber());
    m_laid.erase(m_box.textCursor().block().blockNumber());
    ensureCaretVisible();
    viewport()->update();
    updateMicroFocus(Qt::ImCursorRectangle);
}

QVariant VerticalView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The geometry here is in viewport coordinates, while the input method asks in those of the
    // widget.
    const QPointF offset = viewport()->pos();
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle: {
        const QTextCursor cursor = m_box.textCursor();
        const int at = query == Qt::ImCursorRectangle ? cursor.position() : cursor.anchor();
        // The cell at the caret, or the composition's cells in the caret's column, so that
        // the candidates open next to it without covering it.
        QRectF rect = cellRectangle(at);
        const int columnAt = placeOf(at).column;
        const Laid &laid = laidOut(m_box.document()->findBlock(at));
        if (laid.preeditAt >= 0 && !rect.isEmpty() && at == cursor.position()) {
            const VerticalColumn &column = laid.line.columns[columnAt];
            const qreal top = margin() + alignmentShift(column);
            // A composition may wrap, and only its part in the caret's column counts: one from 10
            // to 16 in a column from 12 to 30 gives 12 to 16.
            const int from = std::max(laid.preeditAt, column.start);
            const int to = std::min(laid.preeditAt + laid.preeditLength, column.end);
            rect.setTop(std::floor(top + offsetIn(laid, column, from)));
            rect.setBottom(std::ceil(top + offsetIn(laid, column, to)));
        }
        return rect.translated(offset).toAlignedRect();
    }
    case Qt::ImFont:
        return m_box.font();
    default:
        // Questions about the text itself, such as what surrounds the caret, are answered by the
        // box.
        return m_box.inputMethodQuery(query);
    }
}

void VerticalView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_goal = -1;
    const bool keep = event->modifiers() & Qt::ShiftModifier;
    moveCaret(positionAt(event->position()), keep);
}

void VerticalView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Kept so that the timer can go on selecting while the mouse is held still.
    m_dragPoint = event->position();
    dragSelect();
    // Held beyond the left or right edge, the drag scrolls on.
    const bool outside = m_dragPoint.x() < 0 || m_dragPoint.x() > viewport()->width();
    // A running timer is not started again, or steady mouse movement would keep putting off its
    // next tick.
    if (outside && !m_dragScroll.isActive())
        m_dragScroll.start(50, this);
    else if (!outside)
        m_dragScroll.stop();
}

void VerticalView::dragSelect()
{
    // Beyond the left edge lie later columns, so the drag goes forward there and back at the
    // right. Scrolling comes first, so that the caret then lands in the column newly brought to
    // that edge.
    if (m_dragPoint.x() < 0)
        scrollColumns(1);
    else if (m_dragPoint.x() > viewport()->width())
        scrollColumns(-1);
    moveCaret(positionAt(m_dragPoint), true);
}

void VerticalView::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragScroll.stop();
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void VerticalView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    QTextCursor cursor = m_box.textCursor();
    cursor.setPosition(positionAt(event->position()));
    cursor.select(QTextCursor::WordUnderCursor);
    m_box.setTextCursor(cursor);
}

void VerticalView::wheelEvent(QWheelEvent *event)
{
    const QPoint angle = event->angleDelta();
    // The axis with the larger turn counts, so a sideways wheel or swipe scrolls as well.
    const int delta = std::abs(angle.y()) >= std::abs(angle.x()) ? angle.y() : angle.x();
    // A notch away from the user is 120 and gives -3, towards the start of the document.
    const int steps = -delta / 40; // three columns a notch
    if (steps != 0)
        scrollColumns(steps);
    event->accept();
}

// The box's own menu, acting on the box's selection.
void VerticalView::contextMenuEvent(QContextMenuEvent *event)
{
    QCoreApplication::sendEvent(&m_box, event);
}

void VerticalView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    m_caretShown = true;
    // The flash time covers one full cycle of on and off, so each phase takes half of it: 500 of
    // 1000 milliseconds.
    m_blink.start(QApplication::cursorFlashTime() / 2, this);
    viewport()->update();
}

void VerticalView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_blink.stop();
    // paintEvent() draws the caret only with the focus, so this repaint takes it away.
    viewport()->update();
}

void VerticalView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_dragScroll.timerId()) {
        // The button is asked for directly, so the scrolling also ends when the release did not
        // reach this view.
        if (QGuiApplication::mouseButtons() & Qt::LeftButton)
            dragSelect();
        else
            m_dragScroll.stop();
        return;
    }
    if (event->timerId() != m_blink.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    m_caretShown = !m_caretShown;
    viewport()->update(m_caretDrawn.toAlignedRect());
}

bool VerticalView::eventFilter(QObject *watched, QEvent *event)
{
    // A hidden view needs nothing here, as showEvent() reads font and colours afresh. The event is
    // not held back, so the box still handles it.
    if (watched == &m_box &&
        (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) &&
        isVisible())
        refresh();
    return QAbstractScrollArea::eventFilter(watched, event);
}
