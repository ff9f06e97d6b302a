#pragma once

#include "platform/documentcodec.h"
#include "platform/fileerror.h"

// The bytes of a document file as the editor reads them: at most the first 57000, less a
// final Ctrl+Z, from a regular file only (never blocking on a pipe or a device).
struct DocumentFile
{
    enum class Status { Read, Missing, Unreadable };

    static constexpr qint64 byteLimit = 57000;

    Status status = Status::Read;
    FileError error; // what failed, unless the file was read
    DecodedDocument document;
    FileIdentity identity;
    qint64 fileSize = 0;  // the whole file's size in bytes
    qint64 bytesRead = 0; // how many of them the text holds (Ctrl+Z excluded)

    // The file was longer than the limit: saving over it would lose its tail.
    bool isCut() const { return fileSize > byteLimit; }
};

DocumentFile readDocumentFile(const FilePath &path);
