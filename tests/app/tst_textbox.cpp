#include "tests.h"

#include "app/textbox.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {

// The key goes to the box as a press and a release event, so the widget's own key handling decides
// what happens, as it does for a user.
void typeKey(TextBox &box, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(&box, key, modifiers);
}

} // namespace

void TextBoxTest::lineEndsSurviveReadAndWrite_data()
{
    QTest::addColumn<QString>("text");
    // Counts lines as the document sees them: a final break opens one more, empty line, so "ab",
    // "c" and the empty one make 3.
    QTest::addColumn<int>("blocks");
    QTest::newRow("CR LF lines") << u"ab\r\nc\r\n"_s << 3;
    QTest::newRow("LF lines") << u"ab\nc\n"_s << 3;
    QTest::newRow("lone CR lines") << u"ab\rc\r"_s << 3;
    // The breaks are CR, CR LF, LF and CR: a CR before a CR LF stands for itself, and LF CR is two
    // breaks. The lines are "a", "", "b", "" and "c", hence 5.
    QTest::newRow("mixed, CR before CR LF") << u"a\r\r\nb\n\rc"_s << 5;
    QTest::newRow("paragraph separator kept") << u"a\u2029b"_s << 2;
    // QTextDocument::toPlainText() turns U+2028 into a line feed and a no-break space into a
    // blank, so this row fails if text() relies on it alone.
    QTest::newRow("line separator and nbsp stay in the line") << u"a\u2028b\u00a0c"_s << 1;
    // The literal carries its length, so the NUL does not end the string. The unit added after it
    // is a lone low surrogate, which is not valid UTF-16 and would not outlive a conversion to
    // UTF-8 and back.
    QTest::newRow("NUL and escapes stay") << u"a\u0000b"_s + QChar(0xDC85) + u"\r\n"_s << 2;
    // A document without text still has one block.
    QTest::newRow("empty") << QString() << 1;
}

void TextBoxTest::lineEndsSurviveReadAndWrite()
{
    QFETCH(QString, text);
    QFETCH(int, blocks);
    TextBox box;
    box.setDocumentText(text);
    QCOMPARE(box.document()->blockCount(), blocks);
    QCOMPARE(box.text(), text);
    QCOMPARE(box.characterCount(), text.size());
    // A file read cannot be undone.
    box.undoLastEdit();
    QCOMPARE(box.text(), text);
}

void TextBoxTest::countsAndPositionsUseCrLfUnits()
{
    TextBox box;
    // By unit: a 0, b 1, CR 2, LF 3, c 4, LF 5, d 6, e 7. The two breaks differ in width, so
    // counting every break as one or as two units would misplace "de".
    box.setDocumentText(u"ab\r\nc\nde"_s);
    QCOMPARE(box.characterCount(), 8);
    box.setSelection(4, 1); // "c", after the CR LF
    QCOMPARE(box.selectedText(), u"c"_s);
    QCOMPARE(box.selectionStart(), 4);
    QCOMPARE(box.selectionLength(), 1);
    box.setSelection(1, 5); // "b", CR LF, "c", LF
    QCOMPARE(box.selectedText(), u"b\r\nc\n"_s);
    QCOMPARE(box.selectionLength(), 5);
    box.setSelection(6, 2);
    QCOMPARE(box.selectedText(), u"de"_s);
    box.setSelection(0, box.characterCount());
    QCOMPARE(box.selectedText(), box.text());
}

void TextBoxTest::setSelectionClampsAndSkipsIntoCrLfAndPairs()
{
    TextBox box;
    box.setDocumentText(u"ab\r\ncd"_s);
    box.setSelection(-5, 3);
    QCOMPARE(box.selectionStart(), 0);
    box.setSelection(3, 0); // between CR and LF: the caret goes before the CR
    QCOMPARE(box.selectionStart(), 2);
    box.setSelection(4, 100);
    QCOMPARE(box.selectedText(), u"cd"_s);
    box.setSelection(100, 1);
    QCOMPARE(box.selectionStart(), 6);
    QCOMPARE(box.selectionLength(), 0);

    // Nor is a character of two 16-bit units cut in two: an edit there would leave half
    // a character, which no encoding can save.
    box.setDocumentText(u"a😀b"_s);
    box.setSelection(2, 2); // from inside the pair to behind the b
    QCOMPARE(box.selectionStart(), 1);
    QCOMPARE(box.selectedText(), u"😀b"_s);
    box.setSelection(0, 2);
    QCOMPARE(box.selectedText(), u"a"_s);
    box.replaceSelection(u"x"_s);
    QCOMPARE(box.text(), u"x😀b"_s);
}

void TextBoxTest::enterInsertsTheUsualLineEndAndIsDroppedOverASelection_data()
{
    QTest::addColumn<QString>("lineEnd");
    QTest::newRow("CR LF document") << u"\r\n"_s;
    QTest::newRow("LF document") << u"\n"_s;
    QTest::newRow("CR document") << u"\r"_s;
}

void TextBoxTest::enterInsertsTheUsualLineEndAndIsDroppedOverASelection()
{
    QFETCH(QString, lineEnd);
    const auto lines = [&](const QStringList &lines) { return lines.join(lineEnd); };
    TextBox box;
    box.setDocumentText(lines({u"abc"_s, u"xyz"_s}));
    box.setSelection(1, 1);
    typeKey(box, Qt::Key_Return);
    QCOMPARE(box.text(), lines({u"abc"_s, u"xyz"_s}));
    QCOMPARE(box.selectedText(), u"b"_s);

    box.setSelection(3 + lineEnd.size(), 0); // at the start of the second line
    typeKey(box, Qt::Key_Return);
    QCOMPARE(box.text(), lines({u"abc"_s, QString(), u"xyz"_s}));
    box.setSelection(3 + 2 * lineEnd.size() + 1, 0); // behind the x
    typeKey(box, Qt::Key_Enter);
    typeKey(box, Qt::Key_Return, Qt::ShiftModifier);
    const QString expected = lines({u"abc"_s, QString(), u"x"_s, QString(), u"yz"_s});
    QCOMPARE(box.text(), expected);
    QCOMPARE(box.characterCount(), expected.size());
}

void TextBoxTest::lineEndOutlastsTheText()
{
    // An LF document emptied, or rebuilt from its own text, still breaks lines with LF;
    // a new one with CR LF.
    TextBox box;
    typeKey(box, Qt::Key_Return);
    QCOMPARE(box.text(), u"\r\n"_s);
    box.setDocumentText(u"a\nb\n"_s);
    box.setSelection(0, box.characterCount());
    box.cutSelection();
    typeKey(box, Qt::Key_Return);
    QCOMPARE(box.text(), u"\n"_s);
    // Undo of the whole-text edit builds the document afresh, as long histories do.
    box.setDocumentText(u"a\nb\n"_s);
    box.setSelection(0, box.characterCount());
    box.cutSelection();
    box.undoLastEdit();
    QCOMPARE(box.text(), u"a\nb\n"_s);
    box.setSelection(1, 0);
    typeKey(box, Qt::Key_Return);
    QCOMPARE(box.text(), u"a\n\nb\n"_s);
}

void TextBoxTest::insertionsBreakLinesWithTheUsualLineEnd_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("caret");
    QTest::newRow("at the caret") << u"ab"_s << 1 << 0 << u"X"_s << u"aXb"_s << 2;
    QTest::newRow("replaces the selection")
        << u"xabcx"_s << 1 << 3 << u"12345"_s << u"x12345x"_s << 6;
    QTest::newRow("empty text removes the selection")
        << u"xabcx"_s << 1 << 3 << QString() << u"xx"_s << 1;
    QTest::newRow("every break becomes CR LF in a new document")
        << u"ab"_s << 1 << 0 << u"1\n2\r3\r\n"_s << u"a1\r\n2\r\n3\r\nb"_s << 10;
    QTest::newRow("every break becomes LF in an LF document")
        << u"a\nb"_s << 1 << 0 << u"1\r\n2\r3"_s << u"a1\n2\n3\nb"_s << 6;
    QTest::newRow("inside a line after an LF")
        << u"a\nbc"_s << 3 << 0 << u"1\n2"_s << u"a\nb1\n2c"_s << 6;
    QTest::newRow("CR in a CR document, behind a CR LF")
        << u"a\r\nb\rc\r"_s << 3 << 0 << u"1\n2"_s << u"a\r\n1\r2b\rc\r"_s << 6;
    QTest::newRow("across an LF") << u"a\nb\rc"_s << 0 << 3 << u"Z"_s << u"Z\rc"_s << 1;
    // Deleting from a line start removes the emptied block rather than the next one.
    QTest::newRow("from a line start through an LF")
        << u"x\ra\nb"_s << 2 << 2 << QString() << u"x\rb"_s << 2;
    QTest::newRow("from a line start into the next line")
        << u"x\ra\nb\rc"_s << 2 << 3 << QString() << u"x\r\rc"_s << 2;
}

void TextBoxTest::insertionsBreakLinesWithTheUsualLineEnd()
{
    QFETCH(QString, document);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, inserted);
    QFETCH(QString, expected);
    QFETCH(int, caret);
    TextBox box;
    box.setDocumentText(document);
    box.setSelection(start, length);
    box.replaceSelection(inserted);
    QCOMPARE(box.text(), expected);
    QCOMPARE(box.characterCount(), expected.size());
    QCOMPARE(box.selectionStart(), caret);
    QCOMPARE(box.selectionLength(), 0);
    // One edit: one undo gives the document back.
    box.undoLastEdit();
    QCOMPARE(box.text(), document);
}

void TextBoxTest::pasteIsOneEditWithTheUsualLineEnd()
{
    TextBox box;
    box.setDocumentText(u"a\nb"_s);
    box.setSelection(3, 0);
    QApplication::clipboard()->setText(u"x\r\ny\rz"_s);
    QSignalSpy changes(&box, &TextBox::textEdited);
    box.paste();
    QCOMPARE(box.text(), u"a\nbx\ny\nz"_s);
    QCOMPARE(changes.count(), 1);
    box.undoLastEdit();
    QCOMPARE(box.text(), u"a\nb"_s);
}

void TextBoxTest::recordedLineEndsFollowEditsUndoAndRedo()
{
    TextBox box;
    // Each break is of another kind, at unit 1, unit 3 and units 5 to 6, so a record that slips by
    // one line shows up as a wrong break in text().
    box.setDocumentText(u"a\nb\rc\r\nd"_s);
    box.setSelection(1, 1); // the LF
    box.replaceSelection(QString());
    QCOMPARE(box.text(), u"ab\rc\r\nd"_s);
    QCOMPARE(box.characterCount(), 7);
    // For Qt a block end has no kind, so bringing back the line is not enough: the LF has to
    // return as an LF, and the count with it.
    box.undo();
    QCOMPARE(box.text(), u"a\nb\rc\r\nd"_s);
    QCOMPARE(box.characterCount(), 8);
    box.redo();
    QCOMPARE(box.text(), u"ab\rc\r\nd"_s);
    box.undo();

    // Backspace and Delete next to a recorded break.
    box.setSelection(4, 0); // after the CR
    typeKey(box, Qt::Key_Backspace);
    QCOMPARE(box.text(), u"a\nbc\r\nd"_s);
    box.setSelection(1, 0);
    typeKey(box, Qt::Key_Delete);
    QCOMPARE(box.text(), u"abc\r\nd"_s);
    // Two calls, first for the Delete and then for the Backspace: the keys are separate steps in
    // the history.
    box.undo();
    box.undo();
    QCOMPARE(box.text(), u"a\nb\rc\r\nd"_s);
    QCOMPARE(box.characterCount(), 8);

    // A CR of this program's own text pasted at the start of a line after an LF, then
    // undone and redone: each line keeps its own break.
    box.setDocumentText(u"x\ny\rz"_s);
    box.setSelection(3, 1); // the CR
    box.copy();
    box.setDocumentText(u"x\ny"_s);
    box.setSelection(2, 0);
    // Text put on the clipboard with setText() goes in with CR LF, but what copy() put there keeps
    // its CR, even though the box was given another text in between.
    box.paste();
    QCOMPARE(box.text(), u"x\n\ry"_s);
    box.undo();
    QCOMPARE(box.text(), u"x\ny"_s);
    box.redo();
    QCOMPARE(box.text(), u"x\n\ry"_s);
}

void TextBoxTest::mixedLineEndsReadBackThroughEdits_data()
{
    // Lines of every kind, so that runs of each kind and their changes are read.
    const QString read = u"ab\ncd\ref\r\ngh\n\rij\u2029k"_s;
    QTest::addColumn<QString>("document");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("keys"); // typed before the edit: its own undo step
    QTest::addColumn<QString>("edit"); // "Enter", "Delete", "Backspace" or a text pasted
    QTest::addColumn<QString>("expected");
    QTest::newRow("Enter inside an LF line")
        << read << 1 << 0 << QString() << u"Enter"_s << u"a\nb\ncd\ref\r\ngh\n\rij\u2029k"_s;
    QTest::newRow("Enter after typing in an LF line")
        << read << 1 << 0 << u"x"_s << u"Enter"_s << u"ax\nb\ncd\ref\r\ngh\n\rij\u2029k"_s;
    QTest::newRow("Enter at a line start after an LF")
        << read << 3 << 0 << QString() << u"Enter"_s << u"ab\n\ncd\ref\r\ngh\n\rij\u2029k"_s;
    QTest::newRow("Enter at the end of a CR line")
        << read << 5 << 0 << QString() << u"Enter"_s << u"ab\ncd\n\ref\r\ngh\n\rij\u2029k"_s;
    QTest::newRow("paste of lines inside a CR line")
        << read << 4 << 0 << QString() << u"1\n2"_s << u"ab\nc1\n2d\ref\r\ngh\n\rij\u2029k"_s;
    QTest::newRow("paste over an LF")
        << read << 1 << 3 << QString() << u"Z"_s << u"aZd\ref\r\ngh\n\rij\u2029k"_s;
    QTest::newRow("Delete of an LF")
        << read << 2 << 0 << QString() << u"Delete"_s << u"abcd\ref\r\ngh\n\rij\u2029k"_s;
    QTest::newRow("Backspace of a CR")
        << read << 6 << 0 << QString() << u"Backspace"_s << u"ab\ncdef\r\ngh\n\rij\u2029k"_s;
    QTest::newRow("Delete of a CR LF")
        << read << 8 << 0 << QString() << u"Delete"_s << u"ab\ncd\refgh\n\rij\u2029k"_s;
    QTest::newRow("Backspace of a paragraph separator")
        << read << 17 << 0 << QString() << u"Backspace"_s << u"ab\ncd\ref\r\ngh\n\rijk"_s;
    QTest::newRow("Delete across LF and CR")
        << read << 11 << 3 << QString() << u"Delete"_s << u"ab\ncd\ref\r\ngij\u2029k"_s;
    QTest::newRow("Enter in a run of LF lines")
        << u"a\nb\nc\nd"_s << 4 << 0 << QString() << u"Enter"_s << u"a\nb\n\nc\nd"_s;
    // Documents of one kind of line end, which need no record.
    QTest::newRow("Enter in an LF document")
        << u"ab\ncd\nef"_s << 4 << 0 << QString() << u"Enter"_s << u"ab\nc\nd\nef"_s;
    QTest::newRow("typing and Enter in a CR document")
        << u"ab\rcd"_s << 4 << 0 << u"x"_s << u"Enter"_s << u"ab\rcx\rd"_s;
    QTest::newRow("paste of lines in a CR document")
        << u"ab\rcd\ref"_s << 1 << 0 << QString() << u"1\n2"_s << u"a1\r2b\rcd\ref"_s;
    QTest::newRow("Backspace of an LF in an LF document")
        << u"ab\ncd\nef"_s << 3 << 0 << QString() << u"Backspace"_s << u"abcd\nef"_s;
    QTest::newRow("Delete of the CR LF in an LF document")
        << u"ab\r\ncd\nef\ngh"_s << 2 << 0 << QString() << u"Delete"_s << u"abcd\nef\ngh"_s;
}

void TextBoxTest::mixedLineEndsReadBackThroughEdits()
{
    QFETCH(QString, document);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, keys);
    QFETCH(QString, edit);
    QFETCH(QString, expected);
    TextBox box;
    box.setDocumentText(document);
    QCOMPARE(box.text(), document);
    box.setSelection(start, length);
    // Sends nothing in the rows where keys is empty.
    QTest::keyClicks(&box, keys);
    // The first undo below has to return to this state and not to the document as read, because
    // the typed keys are a step of their own.
    const QString before = box.text();
    if (edit == u"Enter")
        typeKey(box, Qt::Key_Return);
    else if (edit == u"Delete")
        typeKey(box, Qt::Key_Delete);
    else if (edit == u"Backspace")
        typeKey(box, Qt::Key_Backspace);
    else {
        QApplication::clipboard()->setText(edit);
        box.paste();
    }
    QCOMPARE(box.text(), expected);
    QCOMPARE(box.characterCount(), expected.size());
    box.undoLastEdit();
    QCOMPARE(box.text(), before);
    QCOMPARE(box.characterCount(), before.size());
    // A second call takes the undo back, so the edit is there again with its line ends.
    box.undoLastEdit();
    QCOMPARE(box.text(), expected);
}

void TextBoxTest::insertionAfterLongHistoryKeepsEverything_data()
{
    // Texts below and above the size from which edits keep out of Qt's undo store (as
    // every edit of the whole text does); cutting all but the first character keeps the
    // smaller text's edits in the store, until their history outweighs the text.
    QTest::addColumn<int>("size");
    // Steps parted by blanks. "cut undo undo" leaves an empty text, since the second undo makes
    // the cut again, and a third gives everything back. The rows with pastes end empty or, with
    // "cutmost", at one character.
    QTest::addColumn<QString>("history");
    for (const int size : {50'000, 100'000}) {
        const QByteArray text = QByteArray::number(size) + " characters, ";
        QTest::newRow(text + "Cut, Undo twice") << size << u"cut undo undo"_s;
        QTest::newRow(text + "Cut, Undo three times") << size << u"cut undo undo undo"_s;
        QTest::newRow(text + "pasted and taken out again")
            << size << u"paste cut paste cut paste cut"_s;
        QTest::newRow(text + "most pasted and taken out again")
            << size << u"cutmost paste cutmost paste cutmost"_s;
    }
}

void TextBoxTest::insertionAfterLongHistoryKeepsEverything()
{
    QFETCH(int, size);
    QFETCH(QString, history);
    // LF lines, enough of them that the history of the sequence outweighs the text.
    QString read;
    for (int line = 0; read.size() < size; ++line)
        read += u"%1行目の文章\n"_s.arg(line);
    TextBox box;
    box.resize(400, 300);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setDocumentText(read);
    box.setSelection(read.size(), 0);
    QApplication::clipboard()->setText(read);
    for (const QString &step : history.split(u' ')) {
        if (step == u"cut" || step == u"cutmost") {
            const int from = step == u"cut" ? 0 : 1;
            box.setSelection(from, box.characterCount() - from);
            box.cutSelection();
        } else if (step == u"undo") {
            box.undoLastEdit();
        } else {
            box.paste();
        }
    }
    const QString before = box.text();
    const int caret = before.size() / 2 - before.size() / 2 % 2; // not inside a CR LF
    box.setSelection(caret, 0);
    box.ensureCursorVisible();
    const int vertical = box.verticalScrollBar()->value();
    const int horizontal = box.horizontalScrollBar()->value();
    QSignalSpy changes(box.document(), &QTextDocument::contentsChange);

    typeKey(box, Qt::Key_Return); // LF, as the document was read, even when emptied
    QCOMPARE(box.text(), before.left(caret) + u"\n"_s + before.mid(caret));
    QCOMPARE(box.selectionStart(), caret + 1);
    QCOMPARE(box.selectionLength(), 0);
    QCOMPARE(box.verticalScrollBar()->value(), vertical);
    QCOMPARE(box.horizontalScrollBar()->value(), horizontal);
    QVERIFY(box.isModified());
    // Undo and redo only relink what the store holds: the Enter after them is its own
    // change, and nothing rebuilds the document under it.
    if (!history.contains(u"paste"_s)) {
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().at(2).toInt(), 1);
    }
    box.undoLastEdit();
    QCOMPARE(box.text(), before);
    box.undoLastEdit();
    QCOMPARE(box.text(), before.left(caret) + u"\n"_s + before.mid(caret));
}

void TextBoxTest::largeEditsUndoOneLevel_data()
{
    // Large enough that the edits are kept outside Qt's undo store, as every edit of the
    // whole text is.
    const QString small = u"一\n二\r三\r\n"_s;
    QString read;
    // arg() puts the same number in both places, and the line ends alternate between LF and CR LF.
    for (int line = 0; read.size() < 80'000; ++line)
        read += u"%1行目\n%1行目の続き\r\n"_s.arg(line);
    QString other;
    for (int line = 0; other.size() < 70'000; ++line)
        other += u"貼り付け%1\n"_s.arg(line);
    // What a paste of other must turn into, as its breaks are LF and come from outside the box.
    const QString otherWithCrLf = QString(other).replace(u"\n"_s, u"\r\n"_s);
    const int all = int(read.size());
    QTest::addColumn<QString>("document");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("edit"); // "Cut", "Delete", "Backspace", "Paste" or typed text
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Cut of everything") << read << 0 << all << u"Cut"_s << QString() << QString();
    QTest::newRow("Delete over everything")
        << read << 0 << all << u"Delete"_s << QString() << QString();
    // The first 10 units end right before the first CR LF, so the selection does not start inside
    // a break.
    QTest::newRow("Backspace over most")
        << read << 10 << all - 20 << u"Backspace"_s << QString() << read.left(10) + read.right(10);
    QTest::newRow("typing over everything") << read << 0 << all << u"x"_s << QString() << u"x"_s;
    QTest::newRow("paste from another program")
        << read << 5 << 0 << u"Paste"_s << other << read.left(5) + otherWithCrLf + read.mid(5);
    // Seven units only, but the edit takes the whole text, so it must undo in the same way as the
    // large ones.
    QTest::newRow("Cut of a small text")
        << small << 0 << int(small.size()) << u"Cut"_s << QString() << QString();
    QTest::newRow("typing over a small text")
        << small << 0 << int(small.size()) << u"x"_s << QString() << u"x"_s;
    QTest::newRow("paste over a small text")
        << small << 0 << int(small.size()) << u"Paste"_s << u"a\nb"_s << u"a\r\nb"_s;
    QTest::newRow("paste over a part")
        << read << 5 << 100 << u"Paste"_s << other << read.left(5) + otherWithCrLf + read.mid(105);
}

void TextBoxTest::largeEditsUndoOneLevel()
{
    QFETCH(QString, document);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, edit);
    QFETCH(QString, clipboard);
    QFETCH(QString, expected);
    TextBox box;
    box.setDocumentText(document);
    box.setSelection(start, length);
    // Set in each row, so that nothing left by an earlier row can pass for the result of a Cut.
    QApplication::clipboard()->setText(clipboard);
    if (edit == u"Cut")
        typeKey(box, Qt::Key_X, Qt::ControlModifier);
    else if (edit == u"Delete")
        typeKey(box, Qt::Key_Delete);
    else if (edit == u"Backspace")
        typeKey(box, Qt::Key_Backspace);
    else if (edit == u"Paste")
        box.paste();
    else
        QTest::keyClicks(&box, edit);
    QCOMPARE(box.text(), expected);
    QCOMPARE(box.characterCount(), expected.size());
    // The text behind the selection is not touched, so the caret stands at the new length less
    // that tail. Backspace over most keeps 20 units with a tail of 10, which gives 10.
    QCOMPARE(box.selectionStart(), expected.size() - (document.size() - start - length));
    // The Cut rows select the whole document, so the clipboard must hold all of it, line ends
    // included.
    if (edit == u"Cut")
        QCOMPARE(QApplication::clipboard()->text(), document);

    // Undo gives the text back, line ends and all, with the caret behind it, and toggles.
    box.undoLastEdit();
    QCOMPARE(box.text(), document);
    QCOMPARE(box.characterCount(), document.size());
    // The start equals the old selection's end only if the undo does not select the text again.
    QCOMPARE(box.selectionStart(), start + length);
    box.undoLastEdit();
    QCOMPARE(box.text(), expected);

    // The next edit is undone by itself, as any edit.
    box.setSelection(0, 0);
    QTest::keyClicks(&box, u"z"_s);
    box.undoLastEdit();
    QCOMPARE(box.text(), expected);
    // Brings the z back instead of going on to the large edit before it.
    box.undoLastEdit();
    QCOMPARE(box.text(), u"z"_s + expected);
    QVERIFY(box.isModified());
}

void TextBoxTest::randomEditsKeepTextAndCountInStep()
{
    // Edits, undos and redos in any order: the count must always be the text's length,
    // and undoing everything must give back the text as read.
    const QString original = u"one\ntwo\rthree\r\nfour\n\nfive\r\r\nsix"_s;
    TextBox box;
    box.setDocumentText(original);
    // The seed is fixed, so a failure comes back with the same steps.
    QRandomGenerator random(932);
    const QStringList pieces = {u"x"_s, u"\r\n"_s, u"y\nz"_s, QString(), u"\r"_s};
    int edits = 0;
    for (int step = 0; step < 400; ++step) {
        const int count = box.characterCount();
        switch (random.bounded(5)) {
        case 0:
        case 1: {
            // The start may be the very end, and the length asked for reaches no further than the
            // end. A start between CR and LF is moved before the CR by setSelection().
            const int start = random.bounded(count + 1);
            box.setSelection(start, random.bounded(count - start + 1));
            // Not the whole text: that edit is made outside Qt's store, past which Qt
            // cannot undo.
            if (count > 0 && box.selectionLength() == count)
                break;
            box.replaceSelection(pieces.at(random.bounded(int(pieces.size()))));
            ++edits;
            break;
        }
        case 2:
            box.setSelection(random.bounded(count + 1), 0);
            typeKey(box, random.bounded(2) ? Qt::Key_Backspace : Qt::Key_Delete);
            // Counts attempts: a Backspace at the start or a Delete at the end is included though
            // it changes nothing.
            ++edits;
            break;
        case 3:
            box.undo();
            break;
        case 4:
            box.redo();
            break;
        }
        QCOMPARE(box.characterCount(), box.text().size());
        // A listener's view of a position: the units of the text before it.
        const int position = random.bounded(box.document()->characterCount());
        QCOMPARE(box.unitsBefore(position), box.textBetween(0, position).size());
    }
    // Goes back to the text as read only because every edit above stayed in the document's own
    // store.
    while (box.document()->isUndoAvailable())
        box.undo();
    QCOMPARE(box.text(), original);
    QVERIFY(edits > 0);
}

void TextBoxTest::menuUndoIsOneLevel()
{
    TextBox box;
    box.setDocumentText(u"ab"_s);
    box.setSelection(2, 0);
    QTest::keyClicks(&box, u"c"_s);
    box.undoLastEdit();
    QCOMPARE(box.text(), u"ab"_s);
    // Going back and forth between two states: "abc", "ab", "abc", "ab". A stepwise undo would
    // find nothing more to take back here.
    box.undoLastEdit();
    QCOMPARE(box.text(), u"abc"_s);
    box.undoLastEdit();
    QCOMPARE(box.text(), u"ab"_s);
    QVERIFY(box.isModified());

    // The undo key does the same.
    box.undoLastEdit();
    QCOMPARE(box.text(), u"abc"_s);
    typeKey(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box.text(), u"ab"_s);

    // Nothing to undo: nothing happens.
    TextBox fresh;
    fresh.undoLastEdit();
    QCOMPARE(fresh.text(), QString());
}

void TextBoxTest::changeSignalForTextOnly()
{
    TextBox box;
    QSignalSpy changes(&box, &TextBox::textEdited);
    box.setFontSize(20);
    box.setFontFamily(u"IPAPMincho"_s);
    box.setTextColor(Qt::blue);
    box.setBackgroundColor(Qt::yellow);
    box.setAlignment(EditBox::Alignment::Center);
    box.setSelection(0, 0);
    // Nothing is replaced by nothing, which must not count as an edit.
    box.replaceSelection(QString());
    QCOMPARE(changes.count(), 0);
    QVERIFY(!box.isModified());
    QCOMPARE(box.fontSize(), 20.0);

    box.replaceSelection(u"a\r\nb"_s);
    QCOMPARE(changes.count(), 1);
    QVERIFY(box.isModified());
    QTest::keyClicks(&box, u"xy"_s);
    // One signal for the replacement, breaks and all, and one for each of the two typed
    // characters.
    QCOMPARE(changes.count(), 3);
}

void TextBoxTest::inputMethodCommitsLikeTyping()
{
    TextBox box;
    box.setDocumentText(u"ab"_s);
    box.setModified(false);
    box.setSelection(1, 0);
    QSignalSpy changes(&box, &TextBox::textEdited);

    // Composing shows text the document does not hold yet; Enter is the input method's.
    QInputMethodEvent composing(u"にほん"_s, {});
    QApplication::sendEvent(&box, &composing);
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(box.text(), u"ab"_s);

    QInputMethodEvent committed;
    committed.setCommitString(u"日本"_s);
    QApplication::sendEvent(&box, &committed);
    QCOMPARE(box.text(), u"a日本b"_s);
    QCOMPARE(box.characterCount(), 4);
    QCOMPARE(box.selectionStart(), 3);
    QVERIFY(box.isModified());
    QVERIFY(changes.count() >= 1);

    // After the composition, Enter starts a line again.
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(box.text(), u"a日本\r\nb"_s);

    // A committed text replaces the selection, and its breaks go in as the document's.
    box.setDocumentText(u"x\nyz"_s);
    box.setSelection(2, 1);
    QInputMethodEvent lines;
    lines.setCommitString(u"1\r\n2"_s);
    QApplication::sendEvent(&box, &lines);
    QCOMPARE(box.text(), u"x\n1\n2z"_s);
}

void TextBoxTest::inputMethodEventsThatChangeNoText_data()
{
    // Each row is a sequence of input-method events: a preedit text ("" for none) and
    // a commit, separated by "|". IBus sends such events as the box takes the focus.
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<bool>("withSelection");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty event") << QStringList{u"|"_s} << false << u"ab"_s;
    QTest::newRow("empty events over a selection")
        << QStringList{u"|"_s, u"|"_s} << true << u"ab"_s;
    QTest::newRow("composition cancelled") << QStringList{u"にほ|"_s, u"|"_s} << false << u"ab"_s;
    QTest::newRow("composition over a selection takes it out")
        << QStringList{u"に|"_s, u"|"_s} << true << u"b"_s;
}

void TextBoxTest::inputMethodEventsThatChangeNoText()
{
    QFETCH(QStringList, events);
    QFETCH(bool, withSelection);
    QFETCH(QString, expected);
    TextBox box;
    box.setDocumentText(u"ab"_s);
    box.setModified(false);
    box.setSelection(0, withSelection ? 1 : 0);
    QSignalSpy edits(&box, &TextBox::textEdited);
    QSignalSpy changes(&box, &TextBox::contentsChanged);
    for (const QString &event : events) {
        const QString preedit = event.section(u'|', 0, 0);
        // A cursor attribute, as IBus sends with every event.
        QInputMethodEvent sent(preedit, {{QInputMethodEvent::Cursor, int(preedit.size()), 1}});
        sent.setCommitString(event.section(u'|', 1));
        QApplication::sendEvent(&box, &sent);
    }
    QCOMPARE(box.text(), expected);
    const bool changed = expected != u"ab";
    QCOMPARE(box.isModified(), changed);
    QCOMPARE(edits.isEmpty(), !changed);
    QCOMPARE(changes.isEmpty(), !changed);
}

void TextBoxTest::keysWithModifiersTypeNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("typed"); // the key's text, as X11 gives it
    QTest::addColumn<QString>("expected");
    const int alt = Qt::AltModifier;
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("plain letter") << int(Qt::Key_O) << 0 << u"o"_s << u"xo"_s;
    QTest::newRow("shifted letter")
        << int(Qt::Key_A) << int(Qt::ShiftModifier) << u"A"_s << u"xA"_s;
    QTest::newRow("Alt+O") << int(Qt::Key_O) << alt << u"o"_s << u"x"_s;
    QTest::newRow("Alt+Q") << int(Qt::Key_Q) << alt << u"q"_s << u"x"_s;
    QTest::newRow("Alt+Z") << int(Qt::Key_Z) << alt << u"z"_s << u"x"_s;
    QTest::newRow("Alt+1") << int(Qt::Key_1) << alt << u"1"_s << u"x"_s;
    QTest::newRow("Ctrl+1") << int(Qt::Key_1) << ctrl << u"1"_s << u"x"_s;
    QTest::newRow("Ctrl+Alt+Q") << int(Qt::Key_Q) << (ctrl | alt) << u"q"_s << u"x"_s;
    QTest::newRow("Meta+Z") << int(Qt::Key_Z) << int(Qt::MetaModifier) << u"z"_s << u"x"_s;
    QTest::newRow("AltGr+Q types @")
        << int(Qt::Key_At) << int(Qt::GroupSwitchModifier) << u"@"_s << u"x@"_s;
    // A standard key still acts where its text is a letter: Ctrl+A selects all.
    QTest::newRow("Ctrl+A") << int(Qt::Key_A) << ctrl << u"a"_s << u"x"_s;
}

void TextBoxTest::keysWithModifiersTypeNothing()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    TextBox box;
    box.setDocumentText(u"x"_s);
    box.setModified(false);
    box.setSelection(1, 0);
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, Qt::KeyboardModifiers(modifiers), typed);
        QApplication::sendEvent(&box, &event);
    }
    QCOMPARE(box.text(), expected);
    QCOMPARE(box.isModified(), expected != u"x");
    if (key == Qt::Key_A && modifiers == Qt::ControlModifier)
        QCOMPARE(box.selectionLength(), 1);
}

static RegisterTest<TextBoxTest> registerTextBoxTest;
