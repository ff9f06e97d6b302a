/*
 * Searches the text of an edit box, selects and replaces matches, marks those in view and counts
 * them all. A change of the search text or an option builds a new search object, which the finding
 * commands, the marks and the count share. The document is read through a cached snapshot that an
 * edit throws away, while a running count keeps its own share of the old one. Two timers drive the
 * count: one runs slices when the event loop is idle, the other delays a new count after edits.
 * Finding also works while the window is hidden; marks and counting stop then.
 */
#include "findwindow.h"

#include "app/textbox.h"
#include "app/texts.h"
#include "common/accessibility.h"
#include "common/dialogframe.h"
#include "common/plaindecimal.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Most marks the lines shown need: more than a screen can hold.
constexpr int mostMarks = 4000;
// How much of the text one slice of the count reads: about what a typed key costs, so
// that a key never waits for more than one slice. After an edit of the document the
// count waits for a pause before it starts again.
constexpr qsizetype sliceUnits = 1 << 15;
// Bounds a slice where matches are dense: one letter searched in a text made of that letter would
// give 32768 matches in a slice, and this cuts them into 16 slices of 2048.
constexpr int sliceMatches = 2048;
// The matches kept to tell which one is selected; further ones are only counted.
constexpr std::size_t mostKept = 1 << 20;
// In milliseconds, from the last edit: each further edit starts the wait again.
constexpr int recountDelay = 300;

// A field of one line that also takes line breaks: Enter finds, Ctrl+Enter or
// Shift+Enter starts a new line; Tab moves on.
class SearchField final : public QPlainTextEdit
{
public:
    SearchField(std::function<void()> enter, QWidget *parent)
        : QPlainTextEdit(parent), m_enter(std::move(enter))
    {
        setTabChangesFocus(true);
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // One line high and 32 average characters wide. With characters 8 wide, a line spacing of 20,
    // a frame of 1 and a document margin of 4, the margins are 2 * (1 + 4) = 10 and the hint is
    // 266 by 30.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics = fontMetrics();
        const int margins = 2 * (frameWidth() + int(document()->documentMargin()));
        return {metrics.averageCharWidth() * 32 + margins, metrics.lineSpacing() + margins};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
            insertPlainText(QStringLiteral("\n"));
            return;
        }
        // The key is used up here: passed on, it would put a line break in the field, and ignored,
        // it would reach the dialog, whose default button finds as well.
        if (enter) {
            m_enter();
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            event->ignore(); // the window's to close
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
    void changeEvent(QEvent *event) override
    {
        QPlainTextEdit::changeEvent(event);
        // The size hint is worked out from the font, so the layout has to ask for it again.
        if (event->type() == QEvent::FontChange)
            updateGeometry();
    }
    void focusInEvent(QFocusEvent *event) override
    {
        QPlainTextEdit::focusInEvent(event);
        // Reached with Tab, the field's text is all selected, as a line edit's is.
        if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
            selectAll();
    }

private:
    std::function<void()> m_enter;
};

} // namespace

FindWindow::FindWindow(TextBox &box, AskFunction ask, QWidget *parent,
                       std::shared_ptr<FindMemory> memory)
    : QDialog(parent), m_box(box), m_ask(std::move(ask)),
      m_memory(memory ? std::move(memory) : std::make_shared<FindMemory>())
{
    setObjectName(QStringLiteral("FindWindow"));
    // The controls are made and filled before the timers exist. Their signals may call
    // searchChanged() already, which returns before it touches a timer because the window is still
    // hidden.
    createControls();
    recall();
    m_countTimer = new QTimer(this);
    // A zero interval fires once the waiting events are handled, which is what fits the slices in
    // between the user's keys.
    m_countTimer->setInterval(0);
    connect(m_countTimer, &QTimer::timeout, this, &FindWindow::countSlice);
    m_recountTimer = new QTimer(this);
    m_recountTimer->setSingleShot(true);
    m_recountTimer->setInterval(recountDelay);
    connect(m_recountTimer, &QTimer::timeout, this, &FindWindow::startCount);
    connect(&m_box, &TextBox::textEdited, this, &FindWindow::documentChanged);
    // Both signals are needed: going from one empty match to another moves the cursor but selects
    // nothing before or after.
    connect(&m_box, &QPlainTextEdit::selectionChanged, this, &FindWindow::showCount);
    connect(&m_box, &QPlainTextEdit::cursorPositionChanged, this, &FindWindow::showCount);
    setForm(Form::Find);
}

// The box may be gone already: the document window made it first, so it goes first.
FindWindow::~FindWindow() = default;

void FindWindow::createControls()
{
    lblFind = new QLabel(Texts::findWhat, this);
    lblFind->setObjectName(QStringLiteral("lblFind"));
    txtFind = new SearchField([this] { findNext(); }, this);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    lblFind->setBuddy(txtFind);
    lblReplace = new QLabel(Texts::replaceWith, this);
    lblReplace->setObjectName(QStringLiteral("lblReplace"));
    txtReplace = new SearchField([this] { findNext(); }, this);
    txtReplace->setObjectName(QStringLiteral("txtReplace"));
    lblReplace->setBuddy(txtReplace);

    // The box is set before its signal is connected. Otherwise chkWrap, which starts checked,
    // would run searchChanged() while chkWrap itself is still null, and options() would read boxes
    // as they are being made.
    const auto check = [this](const char *name, const QString &caption, bool checked) {
        auto *box = new QCheckBox(caption, this);
        box->setObjectName(QString::fromLatin1(name));
        box->setChecked(checked);
        connect(box, &QCheckBox::toggled, this, &FindWindow::searchChanged);
        return box;
    };
    // As a Japanese word processor's fuzzy search starts: every folding on.
    chkCase = check("chkCase", Texts::matchCase, false);
    chkWidth = check("chkWidth", Texts::matchWidth, false);
    chkKana = check("chkKana", Texts::matchKana, false);
    chkRegex = check("chkRegex", Texts::regularExpression, false);
    chkWrap = check("chkWrap", Texts::wrapAround, true);

    const auto button = [this](const char *name, const QString &caption, auto command) {
        auto *pushed = new QPushButton(caption, this);
        pushed->setObjectName(QString::fromLatin1(name));
        // An auto-default button in a dialog becomes the default when it gets the focus; without
        // this, Enter would no longer belong to cmdNext alone.
        pushed->setAutoDefault(false);
        connect(pushed, &QPushButton::clicked, this, command);
        return pushed;
    };
    cmdNext = button("cmdNext", Texts::findNextButton, [this] { findNext(); });
    cmdNext->setDefault(true);
    cmdPrevious = button("cmdPrevious", Texts::findPreviousButton, [this] { findPrevious(); });
    cmdReplace = button("cmdReplace", Texts::replaceButton, [this] { replaceNext(); });
    cmdReplaceAll = button("cmdReplaceAll", Texts::replaceAllButton, [this] { replaceAll(); });
    // Hiding keeps the controls and the search for the next open(), and hideEvent() ends the marks
    // and the count.
    cmdClose = button("cmdClose", Texts::closeButton, [this] { hide(); });

    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    lblCount->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    nameControl(*lblCount, Texts::matchCountName);

    auto *options = new QVBoxLayout;
    for (QCheckBox *box : {chkCase, chkWidth, chkKana, chkRegex, chkWrap})
        options->addWidget(box);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *pushed : {cmdNext, cmdPrevious, cmdReplace, cmdReplaceAll, cmdClose})
        buttons->addWidget(pushed);
    buttons->addStretch();

    auto *grid = new QGridLayout(this);
    grid->addWidget(lblFind, 0, 0);
    grid->addWidget(txtFind, 0, 1);
    grid->addWidget(lblReplace, 1, 0);
    grid->addWidget(txtReplace, 1, 1);
    grid->addLayout(options, 2, 0, 1, 2);
    grid->addWidget(lblCount, 3, 0, 1, 2);
    grid->addLayout(buttons, 0, 2, 4, 1);
    grid->setColumnStretch(1, 1);

    // The order a user goes through with Tab.
    setTabOrder(txtFind, txtReplace);
    // Each call puts its second control right after its first, so the calls must follow the chain
    // from start to end; a new control goes in between two of them.
    setTabOrder(txtReplace, chkCase);
    setTabOrder(chkCase, chkWidth);
    setTabOrder(chkWidth, chkKana);
    setTabOrder(chkKana, chkRegex);
    setTabOrder(chkRegex, chkWrap);
    setTabOrder(chkWrap, cmdNext);
    setTabOrder(cmdNext, cmdPrevious);
    setTabOrder(cmdPrevious, cmdReplace);
    setTabOrder(cmdReplace, cmdReplaceAll);
    setTabOrder(cmdReplaceAll, cmdClose);

    nameControlsByTheirLabels(*this);
    // The replacement text has no such connection: it changes neither marks nor count and is read
    // only when something is replaced or remembered.
    connect(txtFind, &QPlainTextEdit::textChanged, this, &FindWindow::searchChanged);
}

void FindWindow::recall()
{
    const FindMemory memory = *m_memory; // setting each control remembers the rest anew
    txtFind->setPlainText(memory.search);
    txtReplace->setPlainText(memory.replacement);
    chkCase->setChecked(memory.options.matchCase);
    chkWidth->setChecked(memory.options.matchWidth);
    chkKana->setChecked(memory.options.matchKana);
    chkRegex->setChecked(memory.options.regularExpression);
    chkWrap->setChecked(memory.wrap);
    // Connected once all values are in place, so that restoring one control cannot write the
    // others' starting values over the shared memory.
    for (QCheckBox *box : {chkCase, chkWidth, chkKana, chkRegex, chkWrap})
        connect(box, &QCheckBox::toggled, this, &FindWindow::remember);
    connect(txtFind, &QPlainTextEdit::textChanged, this, &FindWindow::remember);
    connect(txtReplace, &QPlainTextEdit::textChanged, this, &FindWindow::remember);
}

// Writes the whole memory on each change. The values go in by position, so they must stay in the
// order of FindMemory's fields.
void FindWindow::remember()
{
    *m_memory = {pattern(), txtReplace->toPlainText(), options(), chkWrap->isChecked()};
}

void FindWindow::setForm(Form form)
{
    m_form = form;
    const bool replacing = form == Form::Replace;
    for (QWidget *control :
         std::initializer_list<QWidget *>{lblReplace, txtReplace, cmdReplace, cmdReplaceAll})
        control->setVisible(replacing);
    setWindowTitle(replacing ? Texts::replaceTitle : Texts::findTitle);
    setFixedDialogFrame(*this);
}

void FindWindow::open(Form form)
{
    if (form != m_form || !isVisible())
        setForm(form);
    // One line of the selection; a selection that starts with a line break leaves the
    // last search as it was.
    const QString selected = m_box.selectedText();
    // For a selection of "abc", a line break and "def" the break is at 3 and "abc" is taken. With
    // the break at 0 the line is empty, and the field is left alone.
    const qsizetype lineEnd = selected.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    const QString line = lineEnd < 0 ? selected : selected.left(lineEnd);
    if (!line.isEmpty())
        txtFind->setPlainText(line);
    txtFind->selectAll();
    // Asked before show(). A window already on screen has had its marks and count renewed by the
    // field's textChanged signal, if the text was set; a hidden one had only its search object
    // replaced and needs searchChanged() below, once it is visible.
    const bool wasShown = isVisible();
    show();
    raise();
    activateWindow();
    txtFind->setFocus(Qt::OtherFocusReason);
    if (!wasShown) {
        const TextSpan selection{m_box.selectionStart(), m_box.selectionLength()};
        keepClearOf(selection);
        searchChanged();
    }
}

void FindWindow::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // Nothing is lost by stopping halfway: the next open() starts the count from the beginning.
    m_countTimer->stop();
    m_recountTimer->stop();
    m_box.setHighlightFinder({});
}

SearchOptions FindWindow::options() const
{
    return {chkCase->isChecked(), chkWidth->isChecked(), chkKana->isChecked(),
            chkRegex->isChecked()};
}

QString FindWindow::pattern() const
{
    return txtFind->toPlainText();
}

// Called for each key typed in the field. The search object is replaced even while the window is
// hidden, because findNext() and replaceAll() can run without it being shown.
void FindWindow::searchChanged()
{
    m_search = std::make_shared<const TextSearch>(pattern(), options());
    // The last match belonged to the former search, so an empty one there must not make the next
    // find step past its place.
    m_lastFound = {};
    if (!isVisible())
        return;
    // The finder below holds its own share, so it keeps a valid search after m_search has been
    // replaced.
    const std::shared_ptr<const TextSearch> search = m_search;
    if (search->isEmpty() || !search->isValid()) {
        m_box.setHighlightFinder({});
    } else {
        // The finder sees the shown text alone, and its marks count from the start of that text,
        // not of the document.
        m_box.setHighlightFinder([search](QStringView shown) {
            std::vector<TextSpan> marks;
            const SearchText text(shown.toString());
            for (TextSpan match = search->findAfter(text, {}); match.found();
                 match = search->findAfter(text, match)) {
                // An empty match has no characters to mark, so it does not use up the limit
                // either.
                if (match.length > 0)
                    marks.push_back(match);
                if (int(marks.size()) >= mostMarks)
                    break;
            }
            return marks;
        });
    }
    startCount();
}

void FindWindow::documentChanged()
{
    // Dropped even when the window is hidden: a find from there must not work on positions from
    // before the edit.
    m_text.reset();
    m_lastFound = {};
    if (!isVisible() || !m_search || m_search->isEmpty())
        return;
    // While the user types in the document, the count waits until a pause.
    m_countTimer->stop();
    // Set before showCount(), which would otherwise present the old total next to an emptied list
    // of matches.
    m_counted = false;
    m_matches.clear();
    showCount();
    m_recountTimer->start();
}

// Copies the document at the first use after an edit; later finds and the count share that copy.
// The reference holds until documentChanged() drops m_text, so ask again after changing the
// document.
const SearchText &FindWindow::snapshot()
{
    if (!m_text)
        m_text = std::make_shared<const SearchText>(m_box.text());
    return *m_text;
}

void FindWindow::startCount()
{
    m_recountTimer->stop();
    m_matches.clear();
    m_matchCount = 0;
    m_countFrom = 0;
    m_countLast = {};
    m_counted = false;
    // The count keeps the search it started with, so all its slices use the same one.
    m_countSearch = m_search;
    if (!m_countSearch || m_countSearch->isEmpty() || !m_countSearch->isValid()) {
        m_countTimer->stop();
        m_countText.reset();
        showCount();
        return;
    }
    // The count holds on to the text it reads, which an edit of the document leaves be.
    snapshot();
    m_countText = m_text;
    showCount();
    m_countTimer->start();
}

void FindWindow::countSlice()
{
    // finishCount() gets here even when startCount() found no usable search and left no text to
    // read.
    if (!m_countText) {
        m_countTimer->stop();
        return;
    }
    const SearchText &text = *m_countText;
    // Matches must start before the limit, and one past the end lets an empty match at the very
    // end count. For 100000 units with few matches the limits are 32768, 65536, 98304 and 100001;
    // the last exceeds the size and ends the count. An empty text gets a limit of 1 and is done in
    // one slice.
    const qsizetype limit = std::min(m_countFrom + sliceUnits, text.size() + 1);
    // On from the last match (past it, if it was empty) or from where the last slice
    // ended, whichever is further on.
    TextSpan match = m_countLast.found() && m_countLast.end() >= m_countFrom
                         ? m_countSearch->findAfter(text, m_countLast, limit)
                         : m_countSearch->findNext(text, m_countFrom, limit);
    int found = 0;
    for (; match.found(); match = m_countSearch->findAfter(text, match, limit)) {
        if (m_matches.size() < mostKept)
            m_matches.push_back({quint32(match.start), quint32(match.length)});
        ++m_matchCount;
        m_countLast = match;
        // A slice of many matches ends early, to go on from the last one.
        if (++found == sliceMatches) {
            // The next slice sees that the last match ends at m_countFrom and goes on with
            // findAfter(), so an empty match is not counted twice.
            m_countFrom = m_countLast.end();
            return;
        }
    }
    // This limit covered every possible start, so the total is final.
    if (limit > text.size()) {
        m_counted = true;
        m_countTimer->stop();
        showCount();
        return;
    }
    // A match may start before the limit and end behind it. With a limit of 32768 and a match of
    // 20 units at 32760, the next slice goes on from 32780, so that no overlapping match is
    // counted.
    m_countFrom = std::max(limit, m_countLast.found() ? m_countLast.end() : 0);
}

void FindWindow::finishCount()
{
    // A waiting recount is started at once instead of after its delay; then slices run until one
    // of them stops the timer.
    while (m_countTimer->isActive() || m_recountTimer->isActive()) {
        if (m_recountTimer->isActive())
            startCount();
        countSlice();
    }
}

QString FindWindow::countText() const
{
    return lblCount->text();
}

// Runs at each cursor move in the document, so it looks the selection up in the finished list and
// never searches the text.
void FindWindow::showCount()
{
    if (!m_countSearch || m_countSearch->isEmpty() || !m_countSearch->isValid()) {
        // The fault in short, which the window's width holds; the whole of it beside.
        const bool invalid = m_search && !m_search->isValid();
        // Offsets count from 0 and the user's from 1: a fault at offset 0 is told as character 1.
        lblCount->setText(invalid ? Texts::invalidExpressionAt.arg(m_search->errorOffset() + 1)
                                  : QString());
        lblCount->setToolTip(invalid ? Texts::expressionFault(m_search->errorText()) : QString());
        return;
    }
    lblCount->setToolTip(QString());
    if (!m_counted) {
        lblCount->setText(Texts::counting);
        return;
    }
    const TextSpan selection{m_box.selectionStart(), m_box.selectionLength()};
    // The count runs from front to back, so the kept matches are in order of their start and can
    // be searched by halves. The third of them has index 2 and is shown as 3. A match beyond the
    // kept ones is not found here and shows as none selected.
    const auto at = std::lower_bound(
        m_matches.begin(), m_matches.end(), selection,
        [](const KeptMatch &a, const TextSpan &b) { return qsizetype(a.start) < b.start; });
    // A bare cursor may happen to stand where an empty match is; it counts as selected only if the
    // last find put it there.
    const bool selected = at != m_matches.end() && qsizetype(at->start) == selection.start &&
                          qsizetype(at->length) == selection.length &&
                          (selection.length > 0 || selection == m_lastFound);
    lblCount->setText(Texts::matchOfMatches
                          .arg(selected ? plainDecimal(double(at - m_matches.begin() + 1))
                                        : Texts::noMatchSelected)
                          .arg(plainDecimal(double(m_matchCount))));
}

bool FindWindow::searchIsUsable()
{
    // No control may have changed yet, in which case nothing has built the search.
    if (!m_search)
        m_search = std::make_shared<const TextSearch>(pattern(), options());
    if (m_search->isEmpty()) {
        // No message for an empty search: the window comes up for the user to type one.
        open(m_form);
        return false;
    }
    if (!m_search->isValid()) {
        tell(Texts::invalidExpression.arg(m_search->errorOffset() + 1)
                 .arg(Texts::expressionFault(m_search->errorText())),
             Question::Icon::Warning);
        return false;
    }
    return true;
}

bool FindWindow::findNext()
{
    return find(true);
}

bool FindWindow::findPrevious()
{
    return find(false);
}

bool FindWindow::find(bool forwards)
{
    if (!searchIsUsable())
        return false;
    const SearchText &text = snapshot();
    const TextSpan selection{m_box.selectionStart(), m_box.selectionLength()};
    const bool wrap = chkWrap->isChecked();
    TextSpan match;
    if (forwards) {
        // From the selection's end; past an empty match found last, so that it moves on.
        const qsizetype from = selection.end();
        // From the end, a selected match is not found again: with 5 to 8 selected the search
        // starts at 8. An empty match ends where it starts, so starting there would find it for
        // ever.
        match = selection == m_lastFound && selection.length == 0
                    ? m_search->findAfter(text, selection)
                    : m_search->findNext(text, from);
        // The second pass looks only at starts before the place where the first began. A sole
        // match at 5 to 8 is found again this way, since 5 lies before 8.
        if (!match.found() && wrap)
            match = m_search->findNext(text, 0, from);
    } else {
        // Starts from the selection's start, and the wrapping is left to the function called.
        match = findBackwards(*m_search, text, selection.start, wrap);
    }
    if (!match.found()) {
        tellNotFound();
        return false;
    }
    select(match);
    return true;
}

void FindWindow::select(const TextSpan &match)
{
    // Set before the selection: that change makes the box call showCount(), which compares an
    // empty selection with this.
    m_lastFound = match;
    m_box.setSelection(int(match.start), int(match.length));
    m_box.ensureCursorVisible();
    if (isVisible())
        keepClearOf(match);
    // Called here too, because selecting the same place again may send no signal although
    // m_lastFound has changed.
    showCount();
}

// Moves the window off the match, above it or else below it, when it covers it; the match
// is the box's selection, and the view that shows the text says where it is.
void FindWindow::keepClearOf(const TextSpan &match)
{
    if (!isVisible())
        return;
    QTextCursor start = m_box.textCursor();
    // The cursor is a copy, so moving it leaves the box's selection alone. The smaller of the two
    // ends is the start, whichever way the text was selected.
    start.setPosition(std::min(start.anchor(), start.position()));
    QRect shown =
        m_matchPlace ? m_matchPlace(start.position(), m_box.textCursor().selectionEnd()) : QRect();
    // Columns of vertical text run top to bottom: the window goes beside the match there.
    bool beside = !shown.isEmpty();
    if (beside) {
        shown.adjust(-2, -2, 2, 2);
    } else {
        if (!m_box.isVisible())
            return;
        const QRect first = m_box.cursorRect(start);
        const QRect last = m_box.cursorRect();
        shown = first.united(last).adjusted(-2, -2, 2, 2);
        if (match.length == 0)
            shown = last.adjusted(-2, -2, 2, 2);
        // The cursor's rectangles are relative to the viewport, while the window's frame and the
        // screen are in global coordinates.
        shown.moveTopLeft(m_box.viewport()->mapToGlobal(shown.topLeft()));
    }
    const QRect frame = frameGeometry();
    if (!frame.intersects(shown))
        return;
    const QScreen *screen = m_box.screen() ? m_box.screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    QPoint place = frame.topLeft();
    if (beside) {
        // To the right, over the text read already, else to the left.
        if (shown.right() + frame.width() <= room.right())
            place.setX(shown.right() + 1);
        else if (shown.left() - frame.width() >= room.left())
            place.setX(shown.left() - frame.width());
        else
            beside = false;
    }
    // Above if it fits: for a match whose top is at 500 and a frame 200 high, the window goes to
    // 300 and covers 300 to 499. Otherwise below, but no lower than the screen allows, even if
    // that covers the match. Also the way out when neither side had room.
    if (!beside) {
        if (shown.top() - frame.height() >= room.top())
            place.setY(shown.top() - frame.height());
        else
            place.setY(std::min(shown.bottom() + 1, room.bottom() - frame.height()));
    }
    // The place is meant for the frame's corner; the difference turns it into what move() expects,
    // and is zero where pos() is that corner already.
    move(place + (pos() - frame.topLeft()));
}

void FindWindow::replaceNext()
{
    if (!searchIsUsable())
        return;
    const SearchText &text = snapshot();
    const TextSpan selection{m_box.selectionStart(), m_box.selectionLength()};
    // Only a match starting exactly at the selection's start is asked for, and it must have the
    // same length. Any other selection is left as it is, so a first press may only find and the
    // next one replace.
    if (m_search->findNext(text, selection.start, selection.start + 1) == selection) {
        const QString replacement = m_search->replacementFor(
            text, selection, txtReplace->toPlainText(), m_box.usualLineEnd());
        m_box.replaceSelectionExactly(replacement);
        // An empty match replaced: the next search starts behind what went in.
        if (selection.length == 0)
            m_lastFound = {};
    }
    // Takes a new snapshot after an edit; the text above must not be used from here on.
    find(true);
}

void FindWindow::replaceAll()
{
    if (!searchIsUsable())
        return;
    // Works on the whole document, whatever is selected and whether or not wrapping is on. The
    // leading colons pick the free function instead of this method.
    const Replaced replaced =
        ::replaceAll(*m_search, snapshot(), txtReplace->toPlainText(), m_box.usualLineEnd());
    if (replaced.count == 0) {
        tellNotFound();
        return;
    }
    // One range holds all the matches, and its new text includes what lies between them, so the
    // box is changed once.
    m_box.setSelection(int(replaced.from), int(replaced.to - replaced.from));
    m_box.replaceSelectionExactly(replaced.text);
    tell(Texts::replacedCount.arg(plainDecimal(double(replaced.count))),
         Question::Icon::Information);
}

void FindWindow::tellNotFound()
{
    tell(Texts::notFound.arg(pattern()), Question::Icon::Information);
}

void FindWindow::tell(const QString &text, Question::Icon icon)
{
    // A find made while this window is hidden shows its message over the parent instead.
    QWidget *over = isVisible() ? static_cast<QWidget *>(this) : parentWidget();
    m_ask(over, {Texts::programName, text, Question::Buttons::Ok, icon});
}
