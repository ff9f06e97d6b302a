#include "journalsyncer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

JournalIo JournalIo::system()
{
    return {[](int fd) { return ::fdatasync(fd); },
            [](const QByteArray &path) { return ::unlink(path.constData()); }};
}

JournalFile::JournalFile(int fd, QByteArray path, QByteArray folder, JournalIo io)
    : fd(fd), path(std::move(path)), folder(std::move(folder)), io(std::move(io))
{
}

JournalFile::~JournalFile()
{
    ::close(fd);
}

JournalSyncer &JournalSyncer::instance()
{
    static JournalSyncer syncer;
    return syncer;
}

JournalSyncer::JournalSyncer() : m_thread([this] { run(); }) {}

JournalSyncer::~JournalSyncer()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void JournalSyncer::setDelay(std::chrono::milliseconds delay)
{
    const std::lock_guard lock(m_mutex);
    m_delay = delay;
}

void JournalSyncer::written(const std::shared_ptr<JournalFile> &file)
{
    const std::lock_guard lock(m_mutex);
    if (file->queued || file->removed)
        return;
    file->queued = true;
    file->writtenAt = std::chrono::steady_clock::now();
    m_queue.push_back(file);
    m_wake.notify_one();
}

void JournalSyncer::retire(const std::shared_ptr<JournalFile> &successor,
                           std::shared_ptr<JournalFile> old)
{
    const std::lock_guard lock(m_mutex);
    // The successor holds all the old file has; syncing the old one would only delay it.
    std::erase(m_queue, old);
    old->queued = false;
    // Whatever waited for the old file now waits for its successor.
    successor->retireWhenSynced = std::move(old->retireWhenSynced);
    successor->retireWhenSynced.push_back(std::move(old));
}

void JournalSyncer::remove(const std::shared_ptr<JournalFile> &file)
{
    const std::lock_guard lock(m_mutex);
    for (const auto &old : file->retireWhenSynced) {
        if (!old->removed)
            old->io.remove(old->path);
        old->removed = true;
    }
    file->retireWhenSynced.clear();
    if (!file->removed)
        file->io.remove(file->path);
    file->removed = true;
    std::erase(m_queue, file);
    file->queued = false;
    m_folders.emplace_back(file->folder, file->io);
    m_wake.notify_one();
}

void JournalSyncer::syncFolder(const QByteArray &folder, const JournalIo &io)
{
    const std::lock_guard lock(m_mutex);
    m_folders.emplace_back(folder, io);
    m_wake.notify_one();
}

bool JournalSyncer::idle() const
{
    return m_queue.empty() && m_folders.empty() && !m_busy;
}

void JournalSyncer::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return idle(); });
}

void JournalSyncer::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty() || !m_folders.empty(); });
        if (!m_folders.empty()) {
            syncOneFolder(lock);
        } else if (m_queue.empty()) {
            return; // stopping, and nothing is left to sync
        } else {
            const auto due = m_queue.front()->writtenAt + m_delay;
            if (!m_stopping && std::chrono::steady_clock::now() < due) {
                m_wake.wait_until(lock, due);
                continue;
            }
            syncOne(lock);
        }
        if (idle())
            m_idle.notify_all();
    }
}

void JournalSyncer::syncOneFolder(std::unique_lock<std::mutex> &lock)
{
    const auto [folder, io] = std::move(m_folders.front());
    m_folders.erase(m_folders.begin());
    m_busy = true;
    lock.unlock();
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        io.sync(fd);
        ::close(fd);
    }
    lock.lock();
    m_busy = false;
}

void JournalSyncer::syncOne(std::unique_lock<std::mutex> &lock)
{
    const std::shared_ptr<JournalFile> file = m_queue.front();
    m_queue.erase(m_queue.begin());
    file->queued = false;
    const bool named = file->named;
    m_busy = true;
    lock.unlock();

    bool synced = file->io.sync(file->fd) == 0;
    if (synced && !named) {
        const int folder = ::open(file->folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        synced = folder >= 0 && file->io.sync(folder) == 0;
        if (folder >= 0)
            ::close(folder);
    }

    lock.lock();
    m_busy = false;
    if (!synced || file->removed)
        return;
    file->named = true;
    for (const auto &old : file->retireWhenSynced) {
        if (!old->removed)
            old->io.remove(old->path);
        old->removed = true;
    }
    file->retireWhenSynced.clear();
}
