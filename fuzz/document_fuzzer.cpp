// The document round trip: any bytes as a file, read with ReadDocumentFile into the
// window and written with SaveProc. The window holds the text as it was decoded, the
// save asks nothing, and the file holds the bytes read followed by a line end where the
// last line has none, in their encoding; in CP932 only the duplicate codes may come back
// as the codes Windows writes for them. Besides, the same bytes read in every other
// encoding than CP932 are written back unchanged. Then a sequence of edits (insertions
// with line breaks of every kind, cuts and pastes of the document's own text, Enter,
// Undo twice) is checked against a model of the text at each step, and the file saved
// after them holds the model's text in the document's encoding.

#include "duplicates.h"
#include "fuzzinput.h"

#include "app/mainwindow.h"
#include "app/textbox.h"
#include "platform/encodings/documentcodec.h"

#include <QApplication>
#include <QFile>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

MainWindow *window;
int questions = 0;

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "document_fuzzer";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
    DocumentPrompts prompts;
    prompts.ask = [](QWidget *, const Question &) {
        ++questions;
        return QMessageBox::No;
    };
    prompts.chooseFile = [](QWidget *, ComdlgFile::Mode) { return FilePath(); };
    window = new MainWindow(Ini(fuzzTemporaryFolder().path()), FilePath(), prompts);
    duplicateCodes();
    return 0;
}

// The text with every line break made `lineEnd`, as the box inserts text from outside.
QString withLineEnd(const QString &text, const QString &lineEnd)
{
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            result += lineEnd;
        } else {
            result += text[i];
        }
    }
    return result;
}

// Edits the document as `ops` says, each step checked against the model `text`.
void edit(TextBox &box, FuzzInput &ops, QString &text)
{
    static const QString pieces[] = {u"a"_s,  u"あ"_s,      u"\n"_s, u"\r\n"_s,
                                     u"\r"_s, u"x\ry\nz"_s, {}};
    const QString lineEnd = box.usualLineEnd();
    for (int step = ops.below(12); step > 0 && !ops.atEnd(); --step) {
        const int count = box.characterCount();
        const int start = int(ops.below(size_t(count) + 1));
        box.setSelection(start, int(ops.below(size_t(count - start) + 1)));
        // Where the selection really lies: a position inside a CR LF moves before it.
        const int from = box.selectionStart();
        const int length = box.selectionLength();
        switch (ops.below(4)) {
        case 0: {
            const QString &piece = pieces[ops.below(std::size(pieces))];
            box.replaceSelection(piece);
            text.replace(from, length, withLineEnd(piece, lineEnd));
            break;
        }
        case 1: // cut, and paste back exactly at the start
            if (length > 0) {
                const QString cut = text.mid(from, length);
                box.cutSelection();
                box.setSelection(0, 0);
                box.paste();
                text.remove(from, length);
                text.prepend(cut);
            }
            break;
        case 2:
            if (length == 0) {
                box.replaceSelection(u"\r\n"_s); // what Enter inserts
                text.insert(from, lineEnd);
            }
            break;
        default: { // the one-level undo: twice gives the text back
            box.undoLastEdit();
            FUZZ_CHECK(box.characterCount() == box.text().size());
            box.undoLastEdit();
            break;
        }
        }
        FUZZ_CHECK(box.text() == text);
        FUZZ_CHECK(box.characterCount() == text.size());
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const QByteArray edits = in.bytes(48);
    FuzzInput ops = FuzzInput::of(edits);
    const bool acrossTheLimit = in.byte() & 1;
    QByteArray bytes = in.rest();
    // Half of the inputs stand across the length limit, so that it cuts them.
    if (acrossTheLimit)
        bytes.prepend(
            QByteArray(DocumentFile::byteLimit - std::min<qsizetype>(bytes.size() / 2, 64), 'a'));

    const QString source = fuzzTemporaryFolder().filePath(u"in.txt"_s);
    const QString target = fuzzTemporaryFolder().filePath(u"out.txt"_s);
    writeFile(source, bytes);
    const DocumentFile file = window->ReadDocumentFile(FilePath::fromText(source));
    FUZZ_CHECK(file.status == DocumentFile::Status::Read);
    FUZZ_CHECK(window->textBox()->text() == file.document.text);

    QByteArray read = bytes.left(DocumentFile::byteLimit);
    if (read.endsWith('\x1A'))
        read.chop(1);

    for (DocumentEncoding encoding :
         {DocumentEncoding::Utf8, DocumentEncoding::Utf8WithBom, DocumentEncoding::Utf16LE,
          DocumentEncoding::Utf16BE, DocumentEncoding::EucJp, DocumentEncoding::Iso2022Jp}) {
        const QByteArrayView mark = byteOrderMark(encoding);
        const QByteArray marked = read.startsWith(mark) ? read : mark.toByteArray() + read;
        FUZZ_CHECK(encodeDocument(decodeDocumentAs(marked, encoding), encoding) == marked);
    }

    questions = 0;
    FUZZ_CHECK(window->SaveProc(FilePath::fromText(target)) == MainWindow::SaveResult::Saved);
    FUZZ_CHECK(questions == 0 && !window->textBox()->isModified());
    const QByteArray saved = contents(target);
    const DocumentEncoding encoding = file.document.encoding;
    // A line end of the document's usual kind follows a last line that has none.
    const QString &text = file.document.text;
    const QString added = text.isEmpty() || text.endsWith(u'\n') || text.endsWith(u'\r')
                              ? QString()
                              : window->textBox()->usualLineEnd();
    if (encoding == DocumentEncoding::Cp932) {
        FUZZ_CHECK(saved.endsWith(added.toLatin1()));
        FUZZ_CHECK(sameButDuplicates(read, QByteArrayView(saved).chopped(added.size())));
    } else {
        FUZZ_CHECK(saved.startsWith(read));
        FUZZ_CHECK(saved == encodeDocument(text + added, encoding));
    }

    QString model = window->textBox()->text();
    edit(*window->textBox(), ops, model);
    questions = 0;
    FUZZ_CHECK(window->SaveProc(FilePath::fromText(target)) == MainWindow::SaveResult::Saved);
    FUZZ_CHECK(questions == 0);
    const bool ends = model.isEmpty() || model.endsWith(u'\n') || model.endsWith(u'\r');
    FUZZ_CHECK(contents(target) ==
               encodeDocument(ends ? model : model + window->textBox()->usualLineEnd(), encoding));
    return 0;
}
