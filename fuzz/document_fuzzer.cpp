// The document round trip: any bytes as a file, read with ReadDocumentFile into the
// window and written with SaveProc. The window holds the text as it was decoded, the
// save asks nothing, and the file holds the bytes read followed by the text's CR LF in
// their encoding; in CP932 only the duplicate codes may come back as the codes Windows
// writes for them. Besides, the same bytes read in every other encoding than CP932 are
// written back unchanged.

#include "duplicates.h"
#include "fuzzinput.h"

#include "app/mainwindow.h"
#include "app/textbox.h"
#include "platform/documentcodec.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

QTemporaryDir *folder;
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
    folder = new QTemporaryDir(fuzzFolder());
    FUZZ_CHECK(folder->isValid());
    DocumentPrompts prompts;
    prompts.ask = [](QWidget *, const Question &) {
        ++questions;
        return QMessageBox::No;
    };
    prompts.chooseFile = [](QWidget *, ComdlgFile::Mode) { return FilePath(); };
    window = new MainWindow(Ini(folder->path()), FilePath(), prompts);
    duplicateCodes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const bool acrossTheLimit = in.byte() & 1;
    QByteArray bytes = in.rest();
    // Half of the inputs stand across the length limit, so that it cuts them.
    if (acrossTheLimit)
        bytes.prepend(
            QByteArray(DocumentFile::byteLimit - std::min<qsizetype>(bytes.size() / 2, 64), 'a'));

    const QString source = folder->filePath(u"in.txt"_s);
    const QString target = folder->filePath(u"out.txt"_s);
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
    return 0;
}
