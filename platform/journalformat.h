#pragma once

#include "platform/documentcodec.h"
#include "platform/filepath.h"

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

    bool operator==(const JournalState &) const = default;
};

// A journal file is a header and a run of records, each with its own checksum: one
// snapshot of the whole state, then edits on its text. A record that a kill or a power
// cut left unfinished at the end is dropped; damage anywhere else makes the whole file
// unreadable, so that no text is ever rebuilt from a mixture.
namespace JournalFormat {

constexpr quint32 version = 1;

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

Parsed parse(QByteArrayView bytes);

} // namespace JournalFormat
