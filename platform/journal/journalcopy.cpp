/*
 * Keeps a second copy of a text on a worker thread and writes it on request, as a snapshot, to a
 * new journal file. setText(), edit() and begin() queue tasks that run() carries out in order, so
 * a snapshot holds just the changes queued before it. Tickets match a request to its result:
 * m_begun is the one awaited, 0 for none, and m_done the last one published. m_mutex guards the
 * queue, the tickets and m_file, while the text belongs to the worker alone and files are written
 * without the lock. A finished file waits, open, until take() hands it over or drop() removes it.
 */
#include "journalcopy.h"

#include "platform/files/writeall.h"

#include <QDateTime>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

// A text kept with a gap at the place of the last edit, so that edits near one another,
// as typing makes them, move little of it.
class JournalCopy::GapText
{
public:
    qsizetype size() const { return qsizetype(m_units.size() - gap()); }

    void set(const QString &text)
    {
        m_units.assign(text.utf16(), text.utf16() + text.size());
        m_gapStart = m_gapEnd = m_units.size();
    }

    // Removing only widens the gap over the units after it, and the insertion then fills the gap
    // from its start. Both numbers are clamped to the text: in one of 10 units, start 100 becomes
    // 10 and nothing is removed.
    void replace(qint64 start, qint64 removed, QStringView inserted)
    {
        const std::size_t at = std::size_t(std::clamp<qint64>(start, 0, size()));
        moveGapTo(at);
        m_gapEnd += std::size_t(std::clamp<qint64>(removed, 0, size() - qint64(at)));
        const std::size_t needed = std::size_t(inserted.size());
        if (gap() < needed)
            widenGap(needed);
        std::copy_n(inserted.utf16(), needed, m_units.data() + m_gapStart);
        m_gapStart += needed;
    }

    // The whole text, valid until the next change.
    QString whole()
    {
        // With the gap at the end the text is one run from the start of the buffer, which the
        // string points into without a copy.
        moveGapTo(std::size_t(size()));
        return QString::fromRawData(reinterpret_cast<const QChar *>(m_units.data()), size());
    }

private:
    std::size_t gap() const { return m_gapEnd - m_gapStart; }

    void moveGapTo(std::size_t at)
    {
        char16_t *const units = m_units.data();
        // Only the units between the old and the new place move, across the gap. The two ranges
        // can overlap when the gap is smaller than that distance, hence memmove().
        if (at < m_gapStart) {
            const std::size_t moved = m_gapStart - at;
            std::memmove(units + m_gapEnd - moved, units + at, moved * sizeof(char16_t));
            m_gapStart -= moved;
            m_gapEnd -= moved;
        } else if (at > m_gapStart) {
            const std::size_t moved = at - m_gapStart;
            std::memmove(units + m_gapStart, units + m_gapEnd, moved * sizeof(char16_t));
            m_gapStart += moved;
            m_gapEnd += moved;
        }
    }

    // Room for `needed` units and some more, so that growing costs linear time.
    void widenGap(std::size_t needed)
    {
        const std::size_t tail = m_units.size() - m_gapEnd;
        // A text of 8000 units gets a gap of 8000 / 4 + 4096 = 6096, or `needed` if that is more.
        const std::size_t wider = std::max(needed, std::size_t(size()) / 4 + 4096);
        std::vector<char16_t> units(std::size_t(size()) + wider);
        std::copy_n(m_units.data(), m_gapStart, units.data());
        std::copy_n(m_units.data() + m_gapEnd, tail, units.data() + units.size() - tail);
        m_units = std::move(units);
        m_gapEnd = m_units.size() - tail;
    }

    // The text is the units before m_gapStart followed by those from m_gapEnd on; what lies
    // between is leftover.
    std::vector<char16_t> m_units;
    std::size_t m_gapStart = 0;
    std::size_t m_gapEnd = 0;
};

struct JournalCopy::Task
{
    struct Begin
    {
        JournalState state;
        QByteArray path;
        quint64 ticket;
    };
    // `start` and `removed` serve Edit alone, `text` is the whole text or the insertion, and
    // `begin` is set only for Begin.
    enum class Kind { SetText, Edit, Begin } kind;
    qint64 start = 0;
    qint64 removed = 0;
    QString text;
    std::unique_ptr<Begin> begin;
};

// run() starts here and uses the mutex, the condition and the queue, so the class has to declare
// m_thread after them.
JournalCopy::JournalCopy() : m_thread([this] { run(); }) {}

JournalCopy::~JournalCopy()
{
    // Gives up a file nobody took: a finished one is removed here, an unfinished one by the
    // worker. The join then waits until the queue is empty.
    drop();
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void JournalCopy::setText(const QString &text)
{
    {
        const std::lock_guard lock(m_mutex);
        m_tasks.push_back({Task::Kind::SetText, 0, 0, text, {}});
    }
    m_wake.notify_one();
}

void JournalCopy::edit(qint64 start, qint64 removed, const QString &inserted)
{
    bool idle = false;
    {
        const std::lock_guard lock(m_mutex);
        // The thread takes every task queued when it wakes: only the first one wakes it.
        idle = m_tasks.empty();
        m_tasks.push_back({Task::Kind::Edit, start, removed, inserted, {}});
    }
    if (idle)
        m_wake.notify_one();
}

void JournalCopy::begin(const JournalState &state, const QByteArray &path)
{
    drop();
    {
        const std::lock_guard lock(m_mutex);
        m_begun = ++m_tickets;
        m_tasks.push_back({Task::Kind::Begin,
                           0,
                           0,
                           {},
                           std::make_unique<Task::Begin>(Task::Begin{state, path, m_begun})});
    }
    m_wake.notify_one();
}

bool JournalCopy::isWritten()
{
    const std::lock_guard lock(m_mutex);
    // True after a failed write too; the error is in the file that take() returns.
    return m_begun != 0 && m_done == m_begun;
}

JournalCopy::File JournalCopy::take()
{
    std::unique_lock lock(m_mutex);
    if (m_begun == 0)
        return {-1, {}, 0, EINVAL};
    m_written.wait(lock, [this] { return m_done == m_begun; });
    // The descriptor and the file are the caller's from here on, and a later drop() leaves them
    // alone.
    m_begun = 0;
    return std::exchange(m_file, File());
}

void JournalCopy::waitUntilWritten()
{
    std::unique_lock lock(m_mutex);
    m_written.wait(lock, [this] { return m_done == m_begun || m_begun == 0; });
}

void JournalCopy::drop()
{
    const std::lock_guard lock(m_mutex);
    if (m_begun == 0)
        return;
    // A failed write has removed its own file and left fd at -1.
    if (m_done == m_begun && m_file.fd >= 0) {
        ::unlink(m_file.path.constData());
        ::close(m_file.fd);
        m_file = File();
    }
    m_begun = 0; // a file still being written goes once it is
}

void JournalCopy::run()
{
    GapText text;
    std::deque<Task> tasks;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
        // Woken with no task means stopping; tasks still queued at that point are carried out
        // first.
        if (m_tasks.empty())
            return;
        // Takes the whole queue, so callers can go on queueing during a slow write. `tasks` has to
        // be empty here, or finished tasks would return to the queue.
        tasks.swap(m_tasks);
        lock.unlock();
        for (Task &task : tasks) {
            switch (task.kind) {
            case Task::Kind::SetText:
                text.set(task.text);
                break;
            case Task::Kind::Edit:
                text.replace(task.start, task.removed, task.text);
                break;
            case Task::Kind::Begin:
                task.begin->state.text = text.whole();
                write(task.begin->state, task.begin->path, task.begin->ticket);
                // The text borrows the buffer of `text`, which a later edit in this batch may
                // change or free.
                task.begin->state.text.clear();
                break;
            }
        }
        tasks.clear(); // the texts let go here, not under the lock
        lock.lock();
    }
}

void JournalCopy::write(const JournalState &state, const QByteArray &path, quint64 ticket)
{
    File file{-1, path, 0, 0};
    if (state.text.size() > JournalFormat::longestText ||
        state.title.native().size() > JournalFormat::longestTitle) {
        file.error = EFBIG;
    } else {
        // O_EXCL refuses a path that exists, so the unlinks below remove only a file made here.
        file.fd =
            ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (file.fd < 0) {
            file.error = errno;
        } else {
            const QByteArray snapshot =
                JournalFormat::snapshotRecord(state, QDateTime::currentMSecsSinceEpoch());
            file.snapshotBytes = snapshot.size();
            // Locked before the first byte is written. The lock goes with the open descriptor, so
            // whoever takes the file holds it until closing.
            if (::flock(file.fd, LOCK_EX | LOCK_NB) != 0 ||
                !writeAll(file.fd, JournalFormat::header()) || !writeAll(file.fd, snapshot)) {
                // Kept before unlink() and close() can change errno.
                file.error = errno;
                ::unlink(path.constData());
                ::close(file.fd);
                file.fd = -1;
            }
        }
    }
    const std::lock_guard lock(m_mutex);
    // Compared under the lock that also publishes the result: a drop() before this point leaves
    // the removal to this branch, and a later one finds the file in m_file.
    if (ticket != m_begun) { // dropped meanwhile
        if (file.fd >= 0) {
            ::unlink(path.constData());
            ::close(file.fd);
        }
        return;
    }
    m_file = file;
    m_done = ticket;
    m_written.notify_all();
}
