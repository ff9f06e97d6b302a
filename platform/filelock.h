#pragma once

#include <QString>

#include <chrono>

// An advisory lock (flock) on a lock file, held while the object lives, so that
// cooperating processes take turns at a read-change-replace of the file beside it.
//
// The lock file exists only while it is held: the holder removes it before it lets go,
// and a waiter that then gets the lock of the removed file tries again on the new one.
// Waiting is bounded, so that a hung holder never hangs the waiter: when the lock
// stays with the same holder for `patience`, or when the file system has no locks or
// the lock file cannot be made, the object holds nothing and the caller goes ahead as
// if it had the lock. A holder that keeps handing the lock on resets the bound.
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
