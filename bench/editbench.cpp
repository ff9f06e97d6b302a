// In-process benchmarks: each operation of tessera beside the same work done on a bare
// QPlainTextEdit with the same settings (the floor), each followed by the repaint the
// user waits for. Every figure is a fresh set-up and one measured action, so that the
// first action after a set-up, where the stalls are, is what is measured.
//
//   tessera_bench [Google Benchmark options]   wall-clock times
//   tessera_bench --instructions [REGEX]       under callgrind --instr-atstart=no: one
//                                              dump of the instruction count per figure
//   tessera_bench --memory                     heap in use after the history sequence,
//                                              beside the same text set afresh (JSON)
//   tessera_bench --samples FOLDER             writes the start-up files sample-crlf.txt,
//                                              sample-lf.txt and sample-cr.txt there
//   tessera_bench --list                       the names of the figures

#include "aids/compose.h"
#include "app/mainwindow.h"
#include "app/textbox.h"
#include "app/verticalview.h"
#include "bench/barebox.h"
#include "readme/w_rm.h"

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <iconv.h>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QTemporaryDir &scratch()
{
    static QTemporaryDir folder;
    return folder;
}

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "tessera_bench: set-up failed: %s\n", what);
        std::exit(2);
    }
}

// A Japanese text of `bytes` bytes in CP932 whose lines end in `lineEnd`. It ends on a
// whole character: where the cut would split a kanji, the line end takes its place, so
// that neither side of a figure shows (or drops) a broken character the other does not.
QByteArray cp932Text(qsizetype bytes, const char *lineEnd = "\r\n")
{
    const QByteArray characters =
        QByteArray::fromHex("8ce1944782cd944c82c582a082e98142967c914f82cd82dc82be96b382a28142");
    // 吾濡は猫である。翻前はまだ無い。 (two kanji off the novel's line)
    const QByteArray line = characters + lineEnd;
    QByteArray text;
    text.reserve(bytes + line.size());
    while (text.size() < bytes)
        text += line;
    text.truncate(bytes);
    const qsizetype inLastLine = bytes % line.size();
    if (inLastLine < characters.size() && inLastLine % 2 == 1)
        text.back() = line.back();
    return text;
}

const char *const lineEndNames[] = {"crlf", "lf", "cr"};
const char *const lineEnds[] = {"\r\n", "\n", "\r"};

// The 57000-byte CP932 file with `lineEnd`'s line ends, sample-NAME.txt in `folder`.
QString writeSampleFile(const QString &folder, int lineEnd)
{
    const QString path = folder + u"/sample-%1.txt"_s.arg(QLatin1StringView(lineEndNames[lineEnd]));
    if (!QFile::exists(path)) {
        QFile file(path);
        require(file.open(QIODevice::WriteOnly), "sample file");
        file.write(cp932Text(57000, lineEnds[lineEnd]));
    }
    return path;
}

QString sampleFile(int lineEnd)
{
    return writeSampleFile(scratch().path(), lineEnd);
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

const QString &documentText(qsizetype bytes)
{
    static std::map<qsizetype, QString> texts;
    QString &text = texts[bytes];
    if (text.isEmpty() && bytes > 0)
        text = bareDecode(cp932Text(bytes));
    return text;
}

// Runs the event loop until the updates it has been asked for are painted.
void paintPending()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The document window, shown offscreen, with its settings in the scratch folder.
struct Tessera
{
    MainWindow window{Ini(scratch().path()), FilePath()};
    TextBox &box = *window.textBox();

    Tessera()
    {
        window.show();
        paintPending();
    }
    void run(const char *item)
    {
        QAction *action = window.findChild<QAction *>(QString::fromLatin1(item));
        require(action && action->isEnabled(), item);
        action->trigger();
    }
};

// A QPlainTextEdit whose clipboard data is plain text, as tessera's.
class PlainTextEdit : public QPlainTextEdit
{
protected:
    QMimeData *createMimeDataFromSelection() const override
    {
        auto *data = new QMimeData;
        data->setText(textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n'));
        return data;
    }
};

// The floor: a bare edit box with tessera's settings and size, and a label that shows
// its length, in a window of tessera's size.
struct Bare
{
    QWidget window;
    PlainTextEdit edit;
    QLabel count{&window};

    Bare()
    {
        setUpBareBox(window, edit, count);
        window.show();
        paintPending();
    }
};

using Action = std::function<void()>;

struct Figure
{
    std::string name;
    std::function<Action()> prepare; // sets up, and returns the measured action
};

std::vector<Figure> &figures()
{
    static std::vector<Figure> all;
    return all;
}

// Registers the two sides of a figure. `prepare` builds the fixture and returns the
// action; the fixture lives as long as the action.
template <typename Fixture, typename Setup, typename Act>
void addSide(const std::string &name, Setup setup, Act act)
{
    figures().push_back({name, [setup, act] {
                             auto fixture = std::make_shared<Fixture>();
                             setup(*fixture);
                             return Action([fixture, act] {
                                 act(*fixture);
                                 paintPending();
                             });
                         }});
}

void addReads()
{
    for (int lineEnd = 0; lineEnd < 3; ++lineEnd) {
        const std::string name = std::string("read/") + lineEndNames[lineEnd];
        addSide<Tessera>(
            name + "/tessera", [](Tessera &) {},
            [lineEnd](Tessera &t) {
                t.window.ReadDocumentFile(FilePath::fromText(sampleFile(lineEnd)));
            });
        addSide<Bare>(
            name + "/floor", [](Bare &) {},
            [lineEnd](Bare &b) {
                QFile file(sampleFile(lineEnd));
                file.open(QIODevice::ReadOnly);
                b.edit.setPlainText(bareDecode(file.read(57000)));
            });
    }
}

void addSave()
{
    const QString target = scratch().filePath(u"saved.txt"_s);
    addSide<Tessera>(
        "save/tessera",
        [](Tessera &t) { t.window.ReadDocumentFile(FilePath::fromText(sampleFile(0))); },
        [target](Tessera &t) { t.window.SaveProc(FilePath::fromText(target)); });
    addSide<Bare>(
        "save/floor",
        [](Bare &b) {
            QFile source(sampleFile(0));
            source.open(QIODevice::ReadOnly);
            b.edit.setPlainText(bareDecode(source.readAll()));
        },
        [target](Bare &b) {
            // QSaveFile does not sync; the same durable save syncs the file and its folder.
            QSaveFile file(target);
            file.open(QIODevice::WriteOnly);
            file.write(bareEncode(b.edit.toPlainText().replace(u'\n', u"\r\n"_s) + u"\r\n"_s));
            file.flush();
            fsync(file.handle());
            file.commit();
            const int folder = open(QFile::encodeName(scratch().path()).constData(), O_RDONLY);
            fsync(folder);
            close(folder);
        });
}

// The sessions an action is measured in: the text just set, or after Select all, Cut
// and two or three Undos from the menu. tessera's Undo is one level deep, so the second
// one cuts again and the third brings the text back; the floor does Undo, Redo, Undo.
enum class History { None, UndoTwice, UndoThrice };

const char *historyName(History history)
{
    switch (history) {
    case History::None:
        return "fresh";
    case History::UndoTwice:
        return "history";
    case History::UndoThrice:
        return "history3";
    }
    return "";
}

// A document of `bytes` bytes with the caret on an empty line after it, in `history`.
void prepareTessera(Tessera &t, qsizetype bytes, History history)
{
    t.box.setDocumentText(documentText(bytes) + u"\r\n"_s);
    t.box.setSelection(t.box.characterCount(), 0);
    paintPending();
    if (history == History::None)
        return;
    const int count = t.box.characterCount();
    t.run("mnuEditAll");
    t.run("mnuEditCut");
    t.run("mnuEditUndo");
    t.run("mnuEditUndo");
    require(t.box.characterCount() == 0, "second undo");
    if (history == History::UndoThrice) {
        t.run("mnuEditUndo");
        require(t.box.characterCount() == count, "third undo");
        t.box.setSelection(count, 0);
    }
    paintPending();
}

void prepareBare(Bare &b, qsizetype bytes, History history)
{
    b.edit.setPlainText(documentText(bytes) + u"\n"_s);
    b.edit.moveCursor(QTextCursor::End);
    paintPending();
    if (history == History::None)
        return;
    b.edit.selectAll();
    b.edit.cut();
    b.edit.undo();
    b.edit.redo();
    require(b.edit.document()->isEmpty(), "floor history");
    if (history == History::UndoThrice) {
        b.edit.undo();
        require(!b.edit.document()->isEmpty(), "floor third undo");
        b.edit.moveCursor(QTextCursor::End);
    }
    paintPending();
}

const QString pastedLine = u"吾輩は猫である。名前はまだ無い。\r\n"_s;

void setClipboardLine()
{
    QApplication::clipboard()->setText(pastedLine);
}

void addEdits()
{
    const qsizetype sizes[] = {0, 57000, 1'000'000, 5'000'000, 20'000'000};
    using TesseraAct = std::function<void(Tessera &)>;
    using BareAct = std::function<void(Bare &)>;
    const std::vector<std::tuple<const char *, TesseraAct, BareAct>> actions = {
        {"type", [](Tessera &t) { QTest::keyClick(&t.box, Qt::Key_A); },
         [](Bare &b) { QTest::keyClick(&b.edit, Qt::Key_A); }},
        {"enter", [](Tessera &t) { QTest::keyClick(&t.box, Qt::Key_Return); },
         [](Bare &b) { QTest::keyClick(&b.edit, Qt::Key_Return); }},
        {"paste", [](Tessera &t) { t.run("mnuEditPaste"); }, [](Bare &b) { b.edit.paste(); }},
        {"letter", [](Tessera &t) { t.box.replaceSelection(ComposeLetter(Letter::Normal)); },
         [](Bare &b) {
             b.edit.insertPlainText(ComposeLetter(Letter::Normal));
             b.edit.ensureCursorVisible();
         }},
    };
    for (const auto &[action, tesseraAct, bareAct] : actions) {
        for (const qsizetype bytes : sizes) {
            for (const History history : {History::None, History::UndoTwice, History::UndoThrice}) {
                if (bytes == 0 && (history != History::None || std::string(action) != "type"))
                    continue;
                const std::string name =
                    std::string(action) + "/" + std::to_string(bytes) + "/" + historyName(history);
                addSide<Tessera>(
                    name + "/tessera",
                    [bytes, history](Tessera &t) {
                        prepareTessera(t, bytes, history);
                        setClipboardLine();
                    },
                    tesseraAct);
                addSide<Bare>(
                    name + "/floor",
                    [bytes, history](Bare &b) {
                        prepareBare(b, bytes, history);
                        setClipboardLine();
                    },
                    bareAct);
            }
        }
    }
}

// The steps of the history sequence themselves: Select all and Cut, and the Undo that
// brings the text back, in documents with CR LF and with LF lines.
void addHistorySteps()
{
    for (const qsizetype bytes : {57000, 1'000'000, 5'000'000, 20'000'000}) {
        for (const int lineEnd : {0, 1}) {
            const std::string suffix = std::string("/")
                                           .append(std::to_string(bytes))
                                           .append("/")
                                           .append(lineEndNames[lineEnd]);
            const auto text = [bytes, lineEnd] {
                QString lines = documentText(bytes) + u"\r\n"_s;
                return lines.replace(u"\r\n"_s, QString::fromLatin1(lineEnds[lineEnd]));
            };
            const auto setUp = [text](Tessera &t) {
                t.box.setDocumentText(text());
                paintPending();
            };
            const auto setUpBare = [text](Bare &b) {
                b.edit.setPlainText(text());
                paintPending();
            };
            addSide<Tessera>("cut" + suffix + "/tessera", setUp, [](Tessera &t) {
                t.run("mnuEditAll");
                t.run("mnuEditCut");
            });
            addSide<Bare>("cut" + suffix + "/floor", setUpBare, [](Bare &b) {
                b.edit.selectAll();
                b.edit.cut();
            });
            addSide<Tessera>(
                "undo" + suffix + "/tessera",
                [setUp](Tessera &t) {
                    setUp(t);
                    t.run("mnuEditAll");
                    t.run("mnuEditCut");
                    paintPending();
                },
                [](Tessera &t) { t.run("mnuEditUndo"); });
            addSide<Bare>(
                "undo" + suffix + "/floor",
                [setUpBare](Bare &b) {
                    setUpBare(b);
                    b.edit.selectAll();
                    b.edit.cut();
                    paintPending();
                },
                [](Bare &b) { b.edit.undo(); });
        }
    }
}

void addSelectAllCutPaste()
{
    addSide<Tessera>(
        "cutpaste/tessera",
        [](Tessera &t) {
            t.box.setDocumentText(documentText(57000));
            paintPending();
        },
        [](Tessera &t) {
            t.run("mnuEditAll");
            t.run("mnuEditCut");
            t.run("mnuEditPaste");
        });
    addSide<Bare>(
        "cutpaste/floor",
        [](Bare &b) {
            b.edit.setPlainText(documentText(57000));
            paintPending();
        },
        [](Bare &b) {
            b.edit.selectAll();
            b.edit.cut();
            b.edit.paste();
        });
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
        return ComposeBarGraph({100, {100, 80, 60, 40, 20}}).text;
    case 3:
        return ComposeRandomSentence({1, 2, 3, 4, 5, 6});
    case 4:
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

const char *const aidNames[] = {"line10", "linebound", "bargraph", "random", "sea", "readme"};

void addAids()
{
    for (int aid = 0; aid < 6; ++aid) {
        const std::string name = std::string("aid/") + aidNames[aid];
        // Composed once in the set-up of both sides, so that tables built at first use
        // are not counted; tessera then composes again in its action, the floor inserts
        // the finished text.
        addSide<Tessera>(
            name + "/tessera", [aid](Tessera &) { composeAid(aid); },
            [aid](Tessera &t) { t.box.replaceSelection(composeAid(aid)); });
        auto text = std::make_shared<QString>();
        addSide<Bare>(
            name + "/floor", [aid, text](Bare &) { *text = composeAid(aid); },
            [text](Bare &b) {
                b.edit.insertPlainText(*text);
                b.edit.ensureCursorVisible();
            });
    }
}

// The vertical view beside the horizontal one: the same document window, once with its
// edit box and once with 縦書き on, which the set-up shows before anything is measured.
struct Horizontal : Tessera
{
    QWidget *view() { return &box; }
    QWidget *viewport() { return box.viewport(); }
};

struct Vertical : Tessera
{
    Vertical()
    {
        run("mnuVvertical");
        paintPending();
    }
    QWidget *view() { return window.verticalView(); }
    QWidget *viewport() { return window.verticalView()->viewport(); }
};

template <typename Setup, typename Act>
void addBothViews(const std::string &name, Setup setup, Act act)
{
    addSide<Horizontal>(
        name + "/horizontal", [setup](Horizontal &t) { setup(t, t.view()); },
        [act](Horizontal &t) { act(t, t.view(), t.viewport()); });
    addSide<Vertical>(
        name + "/vertical", [setup](Vertical &t) { setup(t, t.view()); },
        [act](Vertical &t) { act(t, t.view(), t.viewport()); });
}

void addVerticalView()
{
    for (const qsizetype bytes : {0, 57000, 1'000'000}) {
        addBothViews(
            "vertical/type/" + std::to_string(bytes),
            [bytes](Tessera &t, QWidget *) { prepareTessera(t, bytes, History::None); },
            [](Tessera &, QWidget *view, QWidget *) { QTest::keyClick(view, Qt::Key_A); });
    }
    addBothViews(
        "vertical/open/57000", [](Tessera &, QWidget *) { sampleFile(0); },
        [](Tessera &t, QWidget *, QWidget *) {
            // Bound to the file as Open binds it, so that activation finds it unchanged.
            const FilePath file = FilePath::fromText(sampleFile(0));
            t.window.setDocumentPath(file);
            t.window.ReadDocumentFile(file);
        });
    const auto atTop = [](Tessera &t, QWidget *) {
        prepareTessera(t, 57000, History::None);
        t.box.setSelection(0, 0);
        paintPending();
    };
    addBothViews("vertical/repaint/57000", atTop,
                 [](Tessera &, QWidget *, QWidget *viewport) { viewport->repaint(); });
    addBothViews("vertical/scroll/57000", atTop, [](Tessera &t, QWidget *view, QWidget *) {
        for (int page = 0; page < 100000 && !t.box.textCursor().atEnd(); ++page) {
            QTest::keyClick(view, Qt::Key_PageDown);
            paintPending();
        }
        require(t.box.textCursor().atEnd(), "scrolled to the end");
    });
}

void registerFigures()
{
    addReads();
    addSave();
    addEdits();
    addHistorySteps();
    addSelectAllCutPaste();
    addAids();
    addVerticalView();
}

int runInstructions(const QString &filter)
{
    const QRegularExpression pattern(filter);
    for (const Figure &figure : figures()) {
        if (!pattern.match(QString::fromStdString(figure.name)).hasMatch())
            continue;
        // A first round fills what the process keeps for later (glyphs, font engines,
        // tables built at first use), so that no figure pays for the one before it.
        figure.prepare()();
        Action act = figure.prepare();
        CALLGRIND_START_INSTRUMENTATION;
        CALLGRIND_TOGGLE_COLLECT;
        act();
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT(figure.name.c_str());
        CALLGRIND_STOP_INSTRUMENTATION;
    }
    return 0;
}

size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Heap held by a document window of `bytes` bytes: after the history sequence, after the
// character typed next, after the sequence with a third Undo, and with the same text set
// afresh.
int runMemory()
{
    const auto heldBy = [](const std::function<void(Tessera &)> &steps) {
        QApplication::clipboard()->clear();
        malloc_trim(0);
        const size_t before = heapInUse();
        Tessera t;
        steps(t);
        QApplication::clipboard()->clear(); // the cut text is the clipboard's, not the box's
        QThreadPool::globalInstance()->waitForDone(); // texts let go of on a worker
        return heapInUse() - before;
    };
    struct Held
    {
        size_t history, typed, restored, afresh;
    };
    const auto measure = [&heldBy](qsizetype bytes) {
        Held held{};
        held.history =
            heldBy([bytes](Tessera &t) { prepareTessera(t, bytes, History::UndoTwice); });
        held.restored =
            heldBy([bytes](Tessera &t) { prepareTessera(t, bytes, History::UndoThrice); });
        held.typed = heldBy([bytes](Tessera &t) {
            prepareTessera(t, bytes, History::UndoTwice);
            QTest::keyClick(&t.box, Qt::Key_A);
            paintPending();
        });
        held.afresh = heldBy([bytes](Tessera &t) { prepareTessera(t, bytes, History::None); });
        return held;
    };
    // A first round fills what the process keeps for later (font engines, glyphs, tables
    // built at first use), which would otherwise count as the first figure's history.
    measure(57000);
    std::printf("{");
    const char *separator = "";
    for (const qsizetype bytes : {57000, 1'000'000, 5'000'000, 20'000'000}) {
        const Held held = measure(bytes);
        std::printf("%s\"%lld\": {\"history\": %zu, \"typed\": %zu, \"restored\": %zu, "
                    "\"afresh\": %zu}",
                    separator, static_cast<long long>(bytes), held.history, held.typed,
                    held.restored, held.afresh);
        separator = ", ";
    }
    std::printf("}\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    registerFigures();
    if (argc > 1 && std::string(argv[1]) == "--instructions")
        return runInstructions(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
    if (argc > 1 && std::string(argv[1]) == "--memory")
        return runMemory();
    if (argc > 2 && std::string(argv[1]) == "--samples") {
        for (int lineEnd = 0; lineEnd < 3; ++lineEnd)
            writeSampleFile(QString::fromLocal8Bit(argv[2]), lineEnd);
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "--list") {
        for (const Figure &figure : figures())
            std::printf("%s\n", figure.name.c_str());
        return 0;
    }

    for (const Figure &figure : figures()) {
        benchmark::RegisterBenchmark(figure.name.c_str(),
                                     [prepare = figure.prepare](benchmark::State &state) {
                                         Action act = prepare();
                                         for (auto _ : state)
                                             act();
                                     })
            ->Iterations(1)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
