#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// How a document's bytes were read, and so how they are written back.
enum class DocumentEncoding { Cp932, Utf8, Utf8WithBom };

struct DecodedDocument
{
    QString text;
    DocumentEncoding encoding = DocumentEncoding::Cp932;
};

// A document is UTF-8 when it opens with the UTF-8 byte order mark (which is not part of
// the text), or when its bytes are valid UTF-8 holding at least one multi-byte sequence;
// `cutAtLimit` says the bytes end where a length limit cut the file, so an incomplete
// sequence at the very end does not count against UTF-8. Everything else is CP932.
// Bytes that do not decode are kept reversibly (U+DC00 + byte) in either encoding.
DecodedDocument decodeDocument(QByteArrayView bytes, bool cutAtLimit);

// The bytes of `text` in `encoding` (with the mark for Utf8WithBom). Characters that the
// encoding cannot hold are appended to `unencodable`, as encodeCp932 does.
QByteArray encodeDocument(QStringView text, DocumentEncoding encoding,
                          QString *unencodable = nullptr);
