#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

// Another process that holds an advisory lock (flock) on a lock file, as a hung writer
// of the settings file would, until it is told to let go. It makes the file when it is
// missing and leaves it behind, as a writer that is killed does.
class LockHolder
{
public:
    explicit LockHolder(const QString &lockPath)
    {
        const QByteArray path = QFile::encodeName(lockPath); // no allocation after fork
        int ready[2];
        if (pipe(ready) != 0 || pipe(m_release) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(m_release[1]);
            const int fd = open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            char answer = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            if (write(ready[1], &answer, 1) != 1)
                _exit(1);
            // Returns when the test closes its end of the pipe, or ends.
            while (read(m_release[0], &answer, 1) > 0) {
            }
            _exit(0);
        }
        ::close(ready[1]);
        ::close(m_release[0]);
        char answer = 'n';
        m_holding = m_pid > 0 && read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    ~LockHolder() { letGo(); }
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;

    bool holding() const { return m_holding; }

    // Ends the holder, which gives the lock back.
    void letGo()
    {
        if (m_pid <= 0)
            return;
        ::close(m_release[1]);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        m_holding = false;
    }

private:
    pid_t m_pid = -1;
    int m_release[2] = {-1, -1};
    bool m_holding = false;
};
