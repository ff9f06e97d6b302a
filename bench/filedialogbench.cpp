// The file dialog on large folders, beside a bare QFileDialog (Qt's own widgets, no
// native dialog) on the same folder with the same file types: how long until the
// window's first frame, until its list holds every file, sorted, and the longest the
// event loop waits while the list fills.
//   filedialog_bench --prepare FOLDER        makes FOLDER/<count> for each folder size
//                                            (and FOLDER/10), each with <count> .txt files
//   filedialog_bench --list                  the names of the figures
//   filedialog_bench --instructions FOLDER FIGURE
//                                            under callgrind --instr-atstart=no
//                                            --separate-threads=yes: after a run on
//                                            FOLDER/10 to warm up, dumps the user-interface
//                                            thread's "FIGURE/appear" at the first frame
//                                            and "FIGURE/complete" at the full list, and
//                                            stops there; the other threads' counts are in
//                                            the files of the process's end
//   filedialog_bench --time FOLDER FIGURE    after a run on FOLDER/10 to warm up, one line
//                                            of JSON: "appear", "complete" and "pause" of
//                                            one run, in ns (a process a run, so that no
//                                            dialog's leftover work weighs on the next)
//   filedialog_bench --memory FOLDER FIGURE  JSON: the growth of the peak resident set, in
//                                            bytes, over one run after the warm-up
// Figures are "<dialog>/<count>": "tessera-open", "tessera-save" or "qfiledialog" on the
// folder of <count> files.

#include "app/filedialog.h"

#include <valgrind/callgrind.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int counts[] = {10000, 100000};
constexpr int warmUpCount = 10;
const char *const dialogs[] = {"tessera-open", "tessera-save", "qfiledialog"};
const QStringList types = {u"テキストファイル(*.txt)"_s, u"HTMLファイル(*.htm)"_s,
                           u"すべてのファイル(*.*)"_s};

QByteArray fileName(int number)
{
    return QString::asprintf("%06d 日記.txt", number).toUtf8();
}

int prepare(const QByteArray &top)
{
    ::mkdir(top.constData(), 0755);
    for (const int count : {warmUpCount, counts[0], counts[1]}) {
        const QByteArray folder = top + '/' + QByteArray::number(count);
        if (::mkdir(folder.constData(), 0755) != 0)
            continue; // made by an earlier run
        for (int number = 0; number < count; ++number) {
            const int fd = ::open((folder + '/' + fileName(number)).constData(),
                                  O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || ::write(fd, "text\r\n", 6) != 6) {
                std::perror(folder.constData());
                return 1;
            }
            ::close(fd);
        }
    }
    return 0;
}

// Notes when a window has been exposed: its widgets are painted and flushed while the
// expose event is delivered.
class ExposeWatch : public QObject
{
public:
    bool exposed = false;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow *>(watched)->isExposed())
            exposed = true;
        return false;
    }
};

struct Run
{
    qint64 appear = 0;   // ns from the start to the first frame
    qint64 complete = 0; // ns from the start to the full, sorted list
    qint64 pause = 0;    // the longest ns between two turns of the event loop after the frame
};

// Whether the list shows every file of the folder, the first in its place.
bool listComplete(const QAbstractItemModel &model, const QModelIndex &root, int count)
{
    return model.rowCount(root) == count &&
           model.index(0, 0, root).data().toString().toUtf8() == fileName(0);
}

// One dialog on the folder of `count` files, from its construction to its full list. The
// dialog opens in the current folder, as on a first run; `mark` is called at the first
// frame and at the full list.
Run runDialog(const QByteArray &top, const QString &dialog, int count,
              const std::function<void(const char *)> &mark = {})
{
    const QByteArray folder = top + '/' + QByteArray::number(count);
    QDir::setCurrent(QFile::decodeName(folder));
    ExposeWatch watch;
    qApp->installEventFilter(&watch);
    Run run;
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QDialog> shown;
    QAbstractItemModel *model = nullptr;
    QModelIndex root;
    if (dialog == u"qfiledialog") {
        auto *bare =
            new QFileDialog(nullptr, u"Open"_s, QFile::decodeName(folder), types.join(u";;"_s));
        bare->setOption(QFileDialog::DontUseNativeDialog);
        bare->setAcceptMode(QFileDialog::AcceptOpen);
        shown.reset(bare);
        bare->show();
        auto *view = bare->findChild<QTreeView *>(u"treeView"_s);
        model = view->model();
        // The list view shows what the dialog shows, detail or list.
        root = bare->findChild<QAbstractItemView *>(u"listView"_s)->rootIndex();
    } else {
        const bool save = dialog == u"tessera-save";
        auto *own = new FileDialog(
            nullptr, save ? FileDialog::Purpose::Save : FileDialog::Purpose::Open, types);
        shown.reset(own);
        if (save)
            own->setFileName(u"新しい日記.txt"_s);
        own->show();
        model = own->findChild<QTreeView *>(u"treeView"_s)->model();
    }
    while (!watch.exposed)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    run.appear = clock.nsecsElapsed();
    if (mark)
        mark("appear");
    // A timer wakes the loop, so that a turn without events of its own is seen too.
    QTimer wake;
    wake.start(mark ? 20 : 1);
    qint64 turn = clock.nsecsElapsed();
    while (!listComplete(*model, root, count)) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const qint64 now = clock.nsecsElapsed();
        if (qEnvironmentVariableIsSet("FILEDIALOG_BENCH_DEBUG"))
            std::fprintf(stderr, "%lld rows %d first %s\n", now / 1000000, model->rowCount(root),
                         qPrintable(model->index(0, 0, root).data().toString()));
        run.pause = std::max(run.pause, now - turn);
        turn = now;
    }
    run.complete = clock.nsecsElapsed();
    if (mark)
        mark("complete");
    qApp->removeEventFilter(&watch);
    shown.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return run;
}

struct Figure
{
    QString dialog;
    int count;
    QString name() const { return dialog + u'/' + QString::number(count); }
};

QList<Figure> figures()
{
    QList<Figure> all;
    for (const int count : counts) {
        for (const char *dialog : dialogs)
            all.append({QString::fromLatin1(dialog), count});
    }
    return all;
}

std::optional<Figure> figureNamed(const QString &name)
{
    for (const Figure &figure : figures()) {
        if (figure.name() == name)
            return figure;
    }
    return std::nullopt;
}

int countInstructions(const QByteArray &top, const Figure &figure)
{
    runDialog(top, figure.dialog, warmUpCount);
    // Every thread counts while instrumented; a dump holds the calling thread's alone, so
    // the other threads' counts come in the files written at the end of the process.
    CALLGRIND_START_INSTRUMENTATION;
    runDialog(top, figure.dialog, figure.count, [&](const char *moment) {
        CALLGRIND_DUMP_STATS_AT(qPrintable(figure.name() + u'/' + QLatin1StringView(moment)));
        if (moment == std::string_view("complete"))
            CALLGRIND_STOP_INSTRUMENTATION;
    });
    return 0;
}

// One timed run in this process, after one on a folder of a few files that loads what any
// first dialog of a process loads (the MIME database, icons, fonts).
int measureTime(const QByteArray &top, const Figure &figure)
{
    runDialog(top, figure.dialog, warmUpCount);
    const Run run = runDialog(top, figure.dialog, figure.count);
    const QJsonObject result{{u"figure"_s, figure.name()},
                             {u"appear"_s, run.appear},
                             {u"complete"_s, run.complete},
                             {u"pause"_s, run.pause}};
    std::fputs(QJsonDocument(result).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputs("\n", stdout);
    return 0;
}

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int measureMemory(const QByteArray &top, const Figure &figure)
{
    runDialog(top, figure.dialog, warmUpCount);
    const long before = peakKiB();
    runDialog(top, figure.dialog, figure.count);
    const QJsonObject result{{figure.name(), qint64(peakKiB() - before) * 1024}};
    std::fputs(QJsonDocument(result).toJson().constData(), stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The dialogs read and remember nothing of the user's own.
    const QByteArray home = QDir::tempPath().toUtf8() + "/filedialog_bench-home";
    ::mkdir(home.constData(), 0700);
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/config");
    qputenv("XDG_DATA_HOME", home + "/data");
    qputenv("XDG_STATE_HOME", home + "/state");
    QApplication application(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // Absolute, as each run makes its folder the current one.
    const QByteArray top = argc > 2
                               ? QFile::encodeName(QDir(QFile::decodeName(argv[2])).absolutePath())
                               : QByteArray();
    if (mode == u"--list") {
        for (const Figure &figure : figures())
            std::printf("%s\n", qPrintable(figure.name()));
        return 0;
    }
    if (mode == u"--prepare" && !top.isEmpty())
        return prepare(top);
    const std::optional<Figure> figure =
        argc > 3 ? figureNamed(QString::fromLocal8Bit(argv[3])) : std::nullopt;
    if (mode == u"--instructions" && figure)
        return countInstructions(top, *figure);
    if (mode == u"--time" && figure)
        return measureTime(top, *figure);
    if (mode == u"--memory" && figure)
        return measureMemory(top, *figure);
    std::fprintf(stderr, "usage: filedialog_bench --prepare FOLDER | --list | --instructions "
                         "FOLDER FIGURE | --time FOLDER FIGURE | --memory FOLDER FIGURE\n");
    return 2;
}
