// The tool windows, constructed and driven directly: their controls, their initial
// contents, what each event inserts into the document and when they close.

#include "aidtests.h"

#include "aids/T_glf.h"
#include "aids/T_koto.h"
#include "aids/emoticons.h"
#include "aids/proverbs.h"
#include "aids/t_kao.h"
#include "aids/t_sen.h"
#include "tests/support/fakeeditbox.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWindow>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A document holding 前選択後 with 選択 selected.
FakeEditBox documentWithSelection()
{
    FakeEditBox box;
    box.content = u"前選択後"_s;
    box.setSelection(1, 2);
    return box;
}

// The document after `inserted` replaced the selection of documentWithSelection().
void verifyInserted(const FakeEditBox &box, const QString &inserted)
{
    // The numbers follow from documentWithSelection(): one UTF-16 unit stands before the
    // selection, so after ten stars the caret is at 1 + 10 = 11 with nothing selected. An empty
    // string is a real insertion too: it leaves 前後, the caret at 1 and one change, which is what
    // tells it apart from verifyUnchanged().
    QCOMPARE(box.content, u"前"_s + inserted + u"後"_s);
    QCOMPARE(box.selectionStart(), 1 + int(inserted.size()));
    QCOMPARE(box.selectionLength(), 0);
    QCOMPARE(box.changes, 1);
}

// Checks the change counter as well as the text, so an edit that happened to put the same
// characters back would still fail.
void verifyUnchanged(const FakeEditBox &box)
{
    QCOMPARE(box.content, u"前選択後"_s);
    QCOMPARE(box.selectionStart(), 1);
    QCOMPARE(box.selectionLength(), 2);
    QCOMPARE(box.changes, 0);
}

// Searches all descendants by object name and by type, so a control of the right name but another
// class also gives null. Callers that use the result straight away would crash on null; the
// warning names the control first.
template <typename T> T *control(QWidget &window, const char *name)
{
    T *found = window.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qWarning("no control %s", name);
    return found;
}

void showAndWait(QWidget &window)
{
    // Layout geometry and the native window handle are settled by showing, and simulated mouse and
    // key events need a window that is on screen, so tests call this before measuring or clicking.
    // By default a failing QVERIFY leaves this helper alone, not the test that called it.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

// Types the pattern and the count into the character-line window and clicks OK.
void composeLine(t_sen &window, const QString &pattern, const QString &count)
{
    control<QLineEdit>(window, "Cmbmozisen")->setText(pattern);
    control<QLineEdit>(window, "textnom")->setText(count);
    // The click is delivered synchronously: when this returns, the handler has run and the
    // document and the count box can be checked.
    QTest::mouseClick(control<QPushButton>(window, "Command1"), Qt::LeftButton);
}

using WindowFactory = std::function<std::unique_ptr<QDialog>(EditBox &, QWidget *)>;

// Hides the concrete window class behind one function type, so a data table can hold different
// windows. Window needs a constructor taking the edit box and the owner; the returned pointer
// converts to one that deletes through QDialog, whose destructor is virtual.
template <typename Window> WindowFactory factory()
{
    return [](EditBox &box, QWidget *owner) { return std::make_unique<Window>(box, owner); };
}

} // namespace

using WindowUse = std::function<void(QDialog &)>;

// Makes the function types known to Qt's meta-type system, which test data columns and QFETCH rely
// on. The macro specialises a Qt template and so has to stand at global scope, outside the unnamed
// namespace above.
Q_DECLARE_METATYPE(WindowFactory)
Q_DECLARE_METATYPE(WindowUse)

class WindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the private slots by name: cleanup() runs after every test function and every
    // data row, and a slot ending in _data fills the table with which the slot of the same name is
    // run row by row.
    void cleanup();

    void toolFrame_data();
    void toolFrame();

    void kaoListHoldsTheEmoticons();
    void kaoDoubleClickInserts_data();
    void kaoDoubleClickInserts();

    void senInitialContents();
    void senOk_data();
    void senOk();
    void senPatternKeepsWholeCharacters_data();
    void senPatternKeepsWholeCharacters();

    void kotoInitialContents();
    void kotoSelectionShowsMeaning_data();
    void kotoSelectionShowsMeaning();
    void kotoArrowKeysUpdateMeaning();
    void kotoNoSelectionKeepsMeaningText();
    void kotoDoubleClickInsertsProverb();

    void glfInitialContents();
    void glfCreate_data();
    void glfCreate();
    void glfRunsAgainAfterAnError();

    void numberTextsInEitherWidth_data();
    void numberTextsInEitherWidth();

    void enterPicksTheFirstRowAtOnce_data();
    void enterPicksTheFirstRowAtOnce();

    void closeBoxInsertsNothing_data();
    void closeBoxInsertsNothing();
};

void WindowTest::cleanup()
{
    // By now the locals of the finished test are destroyed, so a window found visible here has
    // outlived its test. Hidden top-level widgets pass, and the failure message is the object name
    // of the window.
    for (QWidget *window : QApplication::topLevelWidgets())
        QVERIFY2(!window->isVisible() || window->objectName() == u"owner"_s,
                 qPrintable(window->objectName()));
}

void WindowTest::toolFrame_data()
{
    QTest::addColumn<WindowFactory>("create");
    QTest::addColumn<QString>("caption");
    QTest::newRow("t_kao") << factory<t_kao>() << u"顔文字"_s;
    QTest::newRow("t_sen") << factory<t_sen>() << u"文字線"_s;
    QTest::newRow("T_koto") << factory<T_koto>() << u"極小ことわざ辞典"_s;
    QTest::newRow("T_glf") << factory<T_glf>() << u"簡易グラフウィザード"_s;
}

// Every tool window: its caption, a fixed dialog frame without minimise or maximise
// buttons, owned by the document window (so out of the task bar), centred over it,
// and room for every caption of its labels and buttons.
void WindowTest::toolFrame()
{
    QFETCH(WindowFactory, create);
    QFETCH(QString, caption);
    QWidget owner;
    owner.setObjectName(u"owner"_s);
    owner.setGeometry(80, 60, 640, 480); // within the offscreen screen of 800 × 600
    showAndWait(owner);

    FakeEditBox box;
    // Declared after owner and box, so it is destroyed before them. That order matters: the window
    // is a child of owner, and deleting it first takes it off the owner's child list; the other
    // way round it would be deleted twice.
    const std::unique_ptr<QDialog> window = create(box, &owner);
    showAndWait(*window);
    QCOMPARE(window->windowTitle(), caption);
    const Qt::WindowFlags flags = window->windowFlags();
    // The mask strips the hints and leaves the window type. Types share bits, Qt::Tool for one
    // contains those of Qt::Dialog, so the type is compared as a whole instead of being tested as
    // a flag.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes are what pins the size in Qt itself; the hint above only
    // asks the platform for a matching frame.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QCOMPARE(window->size(), window->minimumSize());
    // Both handles exist because the two windows have been shown. The transient parent is what the
    // window system sees of the ownership.
    QCOMPARE(window->windowHandle()->transientParent(), owner.windowHandle());

    // Centres are whole pixels, so odd and even sizes cannot always meet exactly; two pixels,
    // summed over both axes, are allowed.
    const QPoint offset = window->frameGeometry().center() - owner.frameGeometry().center();
    QVERIFY2(offset.manhattanLength() <= 2, qPrintable(u"%1,%2"_s.arg(offset.x()).arg(offset.y())));

    // The size hint is the room the text needs in the font in use, so a caption that would be cut
    // off fails here under the name of its control.
    for (QLabel *label : window->findChildren<QLabel *>())
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->objectName()));
    for (QPushButton *button : window->findChildren<QPushButton *>())
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->objectName()));
    window->close();
    owner.close();
}

void WindowTest::kaoListHoldsTheEmoticons()
{
    FakeEditBox box;
    t_kao window(box);
    auto *list = control<QListWidget>(window, "ListKao");
    QVERIFY(list);
    // Comes before the loop because a failed comparison returns from the test, so the index into
    // the table below stays within 0 to 20.
    QCOMPARE(list->count(), 21);
    for (int row = 0; row < list->count(); ++row)
        QCOMPARE(list->item(row)->text(), emoticons[std::size_t(row)].toString());
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(!list->isSortingEnabled());
    // Item views keep the current row and the selection as separate states, so the first row has
    // to be both.
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(list->selectedItems(), QList<QListWidgetItem *>{list->item(0)});

    // Narrow and tall, every item in view.
    showAndWait(window);
    QVERIFY(window.height() > window.width());
    // The item rectangle is in viewport coordinates and bottom() is the last pixel inside it, so a
    // value below the viewport height means the last row is visible without scrolling.
    QVERIFY(list->visualItemRect(list->item(20)).bottom() < list->viewport()->height());
    QVERIFY(window.contentsRect().contains(list->geometry()));
}

void WindowTest::kaoDoubleClickInserts_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("inserted");
    QTest::newRow("first") << 0 << u"(^_^)"_s;
    // The inner blanks make this entry sensitive to trimming or collapsing of spaces; the other
    // two rows cover both ends of the list.
    QTest::newRow("nine characters, spaces included") << 12 << u"( ; _ ; )"_s;
    QTest::newRow("last") << 20 << u"（焦）"_s;
}

void WindowTest::kaoDoubleClickInserts()
{
    QFETCH(int, row);
    QFETCH(QString, inserted);
    FakeEditBox box = documentWithSelection();
    t_kao window(box);
    showAndWait(window);
    doubleClickRow(control<QListWidget>(window, "ListKao"), row);
    verifyInserted(box, inserted);
    QVERIFY(!window.isVisible());
    // The window was shown, not run with exec(), so the outcome is read from the dialog, which
    // keeps its result after it is hidden.
    QCOMPARE(window.result(), int(QDialog::Accepted));
}

void WindowTest::senInitialContents()
{
    FakeEditBox box;
    t_sen window(box);
    showAndWait(window);
    auto *kind = control<QLabel>(window, "Label2");
    auto *pattern = control<QLineEdit>(window, "Cmbmozisen");
    auto *countLabel = control<QLabel>(window, "Label1");
    auto *count = control<QLineEdit>(window, "textnom");
    auto *ok = control<QPushButton>(window, "Command1");
    QVERIFY(kind && pattern && countLabel && count && ok);
    QCOMPARE(kind->text(), u"種類"_s);
    QCOMPARE(pattern->text(), u"☆"_s);
    // QLineEdit counts UTF-16 units here, not visible characters; senPatternKeepsWholeCharacters()
    // covers what that means for surrogate pairs.
    QCOMPARE(pattern->maxLength(), 2);
    QCOMPARE(countLabel->text(), u"文字数"_s);
    QCOMPARE(count->text(), u"10"_s);
    QCOMPARE(count->maxLength(), 199);
    QCOMPARE(ok->text(), u"OK"_s);

    // One row, left to right.
    const QList<QWidget *> row = {kind, pattern, countLabel, count, ok};
    // Each control must start right of its left neighbour's last pixel. Vertical centres are all
    // compared with the first label, with two pixels of play because labels, edit boxes and
    // buttons differ in height.
    for (qsizetype i = 1; i < row.size(); ++i) {
        QVERIFY(row[i]->geometry().left() > row[i - 1]->geometry().right());
        QVERIFY(qAbs(row[i]->geometry().center().y() - kind->geometry().center().y()) <= 2);
    }
    QVERIFY(window.width() > 3 * window.height());
}

void WindowTest::senOk_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("countText");
    // Separates inserting an empty string, which removes the selection, from not touching the
    // document at all. Where it is false, the inserted column is not looked at.
    QTest::addColumn<bool>("inserts");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("shownCount");

    const QString star = u"☆"_s;
    QTest::newRow("initial contents: ten stars")
        << star << u"10"_s << true << star.repeated(10) << u"10"_s;
    QTest::newRow("negative count: nothing, selection stays")
        << star << u"-5"_s << false << QString() << u"-5"_s;
    // The count is cut, not rounded, to 2 copies, while the box keeps the fraction.
    QTest::newRow("2.9: two copies") << star << u"2.9"_s << true << star.repeated(2) << u"2.9"_s;
    QTest::newRow("0: nothing, selection stays") << star << u"0"_s << false << QString() << u"0"_s;
    // Text that gives no number reads as 0, and the box is rewritten to show the value that was
    // used.
    QTest::newRow("empty count: nothing, shows 0")
        << star << QString() << false << QString() << u"0"_s;
    QTest::newRow("letters: nothing, shows 0") << star << u"abc"_s << false << QString() << u"0"_s;
    QTest::newRow("007 shows 7") << star << u"007"_s << true << star.repeated(7) << u"7"_s;
    QTest::newRow("2.50 shows 2.5") << star << u"2.50"_s << true << star.repeated(2) << u"2.5"_s;
    // Blanks go from the middle too, so this reads as 12 and not as 1.
    QTest::newRow("blanks are dropped")
        << star << u" 1 2 "_s << true << star.repeated(12) << u"12"_s;
    QTest::newRow("pattern ab, count 2: abab") << u"ab"_s << u"2"_s << true << u"abab"_s << u"2"_s;
    // Three copies of nothing are still nothing, yet the edit takes place: the selection is
    // replaced by an empty string and counts as one change.
    QTest::newRow("empty pattern removes the selection")
        << QString() << u"3"_s << true << QString() << u"3"_s;
    // The box shows the bound too, not the number typed. verifyInserted() expects the caret at
    // 100001 after a single change, so the copies have to arrive in one edit.
    QTest::newRow("1E+150 is bounded: 100000 copies at once")
        << star << u"1E+150"_s << true << star.repeated(100000) << u"100000"_s;
}

void WindowTest::senOk()
{
    QFETCH(QString, pattern);
    QFETCH(QString, countText);
    QFETCH(bool, inserts);
    QFETCH(QString, inserted);
    QFETCH(QString, shownCount);
    FakeEditBox box = documentWithSelection();
    t_sen window(box);
    showAndWait(window);
    composeLine(window, pattern, countText);

    if (inserts)
        verifyInserted(box, inserted);
    else
        verifyUnchanged(box);
    // The window is hidden by now but still exists, so its count box can be read. Hiding and
    // Accepted are expected in every row, including those that insert nothing.
    QCOMPARE(control<QLineEdit>(window, "textnom")->text(), shownCount);
    QVERIFY(!window.isVisible());
    QCOMPARE(window.result(), int(QDialog::Accepted));
}

void WindowTest::senPatternKeepsWholeCharacters_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    QTest::newRow("two characters at most") << QString() << u"abc"_s << u"ab"_s;
    QTest::newRow("one surrogate pair fits") << QString() << u"😀"_s << u"😀"_s;
    // ☆ takes one unit and the emoji two, three in all against a limit of 2. Cutting there would
    // leave half a surrogate pair, so the half goes as well and ☆ remains.
    QTest::newRow("a pair cut by the limit is dropped") << u"☆"_s << u"😀"_s << u"☆"_s;
    QTest::newRow("the character before a cut pair stays") << QString() << u"a😀"_s << u"a"_s;
}

void WindowTest::senPatternKeepsWholeCharacters()
{
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(QString, after);
    FakeEditBox box;
    t_sen window(box);
    auto *pattern = control<QLineEdit>(window, "Cmbmozisen");
    pattern->setText(before);
    pattern->end(false);
    // insert() works at the cursor and obeys the length limit, unlike a fresh setText() which
    // would replace the earlier text. Moving to the end without marking keeps that text from being
    // overwritten.
    pattern->insert(typed);
    QCOMPARE(pattern->text(), after);
}

void WindowTest::kotoInitialContents()
{
    FakeEditBox box;
    T_koto window(box);
    showAndWait(window);
    auto *list = control<QListWidget>(window, "kotowaza");
    auto *meaning = control<QPlainTextEdit>(window, "imi");
    QVERIFY(list && meaning);
    QCOMPARE(list->count(), 40);
    for (int row = 0; row < list->count(); ++row)
        QCOMPARE(list->item(row)->text(), proverbs[std::size_t(row)].proverb.toString());
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(!list->isSortingEnabled());
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(list->selectedItems(), QList<QListWidgetItem *>{list->item(0)});
    QCOMPARE(meaning->toPlainText(), proverbs[0].meaning.toString());
    // The meaning can be typed over; kotoNoSelectionKeepsMeaningText() and the typing in
    // closeBoxInsertsNothing_data() build on it.
    QVERIFY(!meaning->isReadOnly());
    QCOMPARE(meaning->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(meaning->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // The list fills the upper two thirds, the meaning the lower third, both full width.
    const QRect client = window.contentsRect();
    QCOMPARE(list->geometry().top(), client.top());
    QCOMPARE(meaning->geometry().bottom(), client.bottom());
    QCOMPARE(list->width(), client.width());
    QCOMPARE(meaning->width(), client.width());
    // Two pixels allow for a height that does not divide by three: 301 split into 200 and 101
    // gives a difference of 2.
    QVERIFY(qAbs(list->height() - 2 * meaning->height()) <= 2);
}

void WindowTest::kotoSelectionShowsMeaning_data()
{
    // The meanings are spelled out instead of being taken from the proverbs table, so a meaning
    // attached to the wrong proverb in that table is noticed.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("meaning");
    QTest::newRow("一寸先は闇") << 3 << u"すぐ先のことも定かではない様子。"_s;
    QTest::newRow("思い半ばに過ぐ") << 10 << u"十分に想像できる。"_s;
    QTest::newRow("last") << 39 << u"同様のものを加えることの例え。または無駄な努力。"_s;
}

void WindowTest::kotoSelectionShowsMeaning()
{
    QFETCH(int, row);
    QFETCH(QString, meaning);
    FakeEditBox box;
    T_koto window(box);
    showAndWait(window);
    clickRow(control<QListWidget>(window, "kotowaza"), row);
    QCOMPARE(control<QPlainTextEdit>(window, "imi")->toPlainText(), meaning);
    // A single click shows the meaning but must leave the document alone.
    QCOMPARE(box.changes, 0);
}

void WindowTest::kotoArrowKeysUpdateMeaning()
{
    FakeEditBox box;
    T_koto window(box);
    showAndWait(window);
    auto *list = control<QListWidget>(window, "kotowaza");
    auto *meaning = control<QPlainTextEdit>(window, "imi");
    clickRow(list, 3);
    QCOMPARE(meaning->toPlainText(), proverbs[3].meaning.toString());
    // Moves by key from the clicked row 3 to 4, 5 and back to 4. No mouse event is involved, so a
    // window that refreshed the meaning on clicks alone would fail.
    const QList<std::pair<Qt::Key, int>> steps = {
        {Qt::Key_Down, 4}, {Qt::Key_Down, 5}, {Qt::Key_Up, 4}};
    for (const auto &[key, row] : steps) {
        QTest::keyClick(list, key);
        QCOMPARE(list->currentRow(), row);
        QCOMPARE(meaning->toPlainText(), proverbs[std::size_t(row)].meaning.toString());
    }
}

void WindowTest::kotoNoSelectionKeepsMeaningText()
{
    FakeEditBox box;
    T_koto window(box);
    showAndWait(window);
    auto *list = control<QListWidget>(window, "kotowaza");
    auto *meaning = control<QPlainTextEdit>(window, "imi");
    clickRow(list, 3);
    meaning->setPlainText(u"メモ"_s);
    // Changes the selection to nothing. There is no row to take a meaning from then, so the text
    // put in by hand must survive.
    list->clearSelection();
    QCOMPARE(meaning->toPlainText(), u"メモ"_s);
}

void WindowTest::kotoDoubleClickInsertsProverb()
{
    FakeEditBox box = documentWithSelection();
    T_koto window(box);
    showAndWait(window);
    doubleClickRow(control<QListWidget>(window, "kotowaza"), 27);
    // The proverb alone goes into the document, without its meaning.
    verifyInserted(box, u"晴天の霹靂"_s);
    QVERIFY(!window.isVisible());
    QCOMPARE(window.result(), int(QDialog::Accepted));
}

namespace {

// The index is shared by the entries, the expected texts and the labels: 0 is the maximum, 1 to 5
// are the values A to E.
const char *const numberBoxes[] = {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6"};

// Builds the expected graph: the heading lines, then one row of squares per bar. Without an error,
// line breaks stand only between bars, so the text ends with the last bar; with an error, every
// bar is ended by a break and the message follows on its own line. A bar of 0 is an empty line,
// and an error with no bars puts the message right under the heading.
QString graphText(const QList<int> &bars, bool endsInError)
{
    QString text = u" \r\n＿＿＿＿＿＿＿＿＿HF＿＿＿＿＿＿＿＿＿Max\r\n"_s;
    for (qsizetype i = 0; i < bars.size(); ++i) {
        text += u"■"_s.repeated(bars[i]);
        if (endsInError || i + 1 < bars.size())
            text += u"\r\n"_s;
    }
    if (endsInError)
        text += u"※数値エラー"_s;
    return text;
}

// Types the maximum and the values A to E into the boxes and clicks 作成.
void createGraph(T_glf &window, const QStringList &entries)
{
    // All six boxes are filled before the click, since one click uses them all; entries must
    // therefore hold at least six texts.
    for (int i = 0; i < 6; ++i)
        control<QLineEdit>(window, numberBoxes[i])->setText(entries[i]);
    QTest::mouseClick(control<QPushButton>(window, "Command1"), Qt::LeftButton);
}

} // namespace

void WindowTest::glfInitialContents()
{
    FakeEditBox box;
    T_glf window(box);
    showAndWait(window);
    const QStringList labels = {u"Max値"_s, u"数値A"_s, u"数値B"_s,
                                u"数値C"_s, u"数値D"_s, u"数値E"_s};
    const QStringList texts = {u"100"_s, u"100"_s, u"80"_s, u"60"_s, u"40"_s, u"20"_s};
    QList<QLineEdit *> boxes;
    for (int i = 0; i < 6; ++i) {
        auto *label = control<QLabel>(window, qPrintable(u"Label%1"_s.arg(i + 1)));
        auto *number = control<QLineEdit>(window, numberBoxes[i]);
        QVERIFY(label && number);
        QCOMPARE(label->text(), labels[i]);
        QCOMPARE(number->text(), texts[i]);
        // QLineEdit stops at 32767 characters by default, so this holds only if the window raises
        // the limit itself.
        QVERIFY(number->maxLength() >= 1000000); // no length limit of their own
        QVERIFY(label->geometry().right() < number->geometry().left());
        boxes << number;
    }
    auto *create = control<QPushButton>(window, "Command1");
    QVERIFY(create);
    QCOMPARE(create->text(), u"作成"_s);

    // Three rows: the maximum, then A to E from left to right, then 作成 at the right.
    for (int i = 2; i < 6; ++i) {
        QCOMPARE(boxes[i]->y(), boxes[1]->y());
        QVERIFY(boxes[i]->x() > boxes[i - 1]->x());
    }
    QVERIFY(boxes[0]->geometry().bottom() < boxes[1]->y());
    QVERIFY(boxes[1]->geometry().bottom() < create->y());
    QVERIFY(create->geometry().right() >= boxes[5]->geometry().right() - 2);
    QVERIFY(window.width() > 2 * window.height());
}

void WindowTest::glfCreate_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("inserted");
    // False where the graph ends in the error text: the graph is inserted all the same, but the
    // window stays open.
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QStringList>("shown");

    const QStringList initial = {u"100"_s, u"100"_s, u"80"_s, u"60"_s, u"40"_s, u"20"_s};
    // A bar is value / maximum × 20 squares, so 80 of 100 gives 16 and 20 of 100 gives 4.
    QTest::newRow("initial texts")
        << initial << graphText({20, 16, 12, 8, 4}, false) << true << initial;
    // Reading stops at the comma, so 1,5 is 1, and 1 / 100 × 20 = 0.2 is cut to no square at all.
    // Letters and an empty box read as 0, and " 2 0 " as 20, which gives 4 squares.
    QTest::newRow("boxes are rewritten: 080, letters, 1,5, empty, blanks")
        << QStringList{u"100"_s, u"080"_s, u"abc"_s, u"1,5"_s, QString(), u" 2 0 "_s}
        << graphText({16, 0, 0, 0, 4}, false) << true
        << QStringList{u"100"_s, u"80"_s, u"0"_s, u"1"_s, u"0"_s, u"20"_s};
    QTest::newRow("maximum 0") << QStringList{u"0"_s, u"100"_s, u"80"_s, u"60"_s, u"40"_s, u"20"_s}
                               << graphText({}, true) << false
                               << QStringList{u"0"_s, u"100"_s, u"80"_s, u"60"_s, u"40"_s, u"20"_s};
    QTest::newRow("empty maximum shows 0")
        << QStringList{QString(), u"100"_s, u"80"_s, u"60"_s, u"40"_s, u"20"_s}
        << graphText({}, true) << false
        << QStringList{u"0"_s, u"100"_s, u"80"_s, u"60"_s, u"40"_s, u"20"_s};
    QTest::newRow("maximum of letters shows 0")
        << QStringList{u"Max"_s, u"100"_s, u"80"_s, u"60"_s, u"40"_s, u"20"_s}
        << graphText({}, true) << false
        << QStringList{u"0"_s, u"100"_s, u"80"_s, u"60"_s, u"40"_s, u"20"_s};
    QTest::newRow("maximum -5") << QStringList{u"-5"_s, u"100"_s, u"80"_s,
                                               u"60"_s, u"40"_s,  u"20"_s}
                                << graphText({}, true) << false
                                << QStringList{u"-5"_s, u"100"_s, u"80"_s,
                                               u"60"_s, u"40"_s,  u"20"_s};
    // A value above the maximum ends the graph where it occurs, so the valid values after it draw
    // nothing.
    QTest::newRow("A 150: error, nothing for B to E")
        << QStringList{u"100"_s, u"150"_s, u"80"_s, u"60"_s, u"40"_s, u"20"_s}
        << graphText({}, true) << false
        << QStringList{u"100"_s, u"150"_s, u"80"_s, u"60"_s, u"40"_s, u"20"_s};
    // 50 / 100 × 20 = 10 squares are already drawn when the negative value stops the graph; they
    // stay in the text.
    QTest::newRow("A 50, B -1: a bar of 10, then the error")
        << QStringList{u"100"_s, u"50"_s, u"-1"_s, u"60"_s, u"40"_s, u"20"_s}
        << graphText({10}, true) << false
        << QStringList{u"100"_s, u"50"_s, u"-1"_s, u"60"_s, u"40"_s, u"20"_s};
    QTest::newRow("maximum 1,5 reads 1: A 10 is out of range")
        << QStringList{u"1,5"_s, u"10"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s} << graphText({}, true)
        << false << QStringList{u"1"_s, u"10"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s};
    // Both numbers become the same largest value, so their ratio is 1 and A gets the full 20
    // squares. The boxes show that value with 15 significant digits.
    QTest::newRow("numbers beyond a double read as the largest")
        << QStringList{u"1E+400"_s, u"1E+400"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}
        << graphText({20, 0, 0, 0, 0}, false) << true << QStringList{u"1.79769313486232E+308"_s,
                                                                     u"1.79769313486232E+308"_s,
                                                                     u"0"_s,
                                                                     u"0"_s,
                                                                     u"0"_s,
                                                                     u"0"_s};
}

void WindowTest::glfCreate()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, inserted);
    QFETCH(bool, closes);
    QFETCH(QStringList, shown);
    FakeEditBox box = documentWithSelection();
    T_glf window(box);
    showAndWait(window);
    createGraph(window, entries);

    // Holds for error rows as well: bars and message replace the selection as one change.
    verifyInserted(box, inserted);
    QCOMPARE(window.isVisible(), !closes);
    for (int i = 0; i < 6; ++i)
        QCOMPARE(control<QLineEdit>(window, numberBoxes[i])->text(), shown[i]);
    window.close();
}

void WindowTest::glfRunsAgainAfterAnError()
{
    FakeEditBox box;
    T_glf window(box);
    showAndWait(window);
    auto *maximum = control<QLineEdit>(window, "Text1");
    auto *create = control<QPushButton>(window, "Command1");
    maximum->setText(u"0"_s);
    QTest::mouseClick(create, Qt::LeftButton);
    QVERIFY(window.isVisible());
    maximum->setText(u"100"_s);
    QTest::mouseClick(create, Qt::LeftButton);
    // The caret stands behind the first text after the failed run, so the second graph follows the
    // error message directly, with no break between them.
    QCOMPARE(box.content, graphText({}, true) + graphText({20, 16, 12, 8, 4}, false));
    QCOMPARE(box.selectionStart(), int(box.content.size()));
    QCOMPARE(box.changes, 2);
    QVERIFY(!window.isVisible());
}

void WindowTest::numberTextsInEitherWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("copies");       // of ☆ by 文字線 with the text as the count
    QTest::addColumn<int>("barAsValue");   // squares of value A against a maximum of 20
    QTest::addColumn<int>("barAsMaximum"); // squares of value A 2 against the text as maximum
    QTest::addColumn<QString>("shown");    // the box, rewritten

    // Only a marker in the table; any negative bar makes the test below expect the error text.
    const int error = -1; // the graph ends in the error text
    QTest::newRow("10") << u"10"_s << 10 << 10 << 4 << u"10"_s;
    QTest::newRow("full-width 20 as 20") << u"２０"_s << 20 << 20 << 2 << u"20"_s;
    QTest::newRow("full-width -5 as -5: no line, error text")
        << u"－５"_s << 0 << error << error << u"-5"_s;
    // 3.5 is cut to 3 copies. As a value, 3.5 / 20 × 20 = 3.5 gives 3 squares; as the maximum, 2 /
    // 3.5 × 20 = 11.4 gives 11.
    QTest::newRow("full-width 3.5 as 3.5") << u"３．５"_s << 3 << 3 << 11 << u"3.5"_s;
    QTest::newRow("0: no line, an empty bar, an error as maximum")
        << u"0"_s << 0 << 0 << error << u"0"_s;
    QTest::newRow("empty reads 0") << QString() << 0 << 0 << error << u"0"_s;
    QTest::newRow("letters read 0") << u"abc"_s << 0 << 0 << error << u"0"_s;
}

// The same text as the count of 文字線, as value A and as the maximum of the bar graph.
void WindowTest::numberTextsInEitherWidth()
{
    QFETCH(QString, text);
    QFETCH(int, copies);
    QFETCH(int, barAsValue);
    QFETCH(int, barAsMaximum);
    QFETCH(QString, shown);

    {
        FakeEditBox box = documentWithSelection();
        t_sen window(box);
        showAndWait(window);
        composeLine(window, u"☆"_s, text);
        // A count of 0 must leave the selection in place, which verifyInserted() with an empty
        // string would reject.
        if (copies > 0)
            verifyInserted(box, u"☆"_s.repeated(copies));
        else
            verifyUnchanged(box);
        QCOMPARE(control<QLineEdit>(window, "textnom")->text(), shown);
        QVERIFY(!window.isVisible());
    }

    const struct
    {
        // The index of the box that receives the text, so the rewritten number is looked up where
        // it was typed.
        int box;
        QStringList entries;
        int bar;
    } graphs[] = {
        {1, {u"20"_s, text, u"0"_s, u"0"_s, u"0"_s, u"0"_s}, barAsValue},
        {0, {text, u"2"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}, barAsMaximum},
    };
    for (const auto &graph : graphs) {
        // Each graph gets its own document and window, because a successful run closes the window
        // and the change counter must start at 0.
        FakeEditBox box = documentWithSelection();
        T_glf window(box);
        showAndWait(window);
        createGraph(window, graph.entries);
        const bool error = graph.bar < 0;
        // B to E are 0 in both cases, so four empty bars follow the one under test; in the error
        // case A already fails and no bar is drawn.
        verifyInserted(box,
                       error ? graphText({}, true) : graphText({graph.bar, 0, 0, 0, 0}, false));
        QCOMPARE(window.isVisible(), error);
        QCOMPARE(control<QLineEdit>(window, numberBoxes[graph.box])->text(), shown);
        window.close();
    }
}

void WindowTest::enterPicksTheFirstRowAtOnce_data()
{
    QTest::addColumn<WindowFactory>("create");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("inserted");
    QTest::newRow("t_kao: the first emoticon")
        << factory<t_kao>() << u"ListKao"_s << emoticons[0].toString();
    QTest::newRow("T_koto: the first proverb")
        << factory<T_koto>() << u"kotowaza"_s << proverbs[0].proverb.toString();
}

// Enter straight after opening, without an arrow key first, picks the first row as a
// double-click does.
void WindowTest::enterPicksTheFirstRowAtOnce()
{
    QFETCH(WindowFactory, create);
    QFETCH(QString, list);
    QFETCH(QString, inserted);
    FakeEditBox box = documentWithSelection();
    const std::unique_ptr<QDialog> window = create(box, nullptr);
    showAndWait(*window);
    // The key goes straight to the list and no row is clicked beforehand, so the window itself has
    // to provide the first row. The single change expected next also means that one key press must
    // not insert twice.
    QTest::keyClick(window->findChild<QListWidget *>(list), Qt::Key_Return);
    verifyInserted(box, inserted);
    QVERIFY(!window->isVisible());
    QCOMPARE(window->result(), int(QDialog::Accepted));
}

void WindowTest::closeBoxInsertsNothing_data()
{
    QTest::addColumn<WindowFactory>("create");
    // The columns store exact types, so each lambda below is wrapped in Use to become a WindowUse
    // instead of its own closure type.
    QTest::addColumn<WindowUse>("use");
    using Use = WindowUse;
    QTest::newRow("t_kao after selecting an item")
        << factory<t_kao>()
        << Use([](QDialog &w) { clickRow(w.findChild<QListWidget *>(u"ListKao"_s), 5); });
    // Clicking OK with these entries would insert xxxxx, so a window that inserted on closing
    // would be noticed.
    QTest::newRow("t_sen after editing") << factory<t_sen>() << Use([](QDialog &w) {
        w.findChild<QLineEdit *>(u"textnom"_s)->setText(u"5"_s);
        w.findChild<QLineEdit *>(u"Cmbmozisen"_s)->setText(u"x"_s);
    });
    QTest::newRow("T_koto after selecting and typing") << factory<T_koto>() << Use([](QDialog &w) {
        auto *list = w.findChild<QListWidget *>(u"kotowaza"_s);
        clickRow(list, 3);
        clickRow(list, 27);
        QTest::keyClicks(w.findChild<QPlainTextEdit *>(u"imi"_s), u"memo"_s);
    });
    QTest::newRow("T_glf after editing")
        << factory<T_glf>()
        << Use([](QDialog &w) { w.findChild<QLineEdit *>(u"Text1"_s)->setText(u"7"_s); });
}

void WindowTest::closeBoxInsertsNothing()
{
    QFETCH(WindowFactory, create);
    QFETCH(WindowUse, use);
    FakeEditBox box = documentWithSelection();
    const std::unique_ptr<QDialog> window = create(box, nullptr);
    showAndWait(*window);
    use(*window);
    QVERIFY(window->close());
    QVERIFY(!window->isVisible());
    // Closing a visible QDialog rejects it, in contrast to the Accepted that a pick or OK gives.
    QCOMPARE(window->result(), int(QDialog::Rejected));
    verifyUnchanged(box);
}

// Constructed during static initialisation, so the test class is registered without a call here.
static RegisterTest<WindowTest> registerWindowTest;

#include "windows_test.moc"
