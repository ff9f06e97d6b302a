#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// How a document's bytes were read, and so how they are written back. The UTF-16 forms
// always carry their byte order mark.
enum class DocumentEncoding { Cp932, Utf8, Utf8WithBom, Utf16LE, Utf16BE, EucJp, Iso2022Jp };
// How many there are, for code that stores one as its number.
constexpr int documentEncodingCount = int(DocumentEncoding::Iso2022Jp) + 1;

struct DecodedDocument
{
    QString text;
    DocumentEncoding encoding = DocumentEncoding::Cp932;
};

// Reads a document in the encoding its bytes show (see decodeDetected); a byte
// order mark is not part of the text. `cutAtLimit` says the bytes end where a length
// limit cut the file, so a character cut short at the very end does not count against an
// encoding. Bytes that do not decode are kept reversibly (U+DC00 + byte) in every encoding.
DecodedDocument decodeDocument(QByteArrayView bytes, bool cutAtLimit);

// The text of `bytes` read in `encoding`, without its byte order mark when it has one.
QString decodeDocumentAs(QByteArrayView bytes, DocumentEncoding encoding);

// The bytes of `text` in `encoding` (with the mark for the encodings that have one).
// Characters that the encoding cannot hold are written as '?' and appended to
// `unencodable`, each distinct character once.
QByteArray encodeDocument(QStringView text, DocumentEncoding encoding,
                          QString *unencodable = nullptr);

// The byte order mark that opens a document in `encoding`; empty for those without.
QByteArrayView byteOrderMark(DocumentEncoding encoding);
