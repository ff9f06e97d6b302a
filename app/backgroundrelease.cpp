/*
 * Frees a string on the calling thread or, when it is large and unshared, moves it into a task for
 * the global thread pool.
 */
#include "backgroundrelease.h"

#include <QString>
#include <QThreadPool>

void releaseInBackground(QString &&text)
{
    constexpr qsizetype worthAThread = 1 << 20;                 // characters: 2 MiB
    QThreadPool *const workers = QThreadPool::globalInstance(); // none once the program ends
    if (text.size() < worthAThread || !text.isDetached() || !workers) {
        text = QString();
        return;
    }
    workers->start([doomed = std::move(text)]() mutable { doomed = QString(); });
}
