// Find, replace and go to line from the Edit menu, through the find window and the
// go-to-line dialog, on the document window's own edit box.
#include "recordingwindow.h"
#include "tests.h"

#include "app/documentsession.h"
#include "app/findwindow.h"
#include "app/gotoline.h"
#include "app/mainwindow.h"
#include "app/textbox.h"
#include "platform/encodings/documentcodec.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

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
    ~Fixture() { box.setModified(false); }

    FindWindow &find() { return *window.findWindow(); }
    template <typename T> T *control(const char *name)
    {
        return find().findChild<T *>(QString::fromLatin1(name));
    }
    void search(const QString &pattern)
    {
        control<QPlainTextEdit>("txtFind")->setPlainText(pattern);
    }
    void click(const char *name) { control<QPushButton>(name)->click(); }
    TextSpan selection() const { return {box.selectionStart(), box.selectionLength()}; }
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
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(items[items.size() - 5 + i]->text(), expected[i].first);
        QCOMPARE(items[items.size() - 5 + i]->shortcut(), expected[i].second);
    }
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
    f.run("mnuEditFind");
    QVERIFY(f.find().isVisible());
    QCOMPARE(f.find().windowTitle(), u"検索"_s);
    QCOMPARE(f.control<QPlainTextEdit>("txtFind")->toPlainText(), u"データ"_s);
    QCOMPARE(f.control<QPlainTextEdit>("txtFind")->textCursor().selectedText(), u"データ"_s);
    for (const char *name : {"chkCase", "chkWidth", "chkKana", "chkRegex"})
        QVERIFY2(!f.control<QCheckBox>(name)->isChecked(), name);
    QVERIFY(f.control<QCheckBox>("chkWrap")->isChecked());
    QVERIFY(!f.control<QPushButton>("cmdReplaceAll")->isVisible());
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
    DocumentSession session(Ini(folder.path()), FilePath(),
                            {[](QWidget *, const Question &) { return QMessageBox::No; }, {}});
    MainWindow *first = session.window();
    first->findChild<QAction *>(u"mnuEditReplace"_s)->trigger();
    FindWindow &find = *first->findWindow();
    find.findChild<QPlainTextEdit *>(u"txtFind"_s)->setPlainText(u"で.た"_s);
    find.findChild<QPlainTextEdit *>(u"txtReplace"_s)->setPlainText(u"DATA"_s);
    find.findChild<QCheckBox *>(u"chkRegex"_s)->setChecked(true);
    find.findChild<QCheckBox *>(u"chkWrap"_s)->setChecked(false);
    first->findChild<QAction *>(u"mnuFileNew"_s)->trigger();
    MainWindow *second = session.window();
    QVERIFY(second != first);
    second->textBox()->setDocumentText(u"データ"_s);
    second->textBox()->setSelection(0, 0);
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
    Fixture f(u"でーた データ\nﾃﾞｰﾀ"_s);
    f.run("mnuEditFind");
    f.search(u"データ"_s);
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
    QTRY_COMPARE(f.box.extraSelections().size(), shown / 2);
    // Scrolled to the end, the marks follow.
    f.box.verticalScrollBar()->setValue(f.box.verticalScrollBar()->maximum());
    QTRY_VERIFY(f.box.extraSelections().first().cursor.position() > text.size() / 2);
    f.find().hide();
    QTRY_VERIFY(f.box.extraSelections().isEmpty());
}

void FindWindowTest::countGoesOnAcrossSlices_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("expression");
    QTest::addColumn<QString>("count");
    // The count reads 32 768 characters or 2 048 matches at a time.
    QTest::newRow("many matches") << QString(10000, u'a') << u"a"_s << false << u"? / 10000"_s;
    QTest::newRow("empty matches") << QString(70000, u'a') << u"x*"_s << true << u"? / 70001"_s;
    QTest::newRow("a match over a slice's end")
        << QString(32766, u'z') + u"ﾃﾞｰﾀ"_s << u"データ"_s << false << u"? / 1"_s;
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
    QCOMPARE(f.find().countText(), u"正規表現が正しくありません（4 文字目）"_s);
    f.click("cmdNext");
    QCOMPARE(f.lastMessage(), u"正規表現が正しくありません（4 文字目）: 「)」が足りません"_s);
    QCOMPARE(f.selection(), (TextSpan{3, 0}));
    // An expression that matches the empty string moves on at every step.
    f.search(u"x*"_s);
    f.box.setSelection(0, 0);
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
    f.control<QCheckBox>("chkKana")->setChecked(true);
    // The selection is no match: Replace only finds.
    f.box.setSelection(0, 0);
    f.click("cmdReplace");
    QCOMPARE(f.selection(), (TextSpan{0, 4}));
    QVERIFY(!f.box.isModified());
    // The match goes, its replacement's line break the document's own; the next is found.
    f.click("cmdReplace");
    QCOMPARE(f.box.text(), u"情報\r\n\r\nでーた\nデータ"_s);
    QCOMPARE(f.selection(), (TextSpan{10, 3}));
    QVERIFY(f.box.isModified());
    QCOMPARE(f.window.findChild<QLabel *>(u"txtlong"_s)->text(), u"13"_s);
    f.click("cmdReplace");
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
    for (int i = 0; i < 10000; ++i) {
        for (int line = 0; line < 95; ++line)
            bytes += filler + ends[line % 3];
        bytes += filler + (i % 7 == 0 ? "\x80\xFD" : "") + forms[i % 3] + "\xA0" + "\r\n";
    }
    QVERIFY(bytes.size() > 20'000'000);
    QByteArray expected = bytes;
    for (const QByteArray &form : forms)
        expected.replace(form, "DATA");

    Fixture f(decodeDocumentAs(bytes, DocumentEncoding::Cp932));
    const QString original = f.box.text();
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

    f.run("mnuEditUndo");
    QVERIFY(f.box.text() == original);
    QVERIFY(encodeDocument(f.box.text(), DocumentEncoding::Cp932) == bytes);
}

void FindWindowTest::goToLine_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("caret");
    QTest::addColumn<bool>("told");
    QTest::newRow("after CR LF") << u"2"_s << 3 << false;
    QTest::newRow("after LF, full-width") << u"３"_s << 5 << false;
    QTest::newRow("after CR") << u"4"_s << 7 << false;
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
        if (told)
            dialog->reject();
        answered = true;
    });
    f.run("mnuEditGoto");
    QVERIFY(answered);
    QCOMPARE(f.asked.size(), told ? 1 : 0);
    QCOMPARE(f.selection(), (TextSpan{told ? 6 : caret, 0}));
}

#include "tst_findwindow.moc"
