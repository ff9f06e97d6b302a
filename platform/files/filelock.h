#pragma once

#include <QString>

#include <chrono>

// An advisory lock (flock) on a lock file, held while the object lives, so that
// cooperating processes take turns at a read-change-replace of the file beside it.
//
// The lock file exists only while it is held: the holder removes it before it lets go,
// and a waiter that then gets the lock of the removed file tries again on the new one.
// The lock file is never followed: a link at its place, whether or not its target
// exists, is not locked, and nothing is made anywhere but at the lock's own path.
//
// Waiting is bounded, so that a hung holder never hangs the waiter: when the lock
// stays with the same holder for `patience`, or when the file system has no locks, the
// lock file cannot be made or is no plain file, the object holds nothing and the caller
// goes ahead as if it had the lock. A holder that keeps handing the lock on resets the
// bound. A holder that outlasted one wait is not waited for again by this process: later
// locks of the same path go ahead at once while that holder keeps it, and wait as ever
// once it has let go.
class FileLock
{
public:
    FileLock(const QString &lockPath, std::chrono::milliseconds patience);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    bool held() const { return m_fd >= 0; }

private:
    QByteArray m_path;
    int m_fd = -1;
};
