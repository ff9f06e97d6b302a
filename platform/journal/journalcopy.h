#pragma once

#include "platform/journal/journalformat.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// The text of a journaled document as its journal knows it, kept from the edits it is told
// on a thread of its own, which also writes the first records of a journal's next file
// there: its header and the snapshot of the whole text. So a journal starts afresh, after
// a save or once its edits outweigh its snapshot, without the caller's thread reading or
// writing the whole text.
class JournalCopy
{
public:
    JournalCopy();
    ~JournalCopy();
    JournalCopy(const JournalCopy &) = delete;
    JournalCopy &operator=(const JournalCopy &) = delete;

    // The text is `text` now.
    void setText(const QString &text);
    // Replaces `removed` units of the text at `start` with `inserted`.
    void edit(qint64 start, qint64 removed, const QString &inserted);

    // A journal file begun on the copy's thread: its header and snapshot are written, it
    // is locked and named `path`. On failure `fd` is -1 and `error` says why.
    struct File
    {
        int fd = -1;
        QByteArray path;
        qint64 snapshotBytes = 0;
        int error = 0;
    };
    // Begins a file at `path` holding `state` with the text as the edits told so far
    // leave it; one begun before and not taken is dropped.
    void begin(const JournalState &state, const QByteArray &path);
    // Whether a file was begun and not yet taken or dropped.
    bool isBegun() const { return m_begun != 0; }
    // Whether the file begun is written, so that take() would not wait.
    bool isWritten();
    // The file begun, once it is written.
    File take();
    // Waits until the file begun, if any, is written (for tests and benchmarks).
    void waitUntilWritten();
    // The file begun is not wanted: it is deleted once written.
    void drop();

private:
    class GapText;
    struct Task;
    void run();
    void write(const JournalState &state, const QByteArray &path, quint64 ticket);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_written;
    std::deque<Task> m_tasks;
    quint64 m_tickets = 0;
    quint64 m_begun = 0; // the file wanted; 0: none
    quint64 m_done = 0;  // the ticket of `m_file`
    File m_file;
    bool m_stopping = false;
    std::thread m_thread;
};
