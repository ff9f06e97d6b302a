#pragma once

#include "platform/encodings/documentcodec.h"
#include "platform/files/filepath.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// What a recovery journal keeps of a document: its text exactly as the edit box holds
// it (line ends and kept bytes included) and what the window needs to save it as before.
struct JournalState
{
    QString text;
    FilePath title; // the document's path, or the untitled mark
    DocumentEncoding encoding = DocumentEncoding::Cp932;
    std::optional<FileIdentity> cutFile; // the file cut at the length limit
    qint64 bytesNotRead = 0;             // the bytes of it not read
    // The document's file as the document last read or saved it; nothing when it had
    // none (or the journal comes from a version that did not record it).
    std::optional<FileStamp> fileAsRead;

    bool operator==(const JournalState &) const = default;
};

// A journal file is a header and a run of records, each with its own checksum: one
// snapshot of the whole state, then edits on its text. A record that a kill or a power
// cut left unfinished at the end is dropped; damage anywhere else makes the whole file
// unreadable, so that no text is ever rebuilt from a mixture.
namespace JournalFormat {

// 2 added the file's stamp to the snapshot; 1 is still read.
constexpr quint32 version = 2;

// The longest text a journal holds, in 16-bit units (128 MiB of them): the writer gives
// up a journal rather than go beyond it, and the reader takes a longer one for damage.
constexpr qint64 longestText = qint64(1) << 26;
// The longest title: a path longer than any command line of the system can pass.
constexpr qint64 longestTitle = qint64(1) << 22;
// A journal starts afresh once its edits outweigh its snapshot by this much.
constexpr qint64 editAllowance = 64 * 1024;
// The largest journal the writer makes: its header, the snapshot of the longest text and
// title, edits as large as that snapshot (then it starts afresh), and a last edit that
// inserts a longest text. A larger file is no journal of this program's, and is refused
// before it is read.
constexpr qint64 largestSnapshotRecord = 128 + longestTitle + 2 * longestText;
constexpr qint64 largestEditRecord = 128 + 2 * longestText;
constexpr qint64 largestJournal = 16 + 2 * largestSnapshotRecord + largestEditRecord;

QByteArray header();
QByteArray snapshotRecord(const JournalState &state, qint64 msecsSinceEpoch);
// Replaces `removed` units of the text at `start` with `inserted`.
QByteArray editRecord(qint64 start, qint64 removed, QStringView inserted, qint64 msecsSinceEpoch);

struct Parsed
{
    enum class Status { Readable, Damaged, NewerFormat };

    Status status = Status::Damaged;
    JournalState state;
    qint64 lastChange = 0; // the time of the last record read, ms since the epoch
};

// Rebuilds the text in time of the size of `bytes` (each edit costs the logarithm of the
// edits before it), however long the text.
Parsed parse(QByteArrayView bytes);

} // namespace JournalFormat
