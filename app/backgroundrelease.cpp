#include "backgroundrelease.h"

#include <QString>
#include <QThreadPool>

void releaseInBackground(QString &&text)
{
    constexpr qsizetype worthAThread = 1 << 20; // characters: 2 MiB
    if (text.size() < worthAThread || !text.isDetached()) {
        text = QString();
        return;
    }
    QThreadPool::globalInstance()->start(
        [doomed = std::move(text)]() mutable { doomed = QString(); });
}
