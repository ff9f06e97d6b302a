// What the recovery journal costs a typed key and a start-up, and whether any action
// waits for the disk.
//   recovery_bench --instructions   under callgrind --instr-atstart=no: one dump of the
//                                   instructions of each figure (100 typed keys, or one
//                                   start-up)
//   recovery_bench --times          JSON: median ns per typed key of each figure
//   recovery_bench --restore-times  JSON: median ns of each start-up figure
//   recovery_bench --slow-disk      JSON: the longest action of a session, in ms, with
//                                   syncs that take 1.5 s and with the system's own
//   recovery_bench --stall-instructions firstkey [LARGEST] | whole | rounds
//                                   under callgrind: the first key after a save, a read
//                                   and New (documents up to LARGEST bytes), the whole
//                                   text read, saved and journaled, and each round of a
//                                   session of pastes
//   recovery_bench --stall-times    JSON: the same by the clock, the bare box beside
// Figures are "type/<bytes>[-lf|-mixed]/<without|with>": a key typed on a line of its own
// at the end of a document of that many bytes of Japanese text (CP932) with CR LF lines
// (LF lines; LF lines after a first CR LF one, as Enter leaves an LF file), in the
// document window without and with its journal; "restore/<edits>": a start-up that
// restores a journal of 4 M characters of Japanese text and that many one-character
// edits, as the program writes them, up to the painted window; "refuse/sparse-2GiB": a
// start-up that finds a journal of 2 GiB (a sound start, then a hole) and tells of it.

#include "app/leftoverjournals.h"
#include "app/mainwindow.h"
#include "app/recovery.h"
#include "app/textbox.h"
#include "app/textedit.h"
#include "bench/barebox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int keys = 100;

enum class Lines { CrLf, Lf, Mixed };

struct Document
{
    int bytes;
    Lines lines;
};
const Document documents[] = {
    {0, Lines::CrLf},       {57000, Lines::CrLf},  {5'000'000, Lines::CrLf}, {57000, Lines::Lf},
    {5'000'000, Lines::Lf}, {57000, Lines::Mixed}, {5'000'000, Lines::Mixed}};

QTemporaryDir &scratch()
{
    static QTemporaryDir folder;
    return folder;
}

// Japanese text of about `bytes` bytes in CP932, in lines of 34 bytes.
QString japaneseText(int bytes, Lines lines = Lines::CrLf)
{
    const QString words = u"吾輩は猫である。名前はまだ無い。"_s;
    const QString line = words + (lines == Lines::CrLf ? u"\r\n"_s : u"\n"_s);
    QString text;
    text.reserve(bytes);
    for (int at = 0; at + 34 <= bytes; at += 34)
        text += line;
    if (lines == Lines::Mixed && !text.isEmpty())
        text.insert(words.size(), u'\r');
    return text;
}

void paintPending()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The document window with a document of `bytes`, its caret on an empty last line.
struct Window
{
    MainWindow window{Ini(scratch().path()), FilePath()};
    TextBox &box = *window.textBox();

    Window(Document document, bool journal, JournalIo io = JournalIo::system())
    {
        if (journal)
            window.keepRecoveryJournal(scratch().filePath(u"recovery"_s), std::move(io));
        box.setDocumentText(japaneseText(document.bytes, document.lines));
        window.show();
        box.setFocus();
        box.setSelection(box.characterCount(), 0);
        typeKey(); // the first change starts the journal
        paintPending();
    }
    ~Window() { window.textBox()->setModified(false); }

    void typeKey()
    {
        QTest::keyClick(&box, Qt::Key_X);
        paintPending();
    }
    // Takes the key back, so that the line does not grow.
    void untype() { QTest::keyClick(&box, Qt::Key_Backspace); }
    void run(const char *item)
    {
        window.findChild<QAction *>(QString::fromLatin1(item))->trigger();
    }
};

QString figure(Document document, bool journal)
{
    const QString lines = document.lines == Lines::Lf      ? u"-lf"_s
                          : document.lines == Lines::Mixed ? u"-mixed"_s
                                                           : QString();
    return u"type/%1%2/%3"_s.arg(document.bytes).arg(lines, journal ? u"with"_s : u"without"_s);
}

// A start-up's journal, written once by the program's own writer.
enum class Leftover { NoEdits, Edits, Sparse };
const Leftover leftovers[] = {Leftover::NoEdits, Leftover::Edits, Leftover::Sparse};
constexpr int restoredUnits = 4'000'000;
constexpr int restoredEdits = 120'000;

QString figure(Leftover leftover)
{
    switch (leftover) {
    case Leftover::NoEdits:
        return u"restore/0"_s;
    case Leftover::Edits:
        return u"restore/%1"_s.arg(restoredEdits);
    default:
        return u"refuse/sparse-2GiB"_s;
    }
}

QString writtenJournal(Leftover leftover)
{
    const QString folder =
        scratch().filePath(u"leftover-"_s + figure(leftover).replace(u'/', u'-'));
    if (QDir(folder).exists())
        return QDir(folder).entryInfoList({u"*.journal"_s}).value(0).filePath();
    JournalSyncer::instance().setDelay(std::chrono::milliseconds(0));
    {
        RecoveryJournal journal(folder);
        JournalState state;
        state.title = FilePath::fromText(scratch().filePath(u"restored.txt"_s));
        state.text = japaneseText(restoredUnits * 2).left(restoredUnits);
        if (leftover == Leftover::Sparse)
            state.text.truncate(1000);
        journal.start(state);
        // Keys typed here and there, as a user moves about the text.
        const int edits = leftover == Leftover::Edits ? restoredEdits : 0;
        for (int edit = 0; edit < edits; ++edit)
            journal.recordEdit(qint64(edit) * 7919 % (state.text.size() + edit + 1), 0, u"x"_s);
        journal.close();
    }
    JournalSyncer::instance().waitUntilIdle();
    JournalSyncer::instance().setDelay(std::chrono::hours(1)); // out of the figures
    const QString path = QDir(folder).entryInfoList({u"*.journal"_s}).value(0).filePath();
    if (leftover == Leftover::Sparse)
        ::truncate(QFile::encodeName(path).constData(), qint64(1) << 31);
    return path;
}

// A start-up that finds `leftover`: the window, its journal, the question answered Yes.
struct StartUp
{
    QString folder = scratch().filePath(u"start"_s);
    std::unique_ptr<MainWindow> window;

    explicit StartUp(Leftover leftover)
    {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder + u"/found"_s);
        ::chmod(QFile::encodeName(folder + u"/found"_s).constData(), 0700);
        const QString journal = writtenJournal(leftover);
        const QString copy = folder + u"/found/"_s + QFileInfo(journal).fileName();
        if (leftover == Leftover::Sparse)
            ::link(QFile::encodeName(journal).constData(), QFile::encodeName(copy).constData());
        else
            QFile::copy(journal, copy);
        ::chmod(QFile::encodeName(copy).constData(), 0600);
    }
    void run()
    {
        DocumentPrompts prompts;
        prompts.ask = [](QWidget *, const Question &) { return QMessageBox::Yes; };
        window = std::make_unique<MainWindow>(Ini(scratch().path()), FilePath(), prompts);
        window->keepRecoveryJournal(folder + u"/own"_s);
        offerLeftoverJournal(*window, folder + u"/found"_s, {}, prompts.ask);
        window->show();
        paintPending();
    }
    ~StartUp()
    {
        if (window)
            window->textBox()->setModified(false);
        window.reset();
        QDir(folder).removeRecursively();
    }
};

int countInstructions()
{
    // The syncing thread stays out of the counts: they are the typed key's own.
    JournalSyncer::instance().setDelay(std::chrono::hours(1));
    for (const Document document : documents) {
        for (const bool journal : {false, true}) {
            Window w(document, journal);
            CALLGRIND_START_INSTRUMENTATION;
            for (int key = 0; key < keys; ++key) {
                CALLGRIND_TOGGLE_COLLECT;
                w.typeKey();
                CALLGRIND_TOGGLE_COLLECT;
                w.untype();
            }
            CALLGRIND_DUMP_STATS_AT(qPrintable(figure(document, journal)));
            CALLGRIND_STOP_INSTRUMENTATION;
        }
    }
    for (const Leftover leftover : leftovers) {
        StartUp startUp(leftover);
        CALLGRIND_START_INSTRUMENTATION;
        CALLGRIND_TOGGLE_COLLECT;
        startUp.run();
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT(qPrintable(figure(leftover)));
        CALLGRIND_STOP_INSTRUMENTATION;
    }
    return 0;
}

int measureRestoreTimes(int repetitions)
{
    JournalSyncer::instance().setDelay(std::chrono::hours(1));
    std::map<Leftover, std::vector<qint64>> samples;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        for (const Leftover leftover : leftovers) { // interleaved
            StartUp startUp(leftover);
            QElapsedTimer clock;
            clock.start();
            startUp.run();
            samples[leftover].push_back(clock.nsecsElapsed());
        }
    }
    QJsonObject medians;
    for (auto &[leftover, times] : samples) {
        std::sort(times.begin(), times.end());
        medians[figure(leftover)] = double(times[times.size() / 2]);
    }
    QTextStream(stdout) << QJsonDocument(medians).toJson(QJsonDocument::Compact);
    return 0;
}

int measureTimes()
{
    QJsonObject medians;
    for (const Document document : documents) {
        std::vector<qint64> samples[2];
        Window windows[2] = {Window(document, false), Window(document, true)};
        for (int repetition = 0; repetition < 9; ++repetition) {
            for (const int side : {repetition % 2, 1 - repetition % 2}) { // interleaved
                qint64 total = 0;
                for (int key = 0; key < keys; ++key) {
                    QElapsedTimer clock;
                    clock.start();
                    windows[side].typeKey();
                    total += clock.nsecsElapsed();
                    windows[side].untype();
                }
                samples[side].push_back(total / keys);
            }
        }
        for (const int side : {0, 1}) {
            std::sort(samples[side].begin(), samples[side].end());
            medians[figure(document, side == 1)] = double(samples[side][samples[side].size() / 2]);
        }
    }
    QTextStream(stdout) << QJsonDocument(medians).toJson(QJsonDocument::Compact);
    return 0;
}

// The longest action of a session of typing, Enter, a large paste, Undo, a save and New.
qint64 longestAction(JournalIo io)
{
    Window w({57000, Lines::CrLf}, true, std::move(io));
    QGuiApplication::clipboard()->setText(japaneseText(1'000'000));
    const FilePath saved = FilePath::fromText(scratch().filePath(u"saved.txt"_s));
    const std::function<void()> actions[] = {
        [&] { w.typeKey(); },
        [&] { QTest::keyClick(&w.box, Qt::Key_Return); },
        [&] { w.run("mnuEditPaste"); },
        [&] { w.run("mnuEditUndo"); },
        [&] { w.window.SaveProc(saved); },
    };
    qint64 longest = 0;
    for (int round = 0; round < 40; ++round) {
        for (const auto &action : actions) {
            QElapsedTimer clock;
            clock.start();
            action();
            paintPending();
            longest = std::max(longest, clock.elapsed());
        }
    }
    return longest;
}

int measureSlowDisk()
{
    JournalIo slow = JournalIo::system();
    slow.sync = [](int fd) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return ::fdatasync(fd);
    };
    QJsonObject result;
    result[u"slow"_s] = double(longestAction(slow));
    result[u"system"_s] = double(longestAction(JournalIo::system()));
    QTextStream(stdout) << QJsonDocument(result).toJson(QJsonDocument::Compact);
    return 0;
}

// The stalls of the edit box and its journal, beside the bare QPlainTextEdit doing the
// same: figures "<kind>/<bytes>/<crlf|lf>/<tessera|floor>".
const int stallSizes[] = {0, 57000, 1'000'000, 5'000'000, 20'000'000};

QString stallName(const char *kind, int bytes, Lines lines, bool tessera)
{
    return u"%1/%2/%3/%4"_s.arg(QLatin1StringView(kind))
        .arg(bytes)
        .arg(lines == Lines::Lf ? u"lf"_s : u"crlf"_s, tessera ? u"tessera"_s : u"floor"_s);
}

// The bare box at tessera's size, with a label that shows its length.
struct BareBox
{
    QWidget window;
    QPlainTextEdit edit;
    QLabel count;

    explicit BareBox(const QString &text)
    {
        setUpBareBox(window, edit, count);
        edit.setPlainText(text);
        window.show();
        edit.setFocus();
        edit.moveCursor(QTextCursor::End);
        paintPending();
    }
};

// The document window with its journal, and the file it saves to and reads.
struct Journaled
{
    std::unique_ptr<MainWindow> window;
    FilePath file;

    Journaled(int bytes, Lines lines)
        : file(FilePath::fromText(
              scratch().filePath(u"stall-%1-%2.txt"_s.arg(bytes).arg(int(lines)))))
    {
        renew();
        box().setDocumentText(japaneseText(bytes, lines));
        if (!QFile::exists(file.text()))
            window->SaveProc(file);
        caretToEnd();
    }
    ~Journaled() { box().setModified(false); }
    TextBox &box() { return *window->textBox(); }
    // A fresh window, as New makes one.
    void renew()
    {
        if (window)
            box().setModified(false);
        // A file read in part is told of without a box that waits for the user.
        DocumentPrompts prompts;
        prompts.ask = [](QWidget *, const Question &) { return QMessageBox::Ok; };
        window = std::make_unique<MainWindow>(Ini(scratch().path()), FilePath(), prompts);
        window->keepRecoveryJournal(scratch().filePath(u"stall-journal"_s));
        window->show();
        box().setFocus();
        paintPending();
    }
    void caretToEnd()
    {
        box().setSelection(box().characterCount(), 0);
        paintPending();
    }
    // The moment a user's first key comes: what the window began meanwhile is done.
    void settle()
    {
        paintPending();
        window->findChild<DocumentRecovery *>()->waitUntilPrepared();
    }
    void key()
    {
        QTest::keyClick(&box(), Qt::Key_X);
        paintPending();
    }
};

const char *const afters[] = {"save", "open", "new"};

// A file is read up to its first 57000 bytes: reading a longer one is reading those.
bool applies(const char *after, int bytes)
{
    return std::string_view(after) != "open" || bytes <= 57000;
}

// Puts `journaled` where its first key comes after `after`.
void prepareFirstKey(Journaled &journaled, const char *after)
{
    const std::string_view which(after);
    if (which == "save") {
        journaled.key();
        journaled.window->SaveProc(journaled.file);
    } else if (which == "open") {
        journaled.window->ReadDocumentFile(journaled.file);
        journaled.caretToEnd();
    } else {
        journaled.renew();
    }
    journaled.settle();
}

// One round of the paste session: a word typed, a 57 KB clip pasted, the paste undone.
template <typename Type, typename Paste, typename Undo>
void pasteRound(Type type, Paste paste, Undo undo, const std::function<void(int, qint64)> &timed)
{
    QElapsedTimer clock;
    const std::function<void()> steps[] = {type, paste, undo};
    for (int step = 0; step < 3; ++step) {
        clock.start();
        steps[step]();
        paintPending();
        timed(step, clock.nsecsElapsed());
    }
}

void setClip()
{
    QGuiApplication::clipboard()->setText(japaneseText(57000));
}

// `part`: firstkey (up to `largest` bytes), whole or rounds.
int countStallInstructions(const QString &part, int largest)
{
    JournalSyncer::instance().setDelay(std::chrono::hours(1));
    const auto measure = [](const QString &name, const std::function<void()> &action) {
        CALLGRIND_START_INSTRUMENTATION;
        CALLGRIND_TOGGLE_COLLECT;
        action();
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT(qPrintable(name));
        CALLGRIND_STOP_INSTRUMENTATION;
    };
    for (const Lines lines : {Lines::CrLf, Lines::Lf}) {
        for (const int bytes : stallSizes) {
            if (part != u"firstkey" || bytes > largest)
                break;
            for (const char *after : afters) {
                if (!applies(after, bytes))
                    continue;
                Journaled journaled(bytes, lines);
                prepareFirstKey(journaled, after);
                measure(stallName((u"firstkey-"_s + QLatin1StringView(after)).toLatin1(), bytes,
                                  lines, true),
                        [&] { journaled.key(); });
            }
            BareBox bare(japaneseText(bytes, lines));
            measure(stallName("firstkey", bytes, lines, false), [&] {
                QTest::keyClick(&bare.edit, Qt::Key_X);
                paintPending();
            });
        }
    }
    // Whole-text work at two sizes, for its cost per character.
    for (const int bytes : {57000, 20'000'000}) {
        if (part != u"whole")
            break;
        Journaled journaled(bytes, Lines::CrLf);
        journaled.key();
        QString text;
        measure(u"whole/text/%1"_s.arg(bytes), [&] { text = journaled.box().text(); });
        measure(u"whole/save/%1"_s.arg(bytes), [&] { journaled.window->SaveProc(journaled.file); });
        JournalState state;
        state.text = text;
        RecoveryJournal journal(scratch().filePath(u"whole-journal"_s));
        measure(u"whole/snapshot/%1"_s.arg(bytes), [&] { journal.start(state); });
        journal.remove();
    }
    // The paste session, round by round, where the history once rebuilt the document.
    setClip();
    for (const Lines lines : {Lines::CrLf, Lines::Lf}) {
        if (part != u"rounds")
            break;
        constexpr int rounds = 60;
        Journaled journaled(1'000'000, lines);
        for (int round = 0; round < rounds; ++round) {
            measure(u"%1/round%2"_s.arg(stallName("rounds", 1'000'000, lines, true)).arg(round),
                    [&] {
                        QTest::keyClicks(&journaled.box(), u"word "_s);
                        journaled.window->findChild<QAction *>(u"mnuEditPaste"_s)->trigger();
                        journaled.window->findChild<QAction *>(u"mnuEditUndo"_s)->trigger();
                        paintPending();
                    });
        }
        BareBox bare(japaneseText(1'000'000, lines));
        for (int round = 0; round < rounds; ++round) {
            measure(u"%1/round%2"_s.arg(stallName("rounds", 1'000'000, lines, false)).arg(round),
                    [&] {
                        QTest::keyClicks(&bare.edit, u"word "_s);
                        bare.edit.paste();
                        bare.edit.undo();
                        paintPending();
                    });
        }
    }
    return 0;
}

int measureStallTimes(int roundsWanted)
{
    JournalSyncer::instance().setDelay(std::chrono::milliseconds(200));
    QJsonObject result;
    constexpr int repetitions = 5;
    for (const Lines lines : {Lines::CrLf, Lines::Lf}) {
        for (const int bytes : stallSizes) {
            // The slowest of the first keys, each side in turn.
            std::map<QString, qint64> slowest;
            for (int repetition = 0; repetition < repetitions; ++repetition) {
                for (const char *after : afters) {
                    if (!applies(after, bytes))
                        continue;
                    Journaled journaled(bytes, lines);
                    prepareFirstKey(journaled, after);
                    QElapsedTimer clock;
                    clock.start();
                    journaled.key();
                    const QString name = stallName(
                        (u"firstkey-"_s + QLatin1StringView(after)).toLatin1(), bytes, lines, true);
                    slowest[name] = std::max(slowest[name], clock.nsecsElapsed());
                }
                BareBox bare(japaneseText(bytes, lines));
                QElapsedTimer clock;
                clock.start();
                QTest::keyClick(&bare.edit, Qt::Key_X);
                paintPending();
                const QString name = stallName("firstkey", bytes, lines, false);
                slowest[name] = std::max(slowest[name], clock.nsecsElapsed());
            }
            // The paste session, the two sides round by round in turn.
            setClip();
            Journaled journaled(bytes, lines);
            BareBox bare(japaneseText(bytes, lines));
            QAction *paste = journaled.window->findChild<QAction *>(u"mnuEditPaste"_s);
            QAction *undo = journaled.window->findChild<QAction *>(u"mnuEditUndo"_s);
            qint64 ours[3] = {}, floors[3] = {};
            for (int round = 0; round < roundsWanted; ++round) {
                pasteRound([&] { QTest::keyClicks(&journaled.box(), u"word "_s); },
                           [&] { paste->trigger(); }, [&] { undo->trigger(); },
                           [&](int step, qint64 ns) { ours[step] = std::max(ours[step], ns); });
                pasteRound([&] { QTest::keyClicks(&bare.edit, u"word "_s); },
                           [&] { bare.edit.paste(); }, [&] { bare.edit.undo(); },
                           [&](int step, qint64 ns) { floors[step] = std::max(floors[step], ns); });
            }
            const char *const steps[] = {"type", "paste", "undo"};
            for (int step = 0; step < 3; ++step) {
                slowest[stallName(steps[step], bytes, lines, true)] = ours[step];
                slowest[stallName(steps[step], bytes, lines, false)] = floors[step];
            }
            for (const auto &[name, ns] : slowest)
                result[name] = double(ns);
        }
    }
    QTextStream(stdout) << QJsonDocument(result).toJson(QJsonDocument::Compact);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == u"--instructions")
        return countInstructions();
    if (mode == u"--times")
        return measureTimes();
    if (mode == u"--restore-times")
        return measureRestoreTimes(argc > 2 ? std::atoi(argv[2]) : 9);
    if (mode == u"--slow-disk")
        return measureSlowDisk();
    if (mode == u"--stall-instructions" && argc > 2)
        return countStallInstructions(QString::fromLatin1(argv[2]),
                                      argc > 3 ? std::atoi(argv[3]) : 20'000'000);
    if (mode == u"--stall-times")
        return measureStallTimes(argc > 2 ? std::atoi(argv[2]) : 1000);
    qWarning("usage: recovery_bench --instructions | --times | --restore-times [RUNS] | "
             "--slow-disk");
    return 2;
}
