// What finding costs beside the plain work it stands for, on a document of 10 M characters
// (20 MB) of Japanese text in which a word stands 10 000 times, in its three forms
// (データ, ﾃﾞｰﾀ, でーた).
//   find_bench --instructions   under callgrind --instr-atstart=no: one dump per figure
//   find_bench --times          JSON: the median ns of each figure, runs interleaved
// Figures:
//   count/indexOf      QString::indexOf over the text, counting データ, no folding
//   count/folded       TextSearch counting the word with every folding on (all three forms)
//   count/window       the find window's own count of it, all its slices
//   replace/bare       a bare edit box (barebox.h) given the replaced text (setPlainText)
//   replace/all        Replace All in the document window's find window, one edit
//   key/bare           a key typed in a bare edit box (barebox.h) holding the text, and the
//                      events it leaves
//   key/search         a key typed in the find window's search text over the document,
//                      with the marks of the lines shown and the count's first slice

#include "app/findwindow.h"
#include "app/mainwindow.h"
#include "app/textbox.h"
#include "bench/barebox.h"
#include "common/textsearch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <valgrind/callgrind.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int matches = 10000;
const QString word = u"データ"_s;

QString documentText()
{
    static const QString text = [] {
        const QString line =
            u"吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。\r\n"_s;
        const QString forms[] = {u"データ"_s, u"ﾃﾞｰﾀ"_s, u"でーた"_s};
        QString result;
        result.reserve(10'100'000);
        for (int i = 0; i < matches; ++i) {
            for (int l = 0; l < 28; ++l)
                result += line;
            result += u"その"_s + forms[i % 3] + u"を見る。\r\n"_s;
        }
        return result;
    }();
    return text;
}

void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Before a key is counted: whatever the figures before left for later is done.
void settleAll()
{
    for (int pass = 0; pass < 5; ++pass)
        settle();
}

// Each figure: what to do before each run (not measured), and the run.
struct Figure
{
    QString name;
    std::function<void()> prepare;
    std::function<void()> run;
};

volatile qsizetype sink;

// A key that types `text`, as an input method's committed key does.
void typeKey(QWidget *widget, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

struct Bench
{
    QTemporaryDir folder;
    QString text = documentText();
    QString replaced;
    // The floors: bare edit boxes as the other benchmarks set them up.
    QWidget bareWindow;
    QPlainTextEdit bare;
    QLabel bareCount;
    QWidget bareTypedWindow;
    QPlainTextEdit bareTyped;
    QLabel bareTypedCount;
    std::unique_ptr<MainWindow> window;
    FindWindow *find = nullptr;
    QPlainTextEdit *searchField = nullptr;
    bool typed = false;

    Bench()
    {
        replaced = text;
        for (const QString &form : {u"データ"_s, u"ﾃﾞｰﾀ"_s, u"でーた"_s})
            replaced.replace(form, u"DATA"_s);
        // Not shown: a shown box lays out and paints what it was given at the next events,
        // which would fall into the figures that follow.
        setUpBareBox(bareWindow, bare, bareCount);
        bare.setPlainText(text);
        setUpBareBox(bareTypedWindow, bareTyped, bareTypedCount);
        bareTyped.setPlainText(text);
        bareTypedWindow.show();
        bareTyped.moveCursor(QTextCursor::End);
        DocumentPrompts prompts;
        prompts.ask = [](QWidget *, const Question &) { return QMessageBox::Ok; };
        window = std::make_unique<MainWindow>(Ini(folder.path()), FilePath(), prompts);
        window->textBox()->setDocumentText(text);
        window->show();
        find = window->findWindow();
        find->open(FindWindow::Form::Replace);
        searchField = find->findChild<QPlainTextEdit *>(u"txtFind"_s);
        searchField->setPlainText(u"デー"_s);
        find->findChild<QPlainTextEdit *>(u"txtReplace"_s)->setPlainText(u"DATA"_s);
        find->finishCount();
        settle();
    }
    ~Bench() { window->textBox()->setModified(false); }

    std::vector<Figure> figures()
    {
        return {
            {u"count/indexOf"_s, [] {},
             [this] {
                 qsizetype found = 0;
                 for (qsizetype at = text.indexOf(word); at >= 0;
                      at = text.indexOf(word, at + word.size()))
                     ++found;
                 sink = found;
             }},
            {u"count/folded"_s, [] {},
             [this] {
                 const SearchText searched(text);
                 const TextSearch search(word, SearchOptions{});
                 qsizetype found = 0;
                 for (TextSpan match = search.findAfter(searched, {}); match.found();
                      match = search.findAfter(searched, match))
                     ++found;
                 sink = found;
             }},
            {u"count/window"_s, [this] { searchField->setPlainText(word); },
             [this] { find->finishCount(); }},
            {u"replace/bare"_s, [this] { bare.setPlainText(text); },
             [this] { bare.setPlainText(replaced); }},
            {u"replace/all"_s,
             [this] {
                 searchField->setPlainText(word);
                 if (window->textBox()->text().size() != text.size())
                     window->textBox()->undoLastEdit();
                 find->finishCount();
                 settle();
             },
             [this] { find->findChild<QPushButton *>(u"cmdReplaceAll"_s)->click(); }},
            {u"key/bare"_s,
             [this] {
                 bareTyped.setFocus();
                 if (typed)
                     QTest::keyClick(&bareTyped, Qt::Key_Backspace);
                 typed = false;
                 settleAll();
             },
             [this] {
                 typeKey(&bareTyped, u"タ"_s);
                 typed = true;
                 settle();
             }},
            {u"key/search"_s,
             [this] {
                 if (window->textBox()->text().size() != text.size())
                     window->textBox()->undoLastEdit();
                 searchField->setPlainText(u"デー"_s);
                 searchField->moveCursor(QTextCursor::End);
                 find->finishCount();
                 settleAll();
             },
             [this] {
                 typeKey(searchField, u"タ"_s);
                 settle();
             }},
        };
    }
};

int countInstructions()
{
    Bench bench;
    for (const Figure &figure : bench.figures()) {
        // A key once before, so that its count leaves out what the first one lays out.
        if (figure.name.startsWith(u"key/"_s)) {
            figure.prepare();
            figure.run();
        }
        figure.prepare();
        CALLGRIND_START_INSTRUMENTATION;
        CALLGRIND_TOGGLE_COLLECT;
        figure.run();
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT(qPrintable(figure.name));
        CALLGRIND_STOP_INSTRUMENTATION;
    }
    return 0;
}

int measureTimes(int repetitions)
{
    Bench bench;
    const std::vector<Figure> figures = bench.figures();
    std::map<QString, std::vector<qint64>> samples;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        for (const Figure &figure : figures) { // interleaved
            figure.prepare();
            QElapsedTimer clock;
            clock.start();
            figure.run();
            samples[figure.name].push_back(clock.nsecsElapsed());
        }
    }
    QJsonObject medians;
    for (auto &[name, times] : samples) {
        std::sort(times.begin(), times.end());
        medians[name] = double(times[times.size() / 2]);
    }
    QTextStream(stdout) << QJsonDocument(medians).toJson(QJsonDocument::Compact);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.contains(u"--instructions"_s))
        return countInstructions();
    if (arguments.contains(u"--times"_s))
        return measureTimes(9);
    qWarning("usage: find_bench --instructions | --times");
    return 2;
}
