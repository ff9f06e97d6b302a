#pragma once

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// How journal files reach the disk and leave it; tests put recorders or a slow disk in
// the place of the system's calls.
struct JournalIo
{
    std::function<int(int fd)> sync;                   // fdatasync
    std::function<int(const QByteArray &path)> remove; // unlink

    static JournalIo system();
};

// One open journal file. The descriptor is closed, and its lock let go, when the last
// owner drops it: the document's journal and, while it syncs, the syncer.
struct JournalFile
{
    JournalFile(int fd, QByteArray path, QByteArray folder, JournalIo io);
    ~JournalFile();
    JournalFile(const JournalFile &) = delete;
    JournalFile &operator=(const JournalFile &) = delete;

    const int fd;
    const QByteArray path;
    const QByteArray folder;
    const JournalIo io;

    // Guarded by the syncer.
    bool queued = false;
    bool removed = false;
    bool named = false; // the folder has been synced since the file got its name
    std::chrono::steady_clock::time_point writtenAt;
    std::vector<std::shared_ptr<JournalFile>> retireWhenSynced;
};

// Syncs written journal files on a thread of its own, a short while after they were
// written, so that no edit waits for the disk and a power cut loses at most about the
// last second. One serves the whole program.
class JournalSyncer
{
public:
    static JournalSyncer &instance();

    // `file` has new bytes: they reach the disk after the delay.
    void written(const std::shared_ptr<JournalFile> &file);
    // `old` is removed once everything written to `successor` so far is on the disk.
    void retire(const std::shared_ptr<JournalFile> &successor, std::shared_ptr<JournalFile> old);
    // Removes `file` and the files waiting for it now; they are not synced any more, and
    // their folder is, so that the removal outlives a power cut.
    void remove(const std::shared_ptr<JournalFile> &file);
    // Syncs `folder` at once, on the syncer's thread: files were removed from it.
    void syncFolder(const QByteArray &folder, const JournalIo &io);
    // Blocks until every written file has been synced (for tests and benchmarks).
    void waitUntilIdle();

    void setDelay(std::chrono::milliseconds delay);

    ~JournalSyncer();

private:
    JournalSyncer();
    void run();
    void syncOne(std::unique_lock<std::mutex> &lock);
    void syncOneFolder(std::unique_lock<std::mutex> &lock);
    bool idle() const;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::vector<std::shared_ptr<JournalFile>> m_queue;
    std::vector<std::pair<QByteArray, JournalIo>> m_folders; // to sync after removals
    std::chrono::milliseconds m_delay{200};
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;
};
