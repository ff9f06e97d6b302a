/*
 * Drives the Edit, View and Help commands of a document window through its menu actions, and
 * checks the text, the selection, the count shown and the modified flag afterwards. Each window
 * test builds a Fixture, which gives a window in a folder of its own and records the questions
 * asked. Positions and lengths count UTF-16 units, with CR LF as two, in the box, in the count
 * label and in the file information alike. Clipboard tests put their own content on the shared
 * clipboard before they paste.
 */
#include "recordingwindow.h"
#include "tests.h"

#include "app/about.h"
#include "app/datestamp.h"
#include "app/fonts.h"
#include "app/mainwindow.h"
#include "app/textbox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Adds to the recording window the two things these tests look at again and again: the Edit menu
// as it opens, and the count label.
struct Fixture : RecordingWindow
{
    // Emits the signal by hand, because the items are enabled or disabled as the menu opens and no
    // menu is shown here. Without this call isEnabled() would tell the state of an earlier
    // opening.
    void openEditMenu() { emit window.findChild<QMenu *>(u"mnuEdit"_s)->aboutToShow(); }
    QString count() { return window.findChild<QLabel *>(u"txtlong"_s)->text(); }
};

} // namespace

void EditCommandsTest::menuEnablesWhatCanBeDone()
{
    Fixture f;
    f.box.setDocumentText(u"abc"_s);
    QApplication::clipboard()->setText(u"clip"_s);
    f.openEditMenu();
    QVERIFY(!f.item("mnuEditCut")->isEnabled());
    QVERIFY(!f.item("mnuEditCopy")->isEnabled());
    QVERIFY(f.item("mnuEditPaste")->isEnabled());
    // Undo is expected to be enabled although the text was only set and nothing has been edited
    // yet.
    QVERIFY(f.item("mnuEditUndo")->isEnabled());

    f.box.setSelection(0, 1);
    // A picture on the clipboard offers no text, so Paste must go grey, while the selection of one
    // character now enables Cut and Copy.
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QApplication::clipboard()->setImage(picture);
    f.openEditMenu();
    QVERIFY(f.item("mnuEditCut")->isEnabled());
    QVERIFY(f.item("mnuEditCopy")->isEnabled());
    QVERIFY(!f.item("mnuEditPaste")->isEnabled());
}

void EditCommandsTest::clipboardCommands()
{
    Fixture f;
    f.box.setDocumentText(u"xabcx"_s);
    // Clears the flag so that the check after Copy proves that copying is no change; Cut then has
    // to set it.
    f.box.setModified(false);
    f.box.setSelection(1, 3);
    f.run("mnuEditCopy");
    QCOMPARE(QApplication::clipboard()->text(), u"abc"_s);
    QVERIFY(!f.box.isModified());

    f.run("mnuEditCut");
    QCOMPARE(f.box.text(), u"xx"_s);
    QCOMPARE(f.box.selectionStart(), 1);
    QCOMPARE(f.count(), u"2"_s);
    QVERIFY(f.box.isModified());

    QApplication::clipboard()->setText(u"12345"_s);
    f.box.setDocumentText(u"abcdef"_s);
    // Start 1 and length 3 select "bcd". Pasting "12345" gives "a12345ef", with the caret behind
    // the insertion at 1 + 5 = 6.
    f.box.setSelection(1, 3);
    f.run("mnuEditPaste");
    QCOMPARE(f.box.text(), u"a12345ef"_s);
    QCOMPARE(f.box.selectionStart(), 6);

    // Line breaks cross the clipboard unchanged and count two.
    f.box.setDocumentText(u"a\r\nb"_s);
    f.run("mnuEditAll");
    f.run("mnuEditCopy");
    QCOMPARE(QApplication::clipboard()->text(), u"a\r\nb"_s);
}

void EditCommandsTest::clipboardKeepsTheDocumentsOwnText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lineEnd"); // the document's usual one
    QTest::newRow("CR LF") << u"one\r\ntwo\r\n"_s << u"\r\n"_s;
    QTest::newRow("LF") << u"one\ntwo\n"_s << u"\n"_s;
    QTest::newRow("lone CR") << u"one\rtwo\r"_s << u"\r"_s;
    // The usual line end is the most frequent one. This text has one CR LF, two LF and two CR, the
    // pair "\n\r" counting as one of each; the tie between LF and CR is expected to go to LF.
    QTest::newRow("mixed") << u"a\r\nb\nc\rd\n\re"_s << u"\n"_s;
    // Lone low surrogates stand in the text for the bytes. They are not valid UTF-16, so a
    // clipboard path through UTF-8 would replace them and the comparison after the paste would
    // fail.
    QTest::newRow("undecodable bytes")
        << u"a"_s + QChar(0xDC85) + u"\nb"_s + QChar(0xDCFF) << u"\n"_s;
}

void EditCommandsTest::clipboardKeepsTheDocumentsOwnText()
{
    QFETCH(QString, text);
    QFETCH(QString, lineEnd);
    Fixture f;
    f.box.setDocumentText(text);
    f.run("mnuEditAll");
    // Cutting everything and pasting it back must restore each line end as it was, mixed ones
    // included, and not turn them into the usual one.
    f.run("mnuEditCut");
    QCOMPARE(f.box.characterCount(), 0);
    f.run("mnuEditPaste");
    QCOMPARE(f.box.text(), text);
    QCOMPARE(f.count(), QString::number(text.size()));

    // Copied and pasted behind itself, by the box's own keys.
    f.run("mnuEditAll");
    QTest::keyClick(&f.box, Qt::Key_C, Qt::ControlModifier);
    // Jumps to the end, which also drops the selection; a paste over the selected text would
    // replace it and the text would not double.
    f.run("mnuEditWarpE");
    f.run("mnuEditPaste");
    QCOMPARE(f.box.text(), text + text);
    f.run("mnuEditUndo");
    QCOMPARE(f.box.text(), text);

    // Plain text from another program breaks its lines as the document does.
    QApplication::clipboard()->setText(u"1\n2\r3\r\n4"_s);
    f.run("mnuEditPaste");
    const QString pasted = QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}.join(lineEnd);
    QCOMPARE(f.box.text(), text + pasted);
}

namespace {

// Presses one of the doors to the box's undo: the Edit menu, a key, or the box's own menu.
void press(Fixture &f, const QString &door)
{
    if (door == u"Edit menu") {
        f.run("mnuEditUndo");
        return;
    }
    const std::pair<QString, QKeyCombination> keys[] = {
        {u"Ctrl+Z"_s, Qt::ControlModifier | Qt::Key_Z},
        {u"Ctrl+Y"_s, Qt::ControlModifier | Qt::Key_Y},
        {u"Ctrl+Shift+Z"_s, Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z}};
    for (const auto &[name, key] : keys) {
        if (door == name) {
            QTest::keyClick(&f.box, key.key(), key.keyboardModifiers());
            return;
        }
    }
    // What is neither the Edit menu nor a key is an item of the box's context menu. The event goes
    // to the viewport, as a right click there does, and the menu is then found as a child of the
    // box.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            f.box.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(f.box.viewport(), &event);
    auto *menu = f.box.findChild<QMenu *>();
    QVERIFY(menu);
    // The items are looked up by object name, which does not change with the language of their
    // labels.
    auto *action =
        menu->findChild<QAction *>(door == u"menu Undo" ? u"edit-undo"_s : u"edit-redo"_s);
    QVERIFY(action);
    // A disabled item is left alone, as a click on it would do nothing; the text is still compared
    // afterwards.
    if (action->isEnabled())
        action->trigger();
    // Removes the menu at once, so that the next press finds the one it opened and not this one.
    delete menu;
}

} // namespace

void EditCommandsTest::everyUndoDoorIsOneLevel_data()
{
    // After three separate edits, each door pressed four times, with an Edit menu Undo
    // before the first press where the row says so.
    QTest::addColumn<QString>("door");
    QTest::addColumn<bool>("undoFirst");
    QTest::addColumn<QStringList>("texts");
    // The edits end in "XZbY". One undo takes the Z out, giving "XbY", and the next puts it back,
    // so undo swings between the last two states and never reaches "Xbc".
    const QStringList toggles = {u"XbY"_s, u"XZbY"_s, u"XbY"_s, u"XZbY"_s};
    // Redo just after an edit has nothing to do, and after an undo the first press restores
    // "XZbY". Further presses change nothing, so both cases expect the same four texts.
    const QStringList redoes = {u"XZbY"_s, u"XZbY"_s, u"XZbY"_s, u"XZbY"_s};
    QTest::newRow("Edit menu") << u"Edit menu"_s << false << toggles;
    QTest::newRow("Ctrl+Z") << u"Ctrl+Z"_s << false << toggles;
    QTest::newRow("box menu Undo") << u"menu Undo"_s << false << toggles;
    for (const QString &door : {u"Ctrl+Y"_s, u"Ctrl+Shift+Z"_s, u"menu Redo"_s}) {
        QTest::newRow(qPrintable(door + u" after an edit"_s)) << door << false << redoes;
        QTest::newRow(qPrintable(door + u" after an undo"_s)) << door << true << redoes;
    }
}

void EditCommandsTest::everyUndoDoorIsOneLevel()
{
    QFETCH(QString, door);
    QFETCH(bool, undoFirst);
    QFETCH(QStringList, texts);
    Fixture f;
    f.box.setDocumentText(u"abc"_s);
    // "abc" becomes "Xbc", then "XbY", then "XZbY". The places lie apart and the last edit is a
    // pure insertion, so the three cannot merge into one typing run.
    const std::tuple<int, int, QString> edits[] = {{0, 1, u"X"_s}, {2, 1, u"Y"_s}, {1, 0, u"Z"_s}};
    for (const auto &[start, length, text] : edits) {
        f.box.setSelection(start, length);
        f.box.replaceSelection(text);
    }
    if (undoFirst)
        f.run("mnuEditUndo");
    for (const QString &expected : texts) {
        press(f, door);
        QCOMPARE(f.box.text(), expected);
    }
    // Undoing does not clear the flag, not even when the number of presses is even.
    QVERIFY(f.box.isModified());
}

void EditCommandsTest::undoTogglesTheLastEdit()
{
    Fixture f;
    QTest::keyClicks(&f.box, u"a"_s);
    f.run("mnuEditUndo");
    QCOMPARE(f.box.text(), QString());
    QCOMPARE(f.count(), u"0"_s);
    // The second Undo acts as a redo: it brings the "a" back, and the document counts as modified.
    f.run("mnuEditUndo");
    QCOMPARE(f.box.text(), u"a"_s);
    QVERIFY(f.box.isModified());
}

void EditCommandsTest::insertsPathAndDate()
{
    Fixture f;
    // The window has no path, so the command inserts the words shown in place of one.
    f.run("mnuEditFile");
    QCOMPARE(f.box.text(), u"no title"_s);

    f.box.setDocumentText(u"[old]"_s);
    f.box.setSelection(1, 3);
    f.run("mnuEditDate");
    QVERIFY(!f.box.text().contains(u"old"_s));
    QVERIFY(f.box.text().startsWith(u'[') && f.box.text().endsWith(u']'));
    // The stamp replaces "old" between the brackets. The caret must stand behind it, which is just
    // before the closing bracket, whatever length the date has today.
    QCOMPARE(f.box.selectionStart(), f.box.characterCount() - 1);
}

void EditCommandsTest::dateFollowsTheLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Japanese") << QLocale(QLocale::Japanese, QLocale::Japan)
                              << u"2001/01/15 9:05:07"_s;
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << u"15.01.01 09:05:07"_s;
    QTest::newRow("US English") << QLocale(QLocale::English, QLocale::UnitedStates)
                                << u"1/15/01 9:05:07 AM"_s;
}

void EditCommandsTest::dateFollowsTheLocale()
{
    QFETCH(QLocale, locale);
    // A fixed moment with one-digit month-end parts, hour, minute and second, so that the rows
    // show where each locale pads with zeros: 9:05:07 in Japanese, 09:05:07 in German.
    const QDateTime moment(QDate(2001, 1, 15), QTime(9, 5, 7));
    QTEST(dateTimeStamp(moment, locale), "expected");
}

void EditCommandsTest::selectionAndJumps()
{
    Fixture f;
    // Select All in an empty document selects nothing and must not count as a change.
    f.run("mnuEditAll");
    QCOMPARE(f.box.selectionLength(), 0);
    QVERIFY(!f.box.isModified());

    f.box.setDocumentText(u"one\r\ntwo\nthree"_s);
    f.box.setModified(false);
    f.run("mnuEditAll");
    QCOMPARE(f.box.selectionStart(), 0);
    // "one", CR LF, "two", LF and "three" make 3 + 2 + 3 + 1 + 5 = 14.
    QCOMPARE(f.box.selectionLength(), 14);
    f.run("mnuEditWarpE");
    QCOMPARE(f.box.selectionStart(), 14);
    QCOMPARE(f.box.selectionLength(), 0);
    f.run("mnuEditWarpH");
    QCOMPARE(f.box.selectionStart(), 0);
    QVERIFY(!f.box.isModified());
}

void EditCommandsTest::viewChangesLookOnly()
{
    installJapaneseFonts();
    Fixture f;
    f.box.setDocumentText(u"日本語"_s);
    f.box.setModified(false);
    f.box.setFontSize(16);
    // Left comes last because a new document starts there; first in the list, it would pass
    // without the command doing anything.
    const std::pair<const char *, Qt::Alignment> alignments[] = {{"mnuVtextS", Qt::AlignHCenter},
                                                                 {"mnuVtextR", Qt::AlignRight},
                                                                 {"mnuVtextL", Qt::AlignLeft}};
    for (const auto &[name, alignment] : alignments) {
        f.run(name);
        QCOMPARE(f.box.document()->defaultTextOption().alignment(), alignment);
    }
    f.run("mnuVfontM");
    // font() gives back the family that was asked for, whether or not the system has it, and the
    // size must survive the change of family.
    QCOMPARE(f.box.font().family(), u"ＭＳ Ｐ明朝"_s);
    QCOMPARE(f.box.fontSize(), 16.0);
    // QFontInfo tells the font really used. It may be a substitute, so the check below accepts a
    // Mincho or a Serif, and for the other command a Gothic or a Sans.
    const QString mincho = QFontInfo(f.box.font()).family();
    f.run("mnuVfontG");
    const QString gothic = QFontInfo(f.box.font()).family();
    QVERIFY2(mincho.contains(u"Mincho"_s) || mincho.contains(u"Serif"_s), qPrintable(mincho));
    QVERIFY2(gothic.contains(u"Gothic"_s) || gothic.contains(u"Sans"_s), qPrintable(gothic));
    QVERIFY(!f.box.isModified());
}

void EditCommandsTest::fileInformationCountsCrLfAsTwo()
{
    Fixture f;
    f.box.setDocumentText(u"a\r\nb"_s);
    f.run("mnuHelpSys");
    QCOMPARE(f.asked.size(), 1);
    QCOMPARE(f.asked.first().title, u"ファイル情報"_s);
    QCOMPARE(f.asked.first().text, u"文字数  4\nno title"_s);
    QCOMPARE(f.asked.first().buttons, Question::Buttons::Ok);
    QCOMPARE(f.asked.first().icon, Question::Icon::Information);
}

void EditCommandsTest::fileInformationNamesTheEncoding()
{
    Fixture f;
    const QString path = f.folder.filePath(u"euc.txt"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Two characters of two bytes each and a CR LF: four bytes of letters count as two, so the
    // information says 2 + 2 = 4.
    file.write("\xc6\xfc\xcb\xdc\r\n");
    file.close();
    QCOMPARE(f.window.ReadDocumentFile(FilePath::fromText(path)).status,
             DocumentFile::Status::Read);
    // The path is set by hand after the read, as the information names the path that the window
    // holds.
    f.window.setDocumentPath(FilePath::fromText(path));
    f.run("mnuHelpSys");
    QCOMPARE(f.asked.size(), 1);
    QCOMPARE(f.asked.first().text, u"文字数  4\n"_s + path + u"\n文字コード  EUC-JP"_s);
}

void EditCommandsTest::aboutShowsTheProgram()
{
    About about;
    QCOMPARE(about.windowTitle(), u"version情報"_s);
    QCOMPARE(about.size(), QSize(317, 218));
    QCOMPARE(about.findChild<QLabel *>(u"Label1"_s)->text(), u"tessera"_s);
    QCOMPARE(about.findChild<QLabel *>(u"Label1"_s)->font().pointSize(), 12);
    QCOMPARE(about.findChild<QLabel *>(u"Label4"_s)->text(),
             u"this program is text editer softwere."_s);
    QCOMPARE(about.findChild<QLabel *>(u"Image1"_s)->pixmap().size(), QSize(32, 32));
    QCOMPARE(about.findChild<QLabel *>(u"Image2"_s)->pixmap().size(), QSize(200, 40));
    auto *ok = about.findChild<QPushButton *>(u"ok"_s);
    about.show();
    // The focus widget is that of the active window, so the check has to wait until the window is
    // on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QCOMPARE(QApplication::focusWidget(), ok);
    ok->click();
    QVERIFY(!about.isVisible());
}

// The constructor of this static object does the registering as the program starts, so no list of
// tests has to be edited elsewhere.
static RegisterTest<EditCommandsTest> registerEditCommandsTest;
