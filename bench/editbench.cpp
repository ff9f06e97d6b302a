// In-process benchmarks: each operation of tessera beside the same work done on a bare
// QPlainTextEdit (the floor), in the same run. scripts/bench prints their ratios.

#include "aids/compose.h"
#include "app/mainwindow.h"
#include "app/textbox.h"
#include "readme/w_rm.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QTemporaryDir &scratch()
{
    static QTemporaryDir folder;
    return folder;
}

// A Japanese text of `bytes` bytes in CP932 with CR LF lines.
QByteArray cp932Text(qsizetype bytes)
{
    // 吾輩は猫である。名前はまだ無い。
    const QByteArray line =
        QByteArray::fromHex("8ce1944782cd944c82c582a082e98142967c914f82cd82dc82be96b382a281420d0a");
    QByteArray text;
    while (text.size() < bytes)
        text += line;
    text.truncate(bytes);
    return text;
}

QString sampleFile(qsizetype bytes)
{
    const QString path = scratch().filePath(u"sample-%1.txt"_s.arg(bytes));
    if (!QFile::exists(path)) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(cp932Text(bytes));
    }
    return path;
}

// The bare way to turn CP932 into text and back: glibc's converter.
QByteArray convert(const char *to, const char *from, const QByteArray &input)
{
    iconv_t converter = iconv_open(to, from);
    QByteArray output(input.size() * 4 + 16, Qt::Uninitialized);
    char *in = const_cast<char *>(input.constData());
    size_t inLeft = size_t(input.size());
    char *out = output.data();
    size_t outLeft = size_t(output.size());
    iconv(converter, &in, &inLeft, &out, &outLeft);
    iconv_close(converter);
    output.truncate(output.size() - qsizetype(outLeft));
    return output;
}

QString bareDecode(const QByteArray &bytes)
{
    const QByteArray utf16 = convert("UTF-16LE", "CP932", bytes);
    return QString(reinterpret_cast<const QChar *>(utf16.constData()), utf16.size() / 2);
}

QByteArray bareEncode(const QString &text)
{
    return convert("CP932", "UTF-16LE",
                   QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2));
}

// The document window, shown offscreen, with its settings in the scratch folder.
struct Tessera
{
    MainWindow window{Ini(scratch().path()), FilePath()};
    TextBox &box = *window.textBox();

    Tessera() { window.show(); }
    void run(const char *item)
    {
        window.findChild<QAction *>(QString::fromLatin1(item))->trigger();
    }
};

// The floor: a bare QPlainTextEdit with a label that shows its length.
struct Bare
{
    QWidget window;
    QPlainTextEdit edit{&window};
    QLabel count{&window};

    Bare()
    {
        edit.setLineWrapMode(QPlainTextEdit::NoWrap);
        edit.resize(433, 370);
        QObject::connect(&edit, &QPlainTextEdit::textChanged, &count, [this] {
            count.setText(QString::number(edit.document()->characterCount() - 1));
        });
        window.resize(433, 410);
        window.show();
    }
};

void ReadDocument_Tessera(benchmark::State &state)
{
    Tessera t;
    const QString path = sampleFile(57000);
    for (auto _ : state)
        t.window.ReadDocumentFile(FilePath::fromText(path));
}

void ReadDocument_Floor(benchmark::State &state)
{
    Bare b;
    const QString path = sampleFile(57000);
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        b.edit.setPlainText(bareDecode(file.read(57000)));
    }
}

void SaveDocument_Tessera(benchmark::State &state)
{
    Tessera t;
    t.window.ReadDocumentFile(FilePath::fromText(sampleFile(57000)));
    const QString target = scratch().filePath(u"saved-tessera.txt"_s);
    for (auto _ : state)
        t.window.SaveProc(FilePath::fromText(target));
}

void SaveDocument_Floor(benchmark::State &state)
{
    Bare b;
    QFile source(sampleFile(57000));
    source.open(QIODevice::ReadOnly);
    b.edit.setPlainText(bareDecode(source.readAll()));
    const QString target = scratch().filePath(u"saved-floor.txt"_s);
    // QSaveFile does not sync; the same durable save syncs the file and its folder.
    for (auto _ : state) {
        QSaveFile file(target);
        file.open(QIODevice::WriteOnly);
        file.write(bareEncode(b.edit.toPlainText().replace(u'\n', u"\r\n"_s) + u"\r\n"_s));
        file.flush();
        fsync(file.handle());
        file.commit();
        const int folder = open(QFile::encodeName(scratch().path()).constData(), O_RDONLY);
        fsync(folder);
        close(folder);
    }
}

// One typed character, from the key event to the count shown, on an empty last line
// after a document of state.range(0) bytes.
void TypeCharacter_Tessera(benchmark::State &state)
{
    Tessera t;
    // Typed on a line of its own, so that every size shapes the same line.
    t.box.setDocumentText(bareDecode(cp932Text(state.range(0))) + u"\r\n"_s);
    t.box.setSelection(t.box.characterCount(), 0);
    for (auto _ : state) {
        QTest::keyClick(&t.box, Qt::Key_A);
        state.PauseTiming();
        QTest::keyClick(&t.box, Qt::Key_Backspace); // the line must not grow run by run
        state.ResumeTiming();
    }
}

void TypeCharacter_Floor(benchmark::State &state)
{
    Bare b;
    b.edit.setPlainText(bareDecode(cp932Text(state.range(0))) + u"\n"_s);
    b.edit.moveCursor(QTextCursor::End);
    for (auto _ : state) {
        QTest::keyClick(&b.edit, Qt::Key_A);
        state.PauseTiming();
        QTest::keyClick(&b.edit, Qt::Key_Backspace);
        state.ResumeTiming();
    }
}

void SelectAllCutPaste_Tessera(benchmark::State &state)
{
    Tessera t;
    const QString text = bareDecode(cp932Text(57000));
    for (auto _ : state) {
        state.PauseTiming();
        t.box.setDocumentText(text);
        state.ResumeTiming();
        t.run("mnuEditAll");
        t.run("mnuEditCut");
        t.run("mnuEditPaste");
    }
}

void SelectAllCutPaste_Floor(benchmark::State &state)
{
    Bare b;
    const QString text = bareDecode(cp932Text(57000));
    for (auto _ : state) {
        state.PauseTiming();
        b.edit.setPlainText(text);
        state.ResumeTiming();
        b.edit.selectAll();
        b.edit.cut();
        b.edit.paste();
    }
}

// The writing aids: composing and inserting at the caret, beside inserting the finished
// text into a bare edit.
QString composeAid(int aid)
{
    switch (aid) {
    case 0:
        return *ComposeCharacterLine(u"☆", 10);
    case 1:
        return *ComposeCharacterLine(u"☆", characterLineCount(u"1E+150"));
    case 2:
        return ComposeLetter(Letter::Normal);
    case 3:
        return ComposeBarGraph({100, {100, 80, 60, 40, 20}}).text;
    case 4:
        return ComposeRandomSentence({1, 2, 3, 4, 5, 6});
    case 5:
        return ComposePicture(Picture::Sea);
    default: {
        static const ReadmeFields initialEntries = [] {
            TextBox box;
            return w_rm(box, nullptr).fields();
        }();
        return ComposeReadme(initialEntries);
    }
    }
}

const char *const aidNames[] = {"line of 10", "line at its bound", "letter", "bar graph",
                                "random",     "sea picture",       "readme"};

void InsertAid_Tessera(benchmark::State &state)
{
    Tessera t;
    const int aid = int(state.range(0));
    state.SetLabel(aidNames[aid]);
    for (auto _ : state) {
        t.box.replaceSelection(composeAid(aid));
        state.PauseTiming();
        t.box.setDocumentText(QString());
        state.ResumeTiming();
    }
}

void InsertAid_Floor(benchmark::State &state)
{
    Bare b;
    const int aid = int(state.range(0));
    state.SetLabel(aidNames[aid]);
    const QString text = composeAid(aid);
    for (auto _ : state) {
        b.edit.insertPlainText(text);
        b.edit.ensureCursorVisible();
        state.PauseTiming();
        b.edit.clear();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(ReadDocument_Tessera)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadDocument_Floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(SaveDocument_Tessera)->Unit(benchmark::kMicrosecond);
BENCHMARK(SaveDocument_Floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(TypeCharacter_Tessera)->Arg(0)->Arg(57000)->Arg(5'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(TypeCharacter_Floor)->Arg(0)->Arg(57000)->Arg(5'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(SelectAllCutPaste_Tessera)->Unit(benchmark::kMicrosecond);
BENCHMARK(SelectAllCutPaste_Floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(InsertAid_Tessera)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);
BENCHMARK(InsertAid_Floor)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
