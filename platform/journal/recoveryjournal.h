#pragma once

#include "platform/journal/journalcopy.h"
#include "platform/journal/journalformat.h"
#include "platform/journal/journalsyncer.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

// The folder of the recovery journals: $XDG_STATE_HOME/tessera/recovery (by default
// ~/.local/state/tessera/recovery), without a final '/'.
QString recoveryFolder();

// The recovery journal of one document: every change is in its file (written with
// write(2), so that it outlives the process) before the call returns, and on the disk
// shortly after (see JournalSyncer). The file is the writer's own (0600 in a 0700
// folder) and locked while it is written, so no other running copy offers it. The
// journal keeps a copy of the text from the edits it is told (see JournalCopy), from
// which a new file's snapshot is written in the background: prepare() begins one, and
// the edit recorded next takes it over.
//
// Files are named <document>.<generation>.journal. A new generation, a fresh snapshot,
// replaces the journal when its edits outweigh its snapshot; the old one goes once the
// new one is on the disk, so a power cut always leaves one that can be read.
class RecoveryJournal
{
public:
    explicit RecoveryJournal(QString folder, JournalIo io = JournalIo::system());
    // Stops writing; the files stay for the next start.
    ~RecoveryJournal();
    RecoveryJournal(const RecoveryJournal &) = delete;
    RecoveryJournal &operator=(const RecoveryJournal &) = delete;

    bool isOpen() const { return bool(m_file); }
    // Why the last write failed, for the user; empty while all went well.
    const QString &error() const { return m_error; }

    // Starts a new generation holding `state`. On failure the journal is closed; a text
    // or title longer than a journal holds (see JournalFormat) fails too.
    bool start(const JournalState &state);
    // Replaces `removed` units of the text at `start` with `inserted`. Without an open
    // file, the one prepared is opened with it.
    bool recordEdit(qint64 start, qint64 removed, const QString &inserted);
    // The text is `text` now, or an edit of it, while nothing is journaled: only the
    // journal's copy of the text changes, and a file prepared goes.
    void followText(const QString &text);
    void followEdit(qint64 start, qint64 removed, const QString &inserted);
    // Begins writing, in the background, the next file of the journal: a new journal when
    // none is open, else its next generation, holding `state` with the text as the edits
    // told so far leave it (the state's own text is not looked at). On failure the journal
    // is closed.
    bool prepare(const JournalState &state);
    bool isPreparing() const { return m_copy.isBegun(); }
    // Opens the file prepared now, waiting for it to be written.
    bool startPrepared();
    // Waits until the file prepared, if any, is written (for tests and benchmarks).
    void waitUntilPrepared() { m_copy.waitUntilWritten(); }
    // The edits outweigh the snapshot: a new generation would be smaller.
    bool wantsSnapshot() const;
    // The edits outweigh half the snapshot: a next file prepared now takes over in the
    // background before they outweigh it all and the writer would have to wait for it.
    bool wantsNextFile() const;
    // Deletes the journal's files now.
    void remove();
    // Stops writing and lets the files go: they stay for the next start.
    void close();

    // The file written now, for tests.
    QString path() const;

private:
    bool append(const QByteArray &bytes);
    bool fail(int error);
    bool takePrepared();
    void dropPrepared();

    QString m_folder;
    JournalIo m_io;
    QByteArray m_document;
    int m_generation = 0;
    std::shared_ptr<JournalFile> m_file;
    qint64 m_snapshotBytes = 0;
    qint64 m_editBytes = 0;
    qint64 m_units = 0; // the length of the text the journal holds
    QString m_error;
    JournalCopy m_copy;
    // Of the file prepared: its document, generation and name once complete, and the
    // edits recorded since it was begun, which it does not hold yet.
    QByteArray m_preparedDocument;
    int m_preparedGeneration = 0;
    QString m_preparedName;
    std::vector<QByteArray> m_catchUp;
};

// A journal left by a copy of the program that ended without saving, held locked while
// this copy looks at it and asks about it.
class LeftoverJournal
{
public:
    // Unsafe: not the user's alone (owner, permissions); NotAFile: a link, a FIFO, a
    // device or the like, never opened.
    enum class Problem { None, Damaged, NewerFormat, Unsafe, NotAFile };

    ~LeftoverJournal();
    LeftoverJournal(const LeftoverJournal &) = delete;
    LeftoverJournal &operator=(const LeftoverJournal &) = delete;

    Problem problem() const { return m_problem; }
    // The document as it was at its last change; only when there is no problem.
    const JournalState &state() const { return m_state; }
    // Invalid when it is not known: a file that is no plain file is never looked into.
    QDateTime lastChange() const { return m_lastChange; }
    // The newest file of the journal, to show to the user.
    QString path() const { return m_path; }

    // Deletes the journal's files, and has the folder synced so that a power cut does
    // not bring them back.
    void remove();

private:
    friend std::vector<std::unique_ptr<LeftoverJournal>>
    claimLeftoverJournals(const QString &, const FilePath &, JournalIo);
    LeftoverJournal() = default;

    Problem m_problem = Problem::None;
    JournalState m_state;
    QDateTime m_lastChange;
    QString m_path;
    QByteArray m_folder;
    JournalIo m_io;
    std::vector<std::pair<QByteArray, int>> m_files; // path and locked descriptor
};

// The journals in `folder` that no running copy holds, each held by this copy until it
// is let go. The ones that can be restored come first: the one of the document titled
// `preferredTitle`, then the others from the one changed last; then those that cannot,
// from the one changed last. A file that is no plain file (a link, a FIFO, a device) is
// never opened, and one larger than any journal the program writes is never read.
std::vector<std::unique_ptr<LeftoverJournal>>
claimLeftoverJournals(const QString &folder, const FilePath &preferredTitle,
                      JournalIo io = JournalIo::system());
