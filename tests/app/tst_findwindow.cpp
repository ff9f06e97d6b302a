// Find, replace and go to line from the Edit menu, through the find window and the
// go-to-line dialog, on the document window's own edit box.
#include "recordingwindow.h"
#include "tests.h"

#include "app/documentsession.h"
#include "app/findwindow.h"
#include "app/gotoline.h"
#include "app/mainwindow.h"
#include "app/textbox.h"
#include "app/verticalview.h"
#include "platform/encodings/documentcodec.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

// Checks where the selection lands, and what is counted, marked, replaced and told, after commands
// are triggered by their action names. The fixtures below put a text in a real window and reach
// the find window's controls by object name, and the tests compare spans worked out by hand or by
// a second search. Spans count UTF-16 units, so a CR LF is two, while document positions count it
// as one; the vertical helpers convert between them. Marks come only once the event loop has run,
// so they are waited for with QTRY macros, while counts are completed by finishCount().
static RegisterTest<FindWindowTest> registerFindWindow;

namespace {

struct Fixture : RecordingWindow
{
    Fixture(const QString &text = {})
    {
        box.setDocumentText(text);
        box.setModified(false);
        window.show();
    }
    // The base class's members outlive this body, so the window is torn down with its text marked
    // unmodified, even after a test that edited it.
    ~Fixture() { box.setModified(false); }

    FindWindow &find() { return *window.findWindow(); }
    template <typename T> T *control(const char *name)
    {
        // Both the type and the object name must match. A miss gives null, which the callers
        // dereference unchecked, so a renamed control stops the test with a crash and not a failed
        // comparison.
        return find().findChild<T *>(QString::fromLatin1(name));
    }
    void search(const QString &pattern)
    {
        control<QPlainTextEdit>("txtFind")->setPlainText(pattern);
    }
    void click(const char *name) { control<QPushButton>(name)->click(); }
    TextSpan selection() const { return {box.selectionStart(), box.selectionLength()}; }
    // With nothing asked this is an empty string, so a missing message fails the comparison
    // instead of reading the last item of an empty list.
    QString lastMessage() const { return asked.isEmpty() ? QString() : asked.last().text; }
};

} // namespace

void FindWindowTest::editMenuEndsWithFindItems()
{
    Fixture f;
    const QList<QAction *> items = f.window.findChild<QMenu *>(u"mnuEdit"_s)->actions();
    QStringList last;
    for (qsizetype i = items.size() - 7; i < items.size(); ++i)
        last << items[i]->objectName();
    QCOMPARE(last, (QStringList{u"mnuEditWarpAction"_s, u"mnuFS9"_s, u"mnuEditFind"_s,
                                u"mnuEditFindNext"_s, u"mnuEditFindPrev"_s, u"mnuEditReplace"_s,
                                u"mnuEditGoto"_s}));
    const QList<QPair<QString, QKeySequence>> expected = {
        {u"検索(&S)"_s, Qt::CTRL | Qt::Key_F},
        {u"次を検索(&N)"_s, Qt::Key_F3},
        {u"前を検索(&V)"_s, Qt::SHIFT | Qt::Key_F3},
        {u"置換(&R)"_s, Qt::CTRL | Qt::Key_H},
        {u"行へ移動(&G)"_s, Qt::CTRL | Qt::Key_G}};
    // The five expected items are the last five of the menu: i = 0 is the item at size - 5,
    // mnuEditFind, and i = 4 is mnuEditGoto.
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(items[items.size() - 5 + i]->text(), expected[i].first);
        QCOMPARE(items[items.size() - 5 + i]->shortcut(), expected[i].second);
    }
    // No two items of the menu may share a mnemonic, the letter after the ampersand. Case is
    // folded before comparing, and an item without an ampersand has no mnemonic to clash.
    QSet<QChar> keys;
    for (const QAction *item : items) {
        const qsizetype marker = item->text().indexOf(u'&');
        if (marker < 0)
            continue;
        const QChar key = item->text()[marker + 1].toUpper();
        QVERIFY2(!keys.contains(key), qPrintable(item->text()));
        keys << key;
    }
}

void FindWindowTest::windowStartsFromTheSelection()
{
    Fixture f(u"データ\r\nﾃﾞｰﾀ\r\nでーた"_s);
    // Every folding on at first, wrap-around on.
    f.box.setSelection(0, 5);
    // The five units selected are データ and the CR LF after it, yet the search text expected is データ
    // alone: the line end is left out.
    f.run("mnuEditFind");
    QVERIFY(f.find().isVisible());
    QCOMPARE(f.find().windowTitle(), u"検索"_s);
    QCOMPARE(f.control<QPlainTextEdit>("txtFind")->toPlainText(), u"データ"_s);
    QCOMPARE(f.control<QPlainTextEdit>("txtFind")->textCursor().selectedText(), u"データ"_s);
    // A checked box makes the search stricter: with chkKana on, for one, hiragana no longer
    // matches katakana. All unchecked therefore means the widest search, for plain text.
    for (const char *name : {"chkCase", "chkWidth", "chkKana", "chkRegex"})
        QVERIFY2(!f.control<QCheckBox>(name)->isChecked(), name);
    QVERIFY(f.control<QCheckBox>("chkWrap")->isChecked());
    QVERIFY(!f.control<QPushButton>("cmdReplaceAll")->isVisible());
    // focusWidget() is null while no widget of the application has the keyboard focus, so the
    // window must be active before the focus can be compared.
    QVERIFY(QTest::qWaitForWindowActive(&f.find()));
    QCOMPARE(QApplication::focusWidget(), f.control<QPlainTextEdit>("txtFind"));

    // Escape closes it; the options and the search text stay for the next opening,
    // which an empty selection does not change.
    f.control<QCheckBox>("chkKana")->setChecked(true);
    QTest::keyClick(f.control<QPlainTextEdit>("txtFind"), Qt::Key_Escape);
    QVERIFY(!f.find().isVisible());
    f.box.setSelection(2, 0);
    f.run("mnuEditReplace");
    QCOMPARE(f.find().windowTitle(), u"置換"_s);
    QVERIFY(f.control<QPushButton>("cmdReplaceAll")->isVisible());
    QCOMPARE(f.control<QPlainTextEdit>("txtFind")->toPlainText(), u"データ"_s);
    QVERIFY(f.control<QCheckBox>("chkKana")->isChecked());
}

void FindWindowTest::searchIsKeptForTheRun()
{
    QTemporaryDir folder;
    // The callback answers No to whatever is asked, so no question waits for a person when New is
    // triggered below.
    DocumentSession session(Ini(folder.path()), FilePath(),
                            {[](QWidget *, const Question &) { return QMessageBox::No; }, {}});
    MainWindow *first = session.window();
    first->findChild<QAction *>(u"mnuEditReplace"_s)->trigger();
    FindWindow &find = *first->findWindow();
    find.findChild<QPlainTextEdit *>(u"txtFind"_s)->setPlainText(u"で.た"_s);
    find.findChild<QPlainTextEdit *>(u"txtReplace"_s)->setPlainText(u"DATA"_s);
    find.findChild<QCheckBox *>(u"chkRegex"_s)->setChecked(true);
    find.findChild<QCheckBox *>(u"chkWrap"_s)->setChecked(false);
    // The session hands out another window after this, so the old one is used only as a pointer to
    // compare with, and the reference to its find window not at all.
    first->findChild<QAction *>(u"mnuFileNew"_s)->trigger();
    MainWindow *second = session.window();
    QVERIFY(second != first);
    second->textBox()->setDocumentText(u"データ"_s);
    second->textBox()->setSelection(0, 0);
    // The second window's find window has not been asked for yet. The three units are found only
    // if both the pattern and the expression option came over: the dot has to stand for ー, and で
    // match デ by kana folding.
    second->findChild<QAction *>(u"mnuEditFindNext"_s)->trigger();
    QCOMPARE(second->textBox()->selectionLength(), 3);
    FindWindow &again = *second->findWindow();
    QCOMPARE(again.findChild<QPlainTextEdit *>(u"txtReplace"_s)->toPlainText(), u"DATA"_s);
    QVERIFY(again.findChild<QCheckBox *>(u"chkRegex"_s)->isChecked());
    QVERIFY(!again.findChild<QCheckBox *>(u"chkWrap"_s)->isChecked());
    second->textBox()->setModified(false);
}

void FindWindowTest::findsOnAndRoundWithTheCount()
{
    // The matches are {0, 3}, {4, 3} and {8, 4}. The last is longer because half-width ﾃﾞ is two
    // units, the letter and its voicing mark.
    Fixture f(u"でーた データ\nﾃﾞｰﾀ"_s);
    f.run("mnuEditFind");
    f.search(u"データ"_s);
    // The total is worked out in slices, so it is completed here before being read. The question
    // mark stands where the match's number would, as the selection is not a match yet.
    f.find().finishCount();
    QCOMPARE(f.find().countText(), u"? / 3"_s);
    // Enter in the search text finds the next one; F3 and Shift+F3 go on and back.
    QTest::keyClick(f.control<QPlainTextEdit>("txtFind"), Qt::Key_Return);
    QCOMPARE(f.selection(), (TextSpan{0, 3}));
    QCOMPARE(f.find().countText(), u"1 / 3"_s);
    f.run("mnuEditFindNext");
    f.run("mnuEditFindNext");
    QCOMPARE(f.selection(), (TextSpan{8, 4}));
    QCOMPARE(f.find().countText(), u"3 / 3"_s);
    // From the third and last match the search goes round to the first, and Shift+F3 goes round
    // the other way, neither with a message.
    f.run("mnuEditFindNext");
    QCOMPARE(f.selection(), (TextSpan{0, 3}));
    f.run("mnuEditFindPrev");
    QCOMPARE(f.selection(), (TextSpan{8, 4}));
    QVERIFY(f.asked.isEmpty());

    // Without wrap-around the end is told of, in Japanese, and the selection stays.
    f.control<QCheckBox>("chkWrap")->setChecked(false);
    f.run("mnuEditFindNext");
    QCOMPARE(f.selection(), (TextSpan{8, 4}));
    QCOMPARE(f.lastMessage(), u"\"データ\" が見つかりません。"_s);

    // Closed, the window still finds with the last search.
    f.find().hide();
    // Wrap-around is still off, so from the last match nothing more would be found. The caret goes
    // to the start to give the search something ahead of it.
    f.box.setSelection(0, 0);
    f.run("mnuEditFindNext");
    QCOMPARE(f.selection(), (TextSpan{0, 3}));
    QVERIFY(!f.find().isVisible());
}

void FindWindowTest::everyShownMatchIsMarked()
{
    QString text;
    for (int line = 0; line < 2000; ++line)
        text += u"データ と でーた\r\n"_s;
    Fixture f(text);
    f.run("mnuEditFind");
    f.search(u"ﾃﾞｰﾀ"_s);
    // The marks are not set by the time search() returns, hence the wait. Their number depends on
    // the height of the box, so it is kept in `shown` and later checks are relative to it.
    QTRY_VERIFY(!f.box.extraSelections().isEmpty());
    const qsizetype shown = f.box.extraSelections().size();
    // Two a line, for the lines shown and not the whole text.
    QVERIFY(shown % 2 == 0 && shown >= 4 && shown < 400);
    f.find().finishCount();
    QCOMPARE(f.find().countText(), u"? / 4000"_s);
    // Typing changes the marks; a search that finds nothing leaves none.
    f.search(u"でーたx"_s);
    QTRY_VERIFY(f.box.extraSelections().isEmpty());
    f.search(u"と"_s);
    // と stands once in each line where データ matched twice, so the same lines carry half as many
    // marks.
    QTRY_COMPARE(f.box.extraSelections().size(), shown / 2);
    // Scrolled to the end, the marks follow.
    f.box.verticalScrollBar()->setValue(f.box.verticalScrollBar()->maximum());
    // The two sides use different measures, but the margin is wide: 2000 lines of 11 units give 22
    // 000, half of it 11 000, while a cursor near the end stands close to 20 000, as it counts 10
    // a line.
    QTRY_VERIFY(f.box.extraSelections().first().cursor.position() > text.size() / 2);
    f.find().hide();
    QTRY_VERIFY(f.box.extraSelections().isEmpty());
}

namespace {

// The document window in the vertical view with the find window open on `pattern`.
struct VerticalFixture : Fixture
{
    VerticalView *view = nullptr;

    VerticalFixture(const QString &text, const QString &pattern, bool expression) : Fixture(text)
    {
        // A fixed, small size leaves most columns of the long test texts off the screen, which the
        // tests need to tell the matches shown from all matches.
        window.resize(640, 400);
        run("mnuVvertical");
        view = window.verticalView();
        run("mnuEditFind");
        control<QCheckBox>("chkRegex")->setChecked(expression);
        search(pattern);
    }
    // The view's marks, in the text's units.
    std::vector<TextSpan> marks() const
    {
        std::vector<TextSpan> marks;
        for (const auto &[start, end] : view->marks()) {
            // A mark is a half-open pair of document positions. Both ends are converted before the
            // length is taken, as a CR LF inside widens it: く, CR LF, け is three positions but
            // four units.
            const int units = box.unitsBefore(start);
            marks.push_back({units, box.unitsBefore(end) - units});
        }
        return marks;
    }
    // Every match of the whole text that has a cell (or a line end) in a column shown.
    std::vector<TextSpan> matchesShown() const
    {
        const QCheckBox *expression = find().findChild<QCheckBox *>(u"chkRegex"_s);
        // The search is built afresh, so the view's marks are checked against a separate
        // calculation. Case, width and kana options are fixed at false, so this holds only while a
        // test leaves those three boxes unchecked.
        const TextSearch search(find().findChild<QPlainTextEdit *>(u"txtFind"_s)->toPlainText(),
                                {false, false, false, expression->isChecked()});
        const SearchText text(box.text());
        const QRectF screen = view->viewport()->rect();
        std::vector<TextSpan> shown;
        // Passing the last match back in makes the search go on after it, and the default span
        // starts it at the beginning. The loop ends at the first span that is not found.
        for (TextSpan match = search.findAfter(text, {}); match.found();
             match = search.findAfter(text, match)) {
            // One unit on the screen is enough, so a match that starts or ends in a hidden column
            // still counts. An empty match has no units and is never listed.
            for (qsizetype units = match.start; units < match.end(); ++units) {
                if (onScreen(text.text(), units, screen)) {
                    shown.push_back(match);
                    break;
                }
            }
        }
        return shown;
    }
    // A unit's cell: its document position counts a CR LF as one.
    QRectF cellOf(const QString &text, qsizetype units) const
    {
        // In あ, CR LF, い the last letter is at unit 3. One CR LF stands before it, so its position
        // is 3 - 1 = 2.
        const int position = int(units - text.left(units).count(u"\r\n"_s));
        return view->cellRectangle(position);
    }
    // A cell shows when the band of its column does, 1.5 em wide across the column.
    bool onScreen(const QString &text, qsizetype units, const QRectF &screen) const
    {
        const QRectF cell = cellOf(text, units);
        const qreal em = cell.height();
        // A 20 by 20 cell from x = -23 to -3 is itself off the screen. Its centre is -13 and its
        // band runs 15 to each side, from -28 to 2, so it counts as shown.
        return !cell.isEmpty() &&
               QRectF(cell.center().x() - 0.75 * em, cell.top(), 1.5 * em, em).intersects(screen);
    }
    const FindWindow &find() const { return *window.findChild<FindWindow *>(); }
    // The const overload hides the base class's find(), so the plain one has to be declared again
    // here.
    FindWindow &find() { return *window.findWindow(); }
};

} // namespace

void FindWindowTest::verticalViewMarksTheMatchesShown_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("expression");
    QTest::addColumn<bool>("acrossAWrap"); // some match runs on into the next column

    const QString lines = u"あいう データ えお\n"_s.repeated(300);
    QString crlf = lines;
    crlf.replace(u"\n"_s, u"\r\n"_s);
    QTest::newRow("CR LF lines, half-width search") << crlf << u"ﾃﾞｰﾀ"_s << false << false;
    QTest::newRow("LF lines") << lines << u"データ"_s << false << false;
    QString mixed;
    for (int line = 0; line < 200; ++line)
        mixed += line % 2 ? u"かきく\r\n"_s : u"けこ\n"_s;
    // In the mixed text け follows く only across a CR LF, and か follows こ only across a bare LF.
    // This row thus needs a typed LF to match a CR LF, and the next needs \n in an expression to
    // match a lone LF.
    QTest::newRow("a line end of either kind typed in") << mixed << u"く\nけ"_s << false << false;
    QTest::newRow("expression across line ends") << mixed << u"こ\\nか"_s << true << false;
    // One long line of matches longer than a column, so that each runs over a column's foot.
    const QString longer = u"データ"_s + QString(60, u'あ');
    // Each repeat is 63 units of match and one い, which keeps neighbouring matches from touching.
    // A hundred of them make a single line of 6400 units.
    QTest::newRow("across a column wrap")
        << (longer + u"い"_s).repeated(100) << longer << false << true;
}

void FindWindowTest::verticalViewMarksTheMatchesShown()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, expression);
    QFETCH(bool, acrossAWrap);
    VerticalFixture f(text, pattern, expression);
    QVERIFY(f.view->isVisible());
    QTRY_VERIFY(!f.view->marks().empty());
    QCOMPARE(f.marks(), f.matchesShown());
    // Only the columns shown, not the whole text.
    QVERIFY(f.view->marks().size() < f.matchesShown().size() + 2);
    // Counts the matches of the whole text without asking the view. The view must have fewer marks
    // than this, or it would be marking columns that are not shown.
    const qsizetype all = [&] {
        const TextSearch search(pattern, {false, false, false, expression});
        const SearchText whole(f.box.text());
        qsizetype count = 0;
        for (TextSpan m = search.findAfter(whole, {}); m.found(); m = search.findAfter(whole, m))
            ++count;
        return count;
    }();
    QVERIFY(qsizetype(f.view->marks().size()) < all);
    if (acrossAWrap) {
        // The end of a mark is exclusive, so its last position is second - 1. Different left edges
        // for the first and last carets mean that the mark runs into another column.
        const auto wraps = [&](const std::pair<int, int> &mark) {
            return f.view->caretRectangle(mark.first).left() !=
                   f.view->caretRectangle(mark.second - 1).left();
        };
        QVERIFY(std::any_of(f.view->marks().begin(), f.view->marks().end(), wraps));
    }

    // A marked cell is drawn in the box's mark colour over the background; others are not.
    QColor mark = f.box.palette().color(QPalette::Highlight);
    mark.setAlpha(TextBox::highlightAlpha);
    // Painting the translucent colour over the background on one pixel gives the exact blended
    // colour to look for. The painter is a temporary, so it has finished with the image before the
    // pixel is read.
    QImage blend(1, 1, QImage::Format_RGB32);
    blend.fill(f.box.palette().color(QPalette::Base));
    QPainter(&blend).fillRect(0, 0, 1, 1, mark);
    // A single pixel of the blended colour anywhere in the cell is enough, since the letter covers
    // some of the others. The viewport is grabbed anew at each call, so the check can be retried
    // until the marks are drawn.
    const auto drawnMarked = [&](int position) {
        const QImage image = f.view->viewport()->grab().toImage();
        const QRect cell = f.view->cellRectangle(position).toAlignedRect();
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x <= cell.right(); ++x) {
                if (image.pixelColor(x, y) == blend.pixelColor(0, 0))
                    return true;
            }
        }
        return false;
    };
    // A mark's cell on the screen, and a cell of a letter that no mark has.
    const auto shownCell = [&](int position) { return !f.view->cellRectangle(position).isEmpty(); };
    const auto inMark = [&](int position) {
        return std::any_of(f.view->marks().begin(), f.view->marks().end(), [&](const auto &m) {
            return position >= m.first && position < m.second;
        });
    };
    // The mark in the middle is taken because those at either end may lie partly off the screen.
    const int marked = f.view->marks()[f.view->marks().size() / 2].first;
    int unmarked = 0;
    // The next position must be unmarked too: the aligned rectangle rounds outwards and may take
    // in an edge of the neighbouring cell. Spaces and line ends are passed over as they are not
    // letters.
    while (!shownCell(unmarked) || inMark(unmarked) || inMark(unmarked + 1) ||
           !f.box.document()->characterAt(unmarked).isLetter())
        ++unmarked;
    QTRY_VERIFY(drawnMarked(marked));
    QVERIFY(!drawnMarked(unmarked));

    // Scrolled on, the marks follow.
    QScrollBar *bar = f.view->horizontalScrollBar();
    const std::vector<TextSpan> first = f.marks();
    // Jumps to whichever end is farther from the present value, so the columns shown change
    // wherever the view started.
    bar->setValue(bar->value() > bar->maximum() / 2 ? 0 : bar->maximum());
    QTRY_VERIFY(f.marks() != first);
    QCOMPARE(f.marks(), f.matchesShown());
    // An edit of a match shown: the marks follow it.
    const auto [start, end] = f.view->marks().front();
    // The marks hold document positions while setSelection() takes units, so start and length are
    // converted.
    f.box.setSelection(f.box.unitsBefore(start), f.box.unitsBefore(end) - f.box.unitsBefore(start));
    // Selecting can scroll the view, so the marks are left to settle before they are kept for
    // comparison. A later difference then comes from the edit.
    QTRY_COMPARE(f.marks(), f.matchesShown());
    const std::vector<TextSpan> before = f.marks();
    f.box.replaceSelection(u"x"_s);
    QTRY_COMPARE(f.marks(), f.matchesShown());
    QVERIFY(f.marks() != before);
    // Closing the find window takes the marks away.
    f.find().hide();
    QTRY_VERIFY(f.view->marks().empty());
}

void FindWindowTest::windowKeepsClearOfTheMatchInTheVerticalView()
{
    // One match, found again and again round the text's end.
    QString text = u"あいうえお\r\n"_s.repeated(30);
    // The 30 lines of 7 units make 210, so the match goes in at 105, the start of the sixteenth
    // line, with text on both sides of it.
    text.insert(text.size() / 2, u"データ"_s);
    VerticalFixture f(text, u"データ"_s, false);
    f.window.move(0, 0);
    QTRY_VERIFY(!f.view->marks().empty());
    for (int time = 0; time < 3; ++time) {
        // Wrap-around is on by default, so each round selects the same single match again, and
        // only the find window's place is in question.
        QVERIFY(f.find().findNext());
        const QTextCursor selection = f.box.textCursor();
        const QRect match =
            f.view->screenRectangle(selection.selectionStart(), selection.selectionEnd());
        QVERIFY(!match.isEmpty());
        QVERIFY(!f.find().frameGeometry().intersects(match));
        // Put over the match, it moves off again at the next find.
        f.find().move(match.center() - QPoint(f.find().width() / 2, f.find().height() / 2));
        // Makes sure that the window really covers the match; otherwise the next round would pass
        // without the window having moved.
        QVERIFY(f.find().frameGeometry().intersects(match));
    }
}

void FindWindowTest::countGoesOnAcrossSlices_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("expression");
    QTest::addColumn<QString>("count");
    // The count reads 32 768 characters or 2 048 matches at a time.
    QTest::newRow("many matches") << QString(10000, u'a') << u"a"_s << false << u"? / 10000"_s;
    // An expression that can match nothing matches before each of the 70 000 letters and once more
    // at the end, hence 70 001. That is more than two slices by length and far more by number of
    // matches.
    QTest::newRow("empty matches") << QString(70000, u'a') << u"x*"_s << true << u"? / 70001"_s;
    // The match takes units 32 766 to 32 769, two on each side of the slice's end at 32 768. It
    // must be neither missed nor counted twice.
    QTest::newRow("a match over a slice's end")
        << QString(32766, u'z') + u"ﾃﾞｰﾀ"_s << u"データ"_s << false << u"? / 1"_s;
    // The CR is unit 32 767, the last of the first slice, and the LF the first of the next.
    // Together they are one line end, so the count is 1.
    QTest::newRow("a CR LF over a slice's end")
        << QString(32767, u'z') + u"\r\n"_s << u"\\n"_s << true << u"? / 1"_s;
}

void FindWindowTest::countGoesOnAcrossSlices()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, expression);
    QFETCH(QString, count);
    Fixture f(text);
    f.box.setSelection(0, 0);
    f.run("mnuEditFind");
    f.control<QCheckBox>("chkRegex")->setChecked(expression);
    f.search(pattern);
    // The event loop has not run since the pattern was set, so the count is still pending and
    // shows only the ellipsis.
    QCOMPARE(f.find().countText(), u"…"_s);
    f.find().finishCount();
    QCOMPARE(f.find().countText(), count);
}

void FindWindowTest::invalidExpressionSaysWhy()
{
    Fixture f(u"abc"_s);
    f.run("mnuEditFind");
    f.control<QCheckBox>("chkRegex")->setChecked(true);
    f.search(u"a(b"_s);
    // The closing bracket is missed after the last of the three characters, at offset 3, which is
    // told as character 4, counting from one.
    QCOMPARE(f.find().countText(), u"正規表現が正しくありません（4 文字目）"_s);
    f.click("cmdNext");
    QCOMPARE(f.lastMessage(), u"正規表現が正しくありません（4 文字目）: 「)」が足りません"_s);
    QCOMPARE(f.selection(), (TextSpan{3, 0}));
    // An expression that matches the empty string moves on at every step.
    f.search(u"x*"_s);
    f.box.setSelection(0, 0);
    // The first step takes the empty match at the caret itself. Each later one must go one further
    // or the search would stand still, and after 3, the end of the text, it goes round to 0.
    for (int at : {0, 1, 2, 3, 0}) {
        f.click("cmdNext");
        QCOMPARE(f.selection(), (TextSpan{at, 0}));
    }
}

void FindWindowTest::replaceGoesMatchByMatch()
{
    Fixture f(u"ﾃﾞｰﾀ\r\nでーた\nデータ"_s);
    f.run("mnuEditReplace");
    f.search(u"データ"_s);
    f.control<QPlainTextEdit>("txtReplace")->setPlainText(u"情報\n"_s);
    // With kana told apart, でーた is no longer a match, which leaves {0, 4} and {10, 3}.
    f.control<QCheckBox>("chkKana")->setChecked(true);
    // The selection is no match: Replace only finds.
    f.box.setSelection(0, 0);
    f.click("cmdReplace");
    QCOMPARE(f.selection(), (TextSpan{0, 4}));
    QVERIFY(!f.box.isModified());
    // The match goes, its replacement's line break the document's own; the next is found.
    f.click("cmdReplace");
    QCOMPARE(f.box.text(), u"情報\r\n\r\nでーた\nデータ"_s);
    // 情報 and a CR LF are four units, as many as the match they replace, so the next match is still
    // at 4 + 2 + 3 + 1 = 10. The length shown, 13, likewise counts each CR LF as two.
    QCOMPARE(f.selection(), (TextSpan{10, 3}));
    QVERIFY(f.box.isModified());
    QCOMPARE(f.window.findChild<QLabel *>(u"txtlong"_s)->text(), u"13"_s);
    f.click("cmdReplace");
    // The new line end is a CR LF although the break just before this match is a bare LF. Only でーた
    // is left, which does not match, so the search reports nothing found.
    QCOMPARE(f.box.text(), u"情報\r\n\r\nでーた\n情報\r\n"_s);
    QCOMPARE(f.lastMessage(), u"\"データ\" が見つかりません。"_s);
}

void FindWindowTest::replaceAllIsOneEdit()
{
    // 20 MB of CP932 with lines of every kind of end, undecodable bytes, and 10 000
    // matches in their three forms.
    const QByteArray filler = QByteArray("\x8C\xE1\x94\x79\x82\xCD\x94\x4C\x82\xC5\x82\xA0\x82\xE9"
                                         "\x81\x42 abc");
    const QByteArray forms[] = {"\x83\x66\x81\x5B\x83\x5E", "\xC3\xDE\xB0\xC0",
                                "\x82\xC5\x81\x5B\x82\xBD"};
    const QByteArray ends[] = {"\r\n", "\n", "\r"};
    QByteArray bytes;
    bytes.reserve(21'000'000);
    // Each round adds 95 lines without a match, their ends taken in turn, and one line with a
    // match. That is about 2 055 bytes, so 10 000 rounds pass 20 000 000 and fit in the space
    // reserved.
    for (int i = 0; i < 10000; ++i) {
        for (int line = 0; line < 95; ++line)
            bytes += filler + ends[line % 3];
        bytes += filler + (i % 7 == 0 ? "\x80\xFD" : "") + forms[i % 3] + "\xA0" + "\r\n";
    }
    QVERIFY(bytes.size() > 20'000'000);
    // The expected file is made on the bytes themselves, without decoding. Comparing the saved
    // file with it shows that nothing but the matches changed, line ends and undecodable bytes
    // included.
    QByteArray expected = bytes;
    for (const QByteArray &form : forms)
        expected.replace(form, "DATA");

    Fixture f(decodeDocumentAs(bytes, DocumentEncoding::Cp932));
    const QString original = f.box.text();
    // Decoding and encoding alone must give the same bytes back, so that a difference found later
    // can be put down to the replacing or saving.
    QCOMPARE(encodeDocument(original, DocumentEncoding::Cp932), bytes);
    f.run("mnuEditReplace");
    f.search(u"データ"_s);
    f.control<QPlainTextEdit>("txtReplace")->setPlainText(u"DATA"_s);
    f.click("cmdReplaceAll");
    QCOMPARE(f.lastMessage(), u"10000 個の項目を置換しました。"_s);
    QVERIFY(f.box.isModified());
    const QString saved = f.folder.filePath(u"saved.txt"_s);
    QCOMPARE(f.window.SaveProc(FilePath::fromText(saved)), MainWindow::SaveResult::Saved);
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == expected);

    // A single Undo must bring back all 10 000 matches, which it does only if they were replaced
    // as one step.
    f.run("mnuEditUndo");
    QVERIFY(f.box.text() == original);
    QVERIFY(encodeDocument(f.box.text(), DocumentEncoding::Cp932) == bytes);
}

void FindWindowTest::goToLine_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("caret");
    QTest::addColumn<bool>("told");
    // The lines of the text start at units 0, 3, 5 and 7, as its CR LF takes two units and its LF
    // and CR one each.
    QTest::newRow("after CR LF") << u"2"_s << 3 << false;
    QTest::newRow("after LF, full-width") << u"３"_s << 5 << false;
    QTest::newRow("after CR") << u"4"_s << 7 << false;
    // The number is too large for a 32-bit int, yet it must lead to the last line and not be
    // refused as the next two rows are.
    QTest::newRow("past the end: the last line") << u"99999999999"_s << 7 << false;
    QTest::newRow("not a number") << u"二"_s << -1 << true;
    QTest::newRow("zero") << u"0"_s << -1 << true;
}

void FindWindowTest::goToLine()
{
    QFETCH(QString, typed);
    QFETCH(int, caret);
    QFETCH(bool, told);
    Fixture f(u"a\r\nb\nc\rd"_s);
    f.box.setSelection(6, 0);
    bool answered = false;
    QTimer::singleShot(0, &f.window, [&] {
        auto *dialog = qobject_cast<GoToLine *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        auto *line = dialog->findChild<QLineEdit *>(u"txtLine"_s);
        QCOMPARE(line->text(), u"3"_s);
        line->setText(typed);
        dialog->accept();
        QCOMPARE(dialog->isVisible(), told);
        // A refused entry leaves the dialog open after accept(), so it has to be dismissed here or
        // the menu command would never return.
        if (told)
            dialog->reject();
        answered = true;
    });
    f.run("mnuEditGoto");
    // A failed check inside the lambda leaves only the lambda. The flag is set as its last step,
    // so this catches a dialog that never came or was not fully checked.
    QVERIFY(answered);
    QCOMPARE(f.asked.size(), told ? 1 : 0);
    // A refused entry leaves the caret at 6, where it was put at the start; the -1 in those rows
    // is not used.
    QCOMPARE(f.selection(), (TextSpan{told ? 6 : caret, 0}));
}

#include "tst_findwindow.moc"
