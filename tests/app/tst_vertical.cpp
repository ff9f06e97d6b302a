/*
 * Checks the vertical view at three levels. Layout tests call layOutVerticalLine on plain strings
 * and examine the cells and columns it returns. View tests build a ViewFixture, send keys, mouse
 * or input method events to the view, and read the result from the hidden text box, which holds
 * the document, caret and selection for both. Window tests reach the view through the menu of a
 * MainWindow. Positions come in three kinds that must not be mixed: document units, where CR LF
 * counts two; Qt cursor positions, where each line break counts one; and positions in a text with
 * LF lines, which unitsOf converts to document units.
 */
#include "tests/support/testregistry.h"

#include "app/mainwindow.h"
#include "app/textbox.h"
#include "app/verticallayout.h"
#include "app/verticalview.h"
#include "settings/ini.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

using namespace Qt::StringLiterals;

// The vertical view: its layout of characters and columns, its caret keys and clicks,
// and editing through it, which must leave what editing in the edit box leaves.
class VerticalTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs these private slots in the order declared and fills the table of a slot from
    // the slot of the same name with _data added, so both names of a pair must change together.
    void cellsByKindOfCharacter_data();
    void cellsByKindOfCharacter();
    void columnHeadAndFootRules_data();
    void columnHeadAndFootRules();
    void caretKeysMoveInDocumentUnits_data();
    void caretKeysMoveInDocumentUnits();
    void clicksAndDragsSelect_data();
    void clicksAndDragsSelect();
    void sessionGivesTheSameDocumentInBothViews();
    void randomSessionKeepsTheCaretInView();
    void inputMethodComposesAtTheCaret();
    void toggleChangesTheViewOnly();
    void screenReadersReadTheBoxText();
};

namespace {

// A font of known glyphs, 20 pixels to the em.
QFont testFont()
{
    // Qt quietly substitutes another font when a family is not installed, so
    // cellsByKindOfCharacter compares the resolved family name before it looks at glyphs. The cell
    // sizes in pixels further down rest on the size of 20 set here.
    QFont font(u"IPAMincho"_s);
    font.setPixelSize(20);
    return font;
}

const VerticalFont &testGlyphs()
{
    // Built on the first call and then shared by the layout tests. A static at namespace scope
    // would be built before main, when there is no application object for fonts to rely on.
    static const VerticalFont glyphs(testFont());
    return glyphs;
}

// The columns of a line as the text each holds, "|" between them.
QString columnsOf(const QString &text, const VerticalLine &line)
{
    // The end of a column is exclusive, and both ends index into the text of the line, so a line
    // of five characters in columns of three reads "あいう|えお".
    QStringList columns;
    for (const VerticalColumn &column : line.columns)
        columns << text.mid(column.start, column.end - column.start);
    return columns.join(u'|');
}

QMessageBox::StandardButton quietAnswer(QWidget *, const Question &)
{
    // Given to each MainWindow as its way of asking, so that a question is answered with OK at
    // once and no message box waits for a user in the middle of a test.
    return QMessageBox::Ok;
}

const VerticalCell *cellAt(const VerticalLine &line, int start)
{
    // A cell is found by its first unit only. In "12月" the two digits share the cell at 0, so
    // asking for 1 gives null. The pointer aims into the line's own list and holds only as long as
    // the line does.
    for (const VerticalCell &cell : line.cells) {
        if (cell.start == start)
            return &cell;
    }
    return nullptr;
}

} // namespace

// Lets a CellForm travel in a column of the data table, which stores its values as meta types.
Q_DECLARE_METATYPE(CellForm)

void VerticalTest::cellsByKindOfCharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");  // of the cell looked at
    QTest::addColumn<int>("length"); // its units
    QTest::addColumn<CellForm>("form");
    QTest::addColumn<int>("cells"); // in the whole line
    // A low surrogate with no high one before it, so it forms no character. The row that uses it
    // expects a cell of one unit without glyphs.
    const QString kept = QString(QChar(0xDC85));
    QTest::newRow("kana upright") << u"かな"_s << 0 << 1 << CellForm::Upright << 2;
    QTest::newRow("kanji upright") << u"漢字"_s << 1 << 1 << CellForm::Upright << 2;
    QTest::newRow("comma in its vertical form") << u"あ、い"_s << 1 << 1 << CellForm::Vertical << 3;
    QTest::newRow("full stop in its vertical form")
        << u"あ。"_s << 1 << 1 << CellForm::Vertical << 2;
    QTest::newRow("corner bracket") << u"「あ」"_s << 0 << 1 << CellForm::Vertical << 3;
    QTest::newRow("closing corner bracket") << u"「あ」"_s << 2 << 1 << CellForm::Vertical << 3;
    QTest::newRow("parenthesis") << u"（あ）"_s << 0 << 1 << CellForm::Vertical << 3;
    QTest::newRow("prolonged sound mark") << u"ラーメン"_s << 1 << 1 << CellForm::Vertical << 4;
    QTest::newRow("wave dash") << u"あ～い"_s << 1 << 1 << CellForm::Vertical << 3;
    QTest::newRow("small kana") << u"きゃ"_s << 1 << 1 << CellForm::Vertical << 2;
    QTest::newRow("small katakana") << u"ロック"_s << 1 << 1 << CellForm::Vertical << 3;
    QTest::newRow("Latin letters sideways") << u"あTeX"_s << 2 << 1 << CellForm::Sideways << 4;
    QTest::newRow("ellipsis turned, not substituted")
        << u"あ…"_s << 1 << 1 << CellForm::Sideways << 2;
    QTest::newRow("one digit across") << u"第7話"_s << 1 << 1 << CellForm::Across << 3;
    // Both digits go into one cell, so 12月 makes two cells. With a third digit, as in the next
    // row, each digit gets a cell of its own and 123頁 makes four.
    QTest::newRow("two digits across") << u"12月"_s << 0 << 2 << CellForm::Across << 2;
    QTest::newRow("three digits sideways") << u"123頁"_s << 0 << 1 << CellForm::Sideways << 4;
    QTest::newRow("digits in a Latin word") << u"A4判"_s << 1 << 1 << CellForm::Sideways << 3;
    QTest::newRow("!? across") << u"何!?"_s << 1 << 2 << CellForm::Across << 2;
    QTest::newRow("! after a Latin word sideways") << u"Hi!"_s << 2 << 1 << CellForm::Sideways << 3;
    QTest::newRow("digits after a decimal point sideways")
        << u"3.14"_s << 2 << 1 << CellForm::Sideways << 4;
    QTest::newRow("digits of a time sideways") << u"12:30"_s << 3 << 1 << CellForm::Sideways << 5;
    QTest::newRow("full-width digit upright") << u"１つ"_s << 0 << 1 << CellForm::Upright << 2;
    QTest::newRow("outside the BMP, font lacks it")
        << u"あ😀"_s << 1 << 2 << CellForm::Fallback << 2;
    QTest::newRow("undecodable byte as the horizontal view")
        << u"a"_s + kept << 1 << 1 << CellForm::Fallback << 2;
    // The selector lies outside the BMP and takes two units, which with the one of 葛 makes a cell
    // of three. 城 is the second cell.
    QTest::newRow("variation selector joins its kanji")
        << u"葛\U000E0100城"_s << 0 << 3 << CellForm::Upright << 2;
}

void VerticalTest::cellsByKindOfCharacter()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(CellForm, form);
    QFETCH(int, cells);
    const VerticalFont &font = testGlyphs();
    // A substituted font would have other glyphs and advances, and the failures below would then
    // say nothing about the layout.
    QCOMPARE(font.rawFont().familyName(), u"IPAMincho"_s);
    // At 20 pixels to the em, 1000 pixels hold 50 cells, so none of these short texts wraps and
    // the rules for column heads and feet stay out of the way.
    const VerticalLine line = layOutVerticalLine(text, font, 1000);
    QCOMPARE(int(line.cells.size()), cells);
    const VerticalCell *cell = cellAt(line, start);
    QVERIFY(cell);
    QCOMPARE(cell->length, length);
    QCOMPARE(cell->form, form);
    // Decoding to UCS-4 joins a surrogate pair into one value, where text[start] would give half a
    // character.
    const char32_t c = text.mid(start).toUcs4().front();
    switch (form) {
    case CellForm::Vertical:
        // The font's vertical form, not the horizontal glyph.
        QCOMPARE(cell->glyphCount, 1);
        // Comparing with verticalGlyph alone would also pass if that returned the horizontal
        // glyph, so the two are first required to differ.
        QCOMPARE_NE(line.glyphs[cell->firstGlyph], font.glyph(c));
        QCOMPARE(line.glyphs[cell->firstGlyph], font.verticalGlyph(c));
        QCOMPARE(cell->advance, font.em());
        break;
    case CellForm::Upright:
        QCOMPARE(line.glyphs[cell->firstGlyph], font.glyph(c));
        QCOMPARE(cell->advance, font.em());
        break;
    case CellForm::Sideways:
        // Turned, with the horizontal glyph and its advance down the column.
        QCOMPARE(line.glyphs[cell->firstGlyph], font.glyph(c));
        QCOMPARE(cell->advance, font.advance(font.glyph(c)));
        break;
    case CellForm::Across:
        // One glyph for each unit, set side by side within a single em: the two digits of 12月 take
        // 20 pixels of the column, not 40.
        QCOMPARE(cell->glyphCount, length);
        QCOMPARE(cell->advance, font.em());
        break;
    case CellForm::Fallback:
    case CellForm::FallbackSideways:
        // The cell carries no glyph of this font but still takes up one em, so the cells after it
        // keep their places.
        QCOMPARE(cell->glyphCount, 0);
        QCOMPARE(cell->advance, font.em());
        break;
    }
}

void VerticalTest::columnHeadAndFootRules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cellsPerColumn");
    QTest::addColumn<QString>("columns");
    QTest::newRow("full columns wrap") << u"あいうえおか"_s << 3 << u"あいう|えおか"_s;
    QTest::newRow("full stop hangs below the foot") << u"あいう。え"_s << 3 << u"あいう。|え"_s;
    QTest::newRow("comma hangs below the foot") << u"あいう、え"_s << 3 << u"あいう、|え"_s;
    // Three cells would end the column after う and put っ at the head of the next. う is moved along
    // with it, which leaves the first column one cell short.
    QTest::newRow("small kana takes a character along") << u"あいうっえ"_s << 3 << u"あい|うっえ"_s;
    QTest::newRow("closing bracket takes one along") << u"あいう」え"_s << 3 << u"あい|う」え"_s;
    QTest::newRow("prolonged sound mark takes one along")
        << u"あいうーえ"_s << 3 << u"あい|うーえ"_s;
    // With four cells to a column 」 still fits as the fourth and only 。 hangs, so the first column
    // holds five characters and nothing is moved.
    QTest::newRow("two marks take one along") << u"あいう」。え"_s << 4 << u"あいう」。|え"_s;
    // If 。 hung below あいう, the bracket after it would head the next column. So う, 。 and 」 move
    // together, fill the second column, and え starts a third.
    QTest::newRow("full stop before a bracket does not hang")
        << u"あいう。」え"_s << 3 << u"あい|う。」|え"_s;
    QTest::newRow("opening bracket leaves the foot") << u"あい「うえ"_s << 3 << u"あい|「うえ"_s;
    // Any break here puts a mark at a column's head, so no character can be taken along to avoid
    // it and the column ends where it is full.
    QTest::newRow("a column of marks breaks where full") << u"ーーーー"_s << 2 << u"ーー|ーー"_s;
    QTest::newRow("empty line has one column") << QString() << 3 << QString();
}

void VerticalTest::columnHeadAndFootRules()
{
    QFETCH(QString, text);
    QFETCH(int, cellsPerColumn);
    QFETCH(QString, columns);
    const VerticalFont &font = testGlyphs();
    // The extra pixel keeps a rounding difference from pushing out the last cell without making
    // room for another: three cells get 61 pixels, and a fourth would need 80.
    const VerticalLine line = layOutVerticalLine(text, font, cellsPerColumn * font.em() + 1);
    QCOMPARE(columnsOf(text, line), columns);
    // Offsets start again at zero in each column and grow by the advances before them. A hanging
    // mark counts in the length as well: あいう。 is 80 pixels long in a column laid out for 61.
    for (const VerticalColumn &column : line.columns) {
        qreal offset = 0;
        for (int i = column.firstCell; i < column.firstCell + column.cellCount; ++i) {
            QCOMPARE(line.cells[i].offset, offset);
            offset += line.cells[i].advance;
        }
        QCOMPARE(column.length, offset);
    }
}

namespace {

// A vertical view over a box of the test font, whose columns hold three cells unless told.
struct ViewFixture
{
    // The order of these members matters. They are destroyed in reverse, so the view goes before
    // the box it refers to, and both leave the window before it is destroyed. A window destroyed
    // first would delete its children, which are members and not heap objects.
    QWidget window;
    TextBox box{&window};
    VerticalView view{box, &window};

    explicit ViewFixture(const QString &text, int cellsPerColumn = 3)
    {
        box.setFont(testFont());
        box.setDocumentText(text);
        // Hidden, the box goes on holding the text, font and selection, while keys and clicks are
        // sent to the view.
        box.hide();
        // A frame would take its width from the viewport and upset the heights worked out below.
        view.setFrameShape(QFrame::NoFrame);
        // The scroll bar's height is added on top of the room for the columns, which for three
        // cells is 20 * 4 = 80 pixels: 60 for the cells and 10 at each end.
        const int bar = view.horizontalScrollBar()->sizeHint().height();
        // Margins of half a cell above and below three cells.
        view.setGeometry(0, 0, 400, 20 * (cellsPerColumn + 1) + bar);
        window.resize(400, 20 * (cellsPerColumn + 1) + bar);
        window.show();
        view.setFocus();
    }
    // Gives the point in the viewport where a click should set the caret before the character at
    // this document position. It moves the selection to find out, so a test must set its own
    // selection after the last call.
    QPointF pointOf(int units)
    {
        box.setSelection(units, 0);
        // setSelection counts document units, but caretRectangle wants a Qt position, which the
        // box's cursor supplies.
        const QRectF caret = view.caretRectangle(box.textCursor().position());
        return caret.center() + QPointF(0, 5); // inside the upper half of the cell
    }
};

// Positions in the text with LF lines, in the units of a text whose lines end `lineEnd`.
int unitsOf(const QString &lfText, int lfPosition, const QString &lineEnd)
{
    // Each line break before the position adds what its line end has beyond one unit. Position 7
    // in "あいうえお\nかき\nく" has one break before it, so it becomes 8 with CR LF and stays 7 with LF or
    // CR.
    return lfPosition + int(lfText.left(lfPosition).count(u'\n')) * int(lineEnd.size() - 1);
}

} // namespace

// With LF lines あいう takes positions 0 to 2, えお 3 and 4, かき 6 and 7, く 9, and the document ends at
// 10; columns run from right to left. Left from 1 keeps the depth of one cell and lands on 4. From
// 2 the depth is two cells, which えお does not have, so the caret goes to its end at 5. Position 3
// counts as the head of the second column, so End from there gives 5.
void VerticalTest::caretKeysMoveInDocumentUnits_data()
{
    QTest::addColumn<QString>("lineEnd");
    QTest::addColumn<int>("from"); // positions in the text with LF lines
    // Used as a list of strokes, pressed one after the other. A QKeySequence has room for no more
    // than four.
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("to");
    // Lines: あいう|えお, かき, く (columns of three cells).
    const struct
    {
        const char *name;
        int from;
        QKeySequence keys;
        int anchor;
        int to;
    } rows[] = {
        {"Down goes down the column", 0, Qt::Key_Down, 1, 1},
        {"Down from a column's foot to the next column", 2, Qt::Key_Down, 3, 3},
        {"Down from a line's end to the next line", 5, Qt::Key_Down, 6, 6},
        {"Up from a line's head to the line before", 6, Qt::Key_Up, 5, 5},
        {"Up at the start stays", 0, Qt::Key_Up, 0, 0},
        {"Left to the next column, as far down", 1, Qt::Key_Left, 4, 4},
        {"Left from a line's last column to the next line", 4, Qt::Key_Left, 7, 7},
        {"Left to a shorter column goes to its end", 2, Qt::Key_Left, 5, 5},
        {"Right to the column before", 7, Qt::Key_Right, 4, 4},
        {"Right at the first column stays", 1, Qt::Key_Right, 1, 1},
        {"Left at the last column stays", 10, Qt::Key_Left, 10, 10},
        {"Home to the column's head", 4, Qt::Key_Home, 3, 3},
        {"End to the column's foot", 1, Qt::Key_End, 3, 3},
        {"End of a line's last column", 3, Qt::Key_End, 5, 5},
        {"Ctrl+End to the document's end", 1, Qt::CTRL | Qt::Key_End, 10, 10},
        {"Ctrl+Home to the document's start", 8, Qt::CTRL | Qt::Key_Home, 0, 0},
        {"Shift+Down selects", 1, QKeySequence(Qt::SHIFT | Qt::Key_Down, Qt::SHIFT | Qt::Key_Down),
         1, 3},
        {"Shift+Left selects across columns", 1, Qt::SHIFT | Qt::Key_Left, 1, 4},
        {"Shift+Up selects back over a line end", 6, Qt::SHIFT | Qt::Key_Up, 6, 5},
        {"Page Down goes as far as the document", 1, Qt::Key_PageDown, 10, 10},
        {"Left then Right come back", 1, QKeySequence(Qt::Key_Left, Qt::Key_Right), 1, 1},
    };
    // Every row runs with each line end and the same LF positions; the test converts them, so a
    // caret that counted CR LF as one unit fails only in the CR LF rows.
    for (const QString &lineEnd : {u"\r\n"_s, u"\n"_s, u"\r"_s}) {
        const QString kind = lineEnd == u"\r\n" ? u"CR LF"_s : lineEnd == u"\n" ? u"LF"_s : u"CR"_s;
        for (const auto &row : rows) {
            QTest::addRow("%s, %s lines", row.name, qPrintable(kind))
                << lineEnd << row.from << row.keys << row.anchor << row.to;
        }
    }
}

void VerticalTest::caretKeysMoveInDocumentUnits()
{
    QFETCH(QString, lineEnd);
    QFETCH(int, from);
    QFETCH(QKeySequence, keys);
    QFETCH(int, anchor);
    QFETCH(int, to);
    const QString lfText = u"あいうえお\nかき\nく"_s;
    ViewFixture f(QString(lfText).replace(u"\n"_s, lineEnd));
    f.box.setSelection(unitsOf(lfText, from, lineEnd), 0);
    // The strokes go to the view, not to the box, though it is the box's selection that is read
    // afterwards.
    for (int i = 0; i < keys.count(); ++i)
        QTest::keyClick(&f.view, keys[i].key(), keys[i].keyboardModifiers());
    const int anchorUnits = unitsOf(lfText, anchor, lineEnd);
    const int toUnits = unitsOf(lfText, to, lineEnd);
    // The box reports a selection by its lower end, whichever way it was made. Shift+Up from 6 to
    // 5 over CR LF becomes 7 to 5: start 5, length 2.
    QCOMPARE(f.box.selectionStart(), std::min(anchorUnits, toUnits));
    QCOMPARE(f.box.selectionLength(), std::abs(toUnits - anchorUnits));
    // Start and length do not tell at which end the caret stands, so the cursor is asked as well.
    QCOMPARE(f.box.unitsBefore(f.box.textCursor().position()), toUnits);
    // Moving the caret must leave the text alone, its line ends included.
    QCOMPARE(f.box.text(), QString(lfText).replace(u"\n"_s, lineEnd));
}

void VerticalTest::clicksAndDragsSelect_data()
{
    QTest::addColumn<QString>("lineEnd");
    QTest::addColumn<int>("press");   // at the cell of this position, LF text
    QTest::addColumn<int>("release"); // -1: a click
    QTest::addColumn<int>("start");
    // Counted in LF positions like the start. The drag from 4 to 7 has length 3 here and selects
    // four units when the lines end in CR LF.
    QTest::addColumn<int>("length");
    for (const QString &lineEnd : {u"\r\n"_s, u"\n"_s, u"\r"_s}) {
        const QString kind = lineEnd == u"\r\n" ? u"CR LF"_s : lineEnd == u"\n" ? u"LF"_s : u"CR"_s;
        QTest::addRow("click in the first column, %s", qPrintable(kind))
            << lineEnd << 1 << -1 << 1 << 0;
        QTest::addRow("click in a wrapped column, %s", qPrintable(kind))
            << lineEnd << 4 << -1 << 4 << 0;
        QTest::addRow("click on a later line, %s", qPrintable(kind))
            << lineEnd << 7 << -1 << 7 << 0;
        QTest::addRow("drag across a line end, %s", qPrintable(kind))
            << lineEnd << 4 << 7 << 4 << 3;
        QTest::addRow("drag backwards, %s", qPrintable(kind)) << lineEnd << 7 << 1 << 1 << 6;
    }
}

void VerticalTest::clicksAndDragsSelect()
{
    QFETCH(QString, lineEnd);
    QFETCH(int, press);
    QFETCH(int, release);
    QFETCH(int, start);
    QFETCH(int, length);
    const QString lfText = u"あいうえお\nかき\nく"_s;
    ViewFixture f(QString(lfText).replace(u"\n"_s, lineEnd));
    // Both points are worked out before the button goes down, because pointOf changes the
    // selection and would disturb a drag under way.
    const QPointF pressAt = f.pointOf(unitsOf(lfText, press, lineEnd));
    const QPointF releaseAt = release < 0 ? pressAt : f.pointOf(unitsOf(lfText, release, lineEnd));
    // Clears what pointOf left behind, so that the selection compared below can only come from the
    // mouse.
    f.box.setSelection(0, 0);
    QTest::mousePress(f.view.viewport(), Qt::LeftButton, {}, pressAt.toPoint());
    if (release >= 0)
        QTest::mouseMove(f.view.viewport(), releaseAt.toPoint());
    QTest::mouseRelease(f.view.viewport(), Qt::LeftButton, {}, releaseAt.toPoint());
    // The end is converted as a position of its own. Converting the length would miss the line
    // ends that lie inside the selection.
    const int end = unitsOf(lfText, start + length, lineEnd);
    QCOMPARE(f.box.selectionStart(), unitsOf(lfText, start, lineEnd));
    QCOMPARE(f.box.selectionLength(), end - unitsOf(lfText, start, lineEnd));
    // Below a short column's last character: the line's end.
    const QRectF endOfLine =
        f.view.caretRectangle(f.box.document()->findBlockByNumber(1).position() + 2);
    // Block 1 is かき, and two past its start is its end. Fifteen pixels further down the column
    // there is no character left to hit.
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {},
                      (endOfLine.center() + QPointF(0, 15)).toPoint());
    // LF position 8 is the end of かき, before its line break; with CR LF it is unit 9.
    QCOMPARE(f.box.selectionStart(), unitsOf(lfText, 8, lineEnd));
}

// Two windows get the same random steps, one through its text box and the other through its
// vertical view, and are compared after every step, so a difference shows up at the step that
// caused it.
void VerticalTest::sessionGivesTheSameDocumentInBothViews()
{
    QTemporaryDir folder;
    MainWindow horizontal(Ini(folder.path()), FilePath(), {quietAnswer});
    MainWindow vertical(Ini(folder.path()), FilePath(), {quietAnswer});
    for (MainWindow *window : {&horizontal, &vertical}) {
        window->show();
        // The line ends are mixed on purpose, so the windows are compared on lines that end in LF
        // and in CR LF.
        window->textBox()->setDocumentText(u"一行目\n二行目\r\n三行目"_s);
        window->textBox()->setModified(false);
    }
    vertical.findChild<QAction *>(u"mnuVvertical"_s)->trigger();
    QVERIFY(vertical.verticalView() && vertical.verticalView()->isVisible());
    QVERIFY(!vertical.textBox()->isVisible());

    // With a fixed seed every run takes the same steps, and a failure can be repeated.
    QRandomGenerator random(29);
    const QList<QKeyCombination> keys = {
        Qt::Key_A,
        Qt::Key_Return,
        Qt::Key_Backspace,
        Qt::Key_Delete,
        Qt::Key_Space,
        Qt::CTRL | Qt::Key_Z,
        Qt::CTRL | Qt::Key_V,
        Qt::CTRL | Qt::Key_C,
        Qt::CTRL | Qt::Key_X,
        Qt::CTRL | Qt::Key_Y,
        Qt::Key_Tab,
    };
    // Object names of menu actions, looked up at each use. A name that no action of the window
    // bears would make findChild return null.
    const char *const aids[] = {"mnuEditFile",  "mnuEditUndo",   "mnuEditPaste",
                                "mnuEditCut",   "mnuToolSpSnow", "mnuToolSpSea",
                                "mnuTempMailn", "mnuTempMailr",  "mnuTempMailt"};
    // Both windows share the one clipboard. That does no harm as long as they stay equal: a cut or
    // copy in the second puts there what the first has just put.
    QApplication::clipboard()->setText(u"貼り\n付け"_s);
    for (int step = 0; step < 300; ++step) {
        // Of ten values two set a selection, four press a key, two type a character and two
        // trigger a menu action. Every draw is made before the inner loop, so both windows get the
        // same step.
        const int kind = random.bounded(10);
        const int count = horizontal.textBox()->characterCount();
        const int start = random.bounded(count + 1);
        // At most a quarter of what follows the start, so that one cut does not empty the
        // document. With 20 characters and a start of 8 the draw is 0 to 12 and the length 0 to 3.
        const int length = random.bounded(count - start + 1) / 4;
        const QKeyCombination key = keys[random.bounded(keys.size())];
        const char *aid = aids[random.bounded(int(std::size(aids)))];
        const QString typed = QStringList{u"あ"_s, u"漢"_s, u"1"_s, u"、"_s}[random.bounded(4)];
        for (MainWindow *window : {&horizontal, &vertical}) {
            TextBox *box = window->textBox();
            QWidget *view =
                window == &vertical ? static_cast<QWidget *>(window->verticalView()) : box;
            if (kind < 2)
                box->setSelection(start, length);
            else if (kind < 6)
                QTest::keyClick(view, key.key(), key.keyboardModifiers());
            else if (kind < 8)
                QTest::sendKeyEvent(QTest::Click, view, Qt::Key_unknown, typed, Qt::NoModifier);
            else
                window->findChild<QAction *>(QString::fromLatin1(aid))->trigger();
        }
        QCOMPARE(vertical.textBox()->text(), horizontal.textBox()->text());
        QCOMPARE(vertical.textBox()->isModified(), horizontal.textBox()->isModified());
        QCOMPARE(vertical.findChild<QLabel *>(u"txtlong"_s)->text(),
                 horizontal.findChild<QLabel *>(u"txtlong"_s)->text());
        QCOMPARE(vertical.textBox()->selectionStart(), horizontal.textBox()->selectionStart());
    }
}

// Keys, edits, resizes, font changes and the scroll bar in any order: the view never
// shows a column the document no longer has, and every caret move or edit brings the
// caret into view.
void VerticalTest::randomSessionKeepsTheCaretInView()
{
    // More lines than the view keeps laid out, so that it lets some go on the way.
    ViewFixture f(QString(u"あいうえおかきくけこ\r\n"_s).repeated(1200));
    // The 120 pages must be enough to reach the end, or the check after the loop fails, so the
    // page count depends on the number of lines and the size of the fixture. repaint draws at
    // once, where update could merge several pages into one painting.
    for (int page = 0; page < 120; ++page) {
        QTest::keyClick(&f.view, Qt::Key_PageDown);
        f.view.viewport()->repaint();
    }
    QVERIFY(f.box.textCursor().atEnd());
    QRandomGenerator random(2029);
    // Ctrl+A followed by a key that deletes or types replaces the whole document, so the view also
    // has to cope with a very short one until an undo brings the lines back.
    const QList<QKeyCombination> keys = {
        Qt::Key_Up,
        Qt::Key_Down,
        Qt::Key_Left,
        Qt::Key_Right,
        Qt::Key_Home,
        Qt::Key_End,
        Qt::Key_PageUp,
        Qt::Key_PageDown,
        Qt::CTRL | Qt::Key_Home,
        Qt::CTRL | Qt::Key_End,
        Qt::SHIFT | Qt::Key_Left,
        Qt::Key_Backspace,
        Qt::Key_Delete,
        Qt::Key_Return,
        Qt::Key_A,
        Qt::CTRL | Qt::Key_Z,
        Qt::CTRL | Qt::Key_A,
    };
    for (int step = 0; step < 600; ++step) {
        // One value in twenty each for a resize, a new font size and the scroll bar; the other
        // seventeen press a key.
        const int kind = random.bounded(20);
        if (kind == 0) {
            f.view.resize(100 + random.bounded(400), 60 + random.bounded(300));
        } else if (kind == 1) {
            QFont font = f.box.font();
            font.setPixelSize(10 + random.bounded(30));
            // The font is set on the box alone. The view has to take it over and lay its columns
            // out again.
            f.box.setFont(font);
        } else if (kind == 2) {
            QScrollBar *bar = f.view.horizontalScrollBar();
            // bounded leaves out its upper limit, so 1 is added to reach the maximum too. It also
            // keeps the call valid when everything fits and the maximum is 0.
            bar->setValue(random.bounded(bar->maximum() + 1));
            f.view.viewport()->repaint();
            continue; // the bar may leave the caret out of view
        } else {
            const QKeyCombination key = keys[random.bounded(keys.size())];
            QTest::keyClick(&f.view, key.key(), key.keyboardModifiers());
        }
        // Delivers events still waiting in the queue before the view is painted and measured.
        QApplication::processEvents();
        f.view.viewport()->repaint();
        const int caret = f.box.textCursor().position();
        // An empty rectangle would mean that the caret is not in view. The step number, with the
        // fixed seed, leads back to the operation that failed.
        QVERIFY2(!f.view.caretRectangle(caret).isEmpty(), qPrintable(QString::number(step)));
    }
}

void VerticalTest::inputMethodComposesAtTheCaret()
{
    // Eight cells to a column leave room for 前後 with four composed characters between them, so the
    // composition does not wrap and the distances below are plain multiples of 20.
    ViewFixture f(u"前後"_s, 8);
    f.box.setSelection(1, 0);
    f.box.setModified(false);
    const auto send = [&](const QString &preedit, const QString &commit) {
        QList<QInputMethodEvent::Attribute> attributes;
        // Puts the caret after the last composed character, at 4 for にほんご. The last argument, 1,
        // makes it visible.
        attributes << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, int(preedit.size()),
                                                   1);
        QInputMethodEvent event(preedit, attributes);
        if (!commit.isEmpty())
            event.setCommitString(commit);
        // sendEvent returns once the view has handled the event, so the checks can follow directly
        // and the event can live on the stack.
        QApplication::sendEvent(&f.view, &event);
    };
    const QRectF before = f.view.caretRectangle(f.box.textCursor().position());
    send(u"にほんご"_s, {});
    // The composition shows down the column at the caret, and is not yet text.
    QCOMPARE(f.box.text(), u"前後"_s);
    QVERIFY(!f.box.isModified());
    // The cursor in the document has not moved, so the same position is asked for as before. The
    // rectangle differs only because the view adds the four composed cells.
    const QRectF composing = f.view.caretRectangle(f.box.textCursor().position());
    QCOMPARE(composing.x(), before.x());
    QCOMPARE(composing.y(), before.y() + 4 * 20);
    // The input method is told of the composition's cells, to open its candidates below.
    const QRect asked = f.view.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QCOMPARE(asked.top(), int(before.top()));
    // top plus height is used because QRect::bottom() lies one pixel higher than the true lower
    // edge.
    QCOMPARE(asked.top() + asked.height(), int(composing.top()));
    // Cancelled (Escape): nothing changes.
    send({}, {});
    QCOMPARE(f.box.text(), u"前後"_s);
    QVERIFY(!f.box.isModified());
    QCOMPARE(f.view.caretRectangle(f.box.textCursor().position()), before);
    // Committed: typed text, which Undo takes back.
    send(u"にほんご"_s, {});
    // The commit comes with an empty composition, so the composed characters vanish as the final
    // text goes in.
    send({}, u"日本語"_s);
    QCOMPARE(f.box.text(), u"前日本語後"_s);
    // The caret stood at 1 and three characters were inserted before it.
    QCOMPARE(f.box.selectionStart(), 4);
    QVERIFY(f.box.isModified());
    // A single undo must remove the three committed characters together.
    QTest::keyClick(&f.view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.box.text(), u"前後"_s);
}

void VerticalTest::toggleChangesTheViewOnly()
{
    QTemporaryDir folder;
    MainWindow window(Ini(folder.path()), FilePath(), {quietAnswer});
    window.show();
    QAction *toggle = window.findChild<QAction *>(u"mnuVvertical"_s);
    QVERIFY(toggle);
    QCOMPARE(toggle->text(), u"縦書き(&T)"_s);
    QVERIFY(toggle->isCheckable());
    const QList<QAction *> items = window.findChild<QMenu *>(u"mnuV"_s)->actions();
    QCOMPARE(items.back(), toggle);
    // The toggle stands last in the menu, set apart by a separator, so an item appended to this
    // menu would fail here.
    QVERIFY(items[items.size() - 2]->isSeparator());
    // Nothing of the view is made before it is first shown.
    QVERIFY(!window.verticalView());

    TextBox *box = window.textBox();
    box->setDocumentText(u"縦に\r\n書く"_s);
    box->setModified(false);
    // Three units from 1 are に, CR and LF, so the selection crosses a line end and shows whether
    // switching views keeps it in document units.
    box->setSelection(1, 3);
    window.activateWindow();
    // focusWidget gives a widget only while a window of the application is active, so the focus
    // check below has to wait for this.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    toggle->trigger();
    QVERIFY(toggle->isChecked());
    QVERIFY(window.verticalView()->isVisible());
    // The keys go to the vertical view, which draws the caret.
    QCOMPARE(QApplication::focusWidget(), window.verticalView());
    QCOMPARE(window.verticalView()->geometry(), box->geometry());
    QCOMPARE(box->text(), u"縦に\r\n書く"_s);
    QCOMPARE(box->selectionStart(), 1);
    QCOMPARE(box->selectionLength(), 3);
    QVERIFY(!box->isModified());
    // The View menu's alignment sets the columns at the foot.
    const QRectF top = window.verticalView()->caretRectangle(0);
    window.findChild<QAction *>(u"mnuVtextR"_s)->trigger();
    QVERIFY(window.verticalView()->caretRectangle(0).top() > top.top());
    // A selection made through the box (a find, a jump) is scrolled into view.
    box->setDocumentText(QString(u"縦に書く\n"_s).repeated(400));
    // The second unit from the end is the last く, before the final line break, in a line far from
    // what the view showed.
    box->setSelection(box->characterCount() - 2, 1);
    QVERIFY(!window.verticalView()->caretRectangle(box->textCursor().position()).isEmpty());
    // The scroll bar counts columns, the first at its right end.
    QScrollBar *bar = window.verticalView()->horizontalScrollBar();
    // Each of the 400 lines fits in one column, and the line break at the end adds an empty line
    // with a column of its own, which makes 401. The maximum is that less one page.
    QCOMPARE(bar->maximum(), 400 + 1 - bar->pageStep());
    QCOMPARE(bar->value(), bar->maximum());
    bar->setValue(0);
    QVERIFY(!window.verticalView()->caretRectangle(0).isEmpty());
    // The slider limits 399 to its maximum, which lies below that as soon as a page holds more
    // than two columns. The view then shows the last columns.
    bar->setValue(399);
    QVERIFY(!window.verticalView()->caretRectangle(box->textCursor().position()).isEmpty());
    box->setSelection(0, 0);
    QVERIFY(!window.verticalView()->caretRectangle(0).isEmpty());
    QCOMPARE(bar->value(), 0);
    // Sets up the first document and selection again, so that the way back to the box is checked
    // with a selection across CR LF as well.
    box->setDocumentText(u"縦に\r\n書く"_s);
    box->setModified(false);
    box->setSelection(1, 3);
    toggle->trigger();
    QVERIFY(!window.verticalView()->isVisible());
    QVERIFY(box->isVisible());
    QCOMPARE(box->selectionStart(), 1);
    QCOMPARE(box->selectionLength(), 3);
    QVERIFY(!box->isModified());
}

// A screen reader reads the document, the caret and the selection of the box through the
// view, and finds each character where the view shows it.
void VerticalTest::screenReadersReadTheBoxText()
{
    ViewFixture f(u"縦に\r\n書く"_s);
    f.box.setSelection(1, 3);
    // Qt keeps the interface and deletes it together with the widget, so the test must not delete
    // it.
    QAccessibleInterface *view = QAccessible::queryAccessibleInterface(&f.view);
    QVERIFY(view);
    QCOMPARE(view->role(), QAccessible::EditableText);
    QAccessibleTextInterface *text = view->textInterface();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), 5); // Qt's positions: one for the line break
    QCOMPARE(text->text(3, 5), u"書く"_s);
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    // The three units selected, に, CR and LF, are two Qt positions, so the end is 3 and not 4.
    QCOMPARE(std::pair(start, end), std::pair(1, 3)); // に and the line break
    const QRect cell = text->characterRect(3);
    QVERIFY(!cell.isEmpty());
    // Aims a quarter of the cell above its centre, well inside the upper half, as a click would to
    // put the caret before the character. Both calls use screen coordinates.
    QCOMPARE(text->offsetAtPoint(cell.center() - QPoint(0, cell.height() / 4)), 3);
    text->setCursorPosition(4);
    QCOMPARE(f.box.selectionStart(), 5); // in the document's units, CR LF counting two
}

static RegisterTest<VerticalTest> registerVerticalTest;

#include "tst_vertical.moc"
