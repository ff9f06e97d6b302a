// Loaded with LD_PRELOAD into a Qt program: ends the process as soon as its first
// top-level window has been exposed and painted, so that a whole run (under callgrind,
// or timed) covers exactly the start-up the user waits for. With FIRST_FRAME_STAMP set,
// writes the CLOCK_MONOTONIC time of that moment, in nanoseconds, to the file it names.

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

void endAtFrame()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (const char *path = std::getenv("FIRST_FRAME_STAMP")) {
        if (FILE *stamp = std::fopen(path, "w")) {
            std::fprintf(stamp, "%lld\n", now.tv_sec * 1000000000LL + now.tv_nsec);
            std::fclose(stamp);
        }
    }
    _exit(0);
}

// Widgets paint and flush their window while the expose event is delivered; a call
// queued from the filter runs right after that.
class ExposeWatch : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow *>(watched)->isExposed() && !m_seen) {
            m_seen = true;
            QMetaObject::invokeMethod(QCoreApplication::instance(), endAtFrame,
                                      Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool m_seen = false;
};

void watchApplication()
{
    QCoreApplication::instance()->installEventFilter(new ExposeWatch);
}

const bool installed = [] {
    qAddPreRoutine(watchApplication);
    return true;
}();

} // namespace
