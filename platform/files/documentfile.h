#pragma once

#include "platform/encodings/documentcodec.h"
#include "platform/files/fileerror.h"

#include <optional>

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

// The extended attribute that names the encoding of a file (freedesktop.org's Common
// Extended Attributes), as charsetName spells it.
inline constexpr char charsetAttribute[] = "user.charset";

// Reads the document at `path` in the encoding `chosen`, when one is; otherwise in the one
// its user.charset names, when its bytes are valid in that encoding (decodeValid);
// otherwise in the one its bytes show (decodeDetected).
DocumentFile readDocumentFile(const FilePath &path,
                              std::optional<DocumentEncoding> chosen = std::nullopt);

// Writes `bytes`, a text that encodeDocument wrote in `encoding`, over the file at `path`
// as writeFileAtomically does, and names the encoding in the file's user.charset, where
// the file system keeps extended attributes: the next read takes the same encoding.
FileError writeDocumentFile(const FilePath &path, QByteArrayView bytes, DocumentEncoding encoding);
