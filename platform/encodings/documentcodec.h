#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// How a document's bytes were read, and so how they are written back. The UTF-16 forms
// always carry their byte order mark.
enum class DocumentEncoding { Cp932, Utf8, Utf8WithBom, Utf16LE, Utf16BE, EucJp, Iso2022Jp };
// How many there are, for code that stores one as its number.
constexpr int documentEncodingCount = int(DocumentEncoding::Iso2022Jp) + 1;
// Every encoding, in the order a list of them offers them: CP932, the program's own, first.
constexpr std::array<DocumentEncoding, documentEncodingCount> documentEncodings = {
    DocumentEncoding::Cp932,    DocumentEncoding::Utf8,    DocumentEncoding::Utf8WithBom,
    DocumentEncoding::Utf16LE,  DocumentEncoding::Utf16BE, DocumentEncoding::EucJp,
    DocumentEncoding::Iso2022Jp};

struct DecodedDocument
{
    QString text;
    DocumentEncoding encoding = DocumentEncoding::Cp932;
};

// The text of `bytes` read in `encoding`, without its byte order mark when it has one.
QString decodeDocumentAs(QByteArrayView bytes, DocumentEncoding encoding);

// The bytes of `text` in `encoding` (with the mark for the encodings that have one).
// Characters that the encoding cannot hold are written as '?' and appended to
// `unencodable`, each distinct character once.
QByteArray encodeDocument(QStringView text, DocumentEncoding encoding,
                          QString *unencodable = nullptr);

// The byte order mark that opens a document in `encoding`; empty for those without.
QByteArrayView byteOrderMark(DocumentEncoding encoding);

// Reads a document in the encoding the user chose. UTF-8 is read with its byte order mark
// when the bytes have one and without it when not, whichever form was chosen, so that
// saving writes back what was read.
DecodedDocument decodeDocumentIn(QByteArrayView bytes, DocumentEncoding encoding);

// The text of `bytes` in `encoding` when every byte forms a character of it (with
// `cutAtLimit`, but for a character cut short at the very end), as decodeDocumentIn reads
// it; nothing when a byte does not, or when a UTF-16 form lacks its byte order mark.
std::optional<DecodedDocument> decodeValid(QByteArrayView bytes, DocumentEncoding encoding,
                                           bool cutAtLimit);

// How many kept bytes end `text`, up to `most`: a character of up to `most` bytes that a
// limit cut short.
qsizetype keptTail(QStringView text, qsizetype most);

// The name of an encoding in the IANA registry, as the extended attribute user.charset
// holds it. CP932 is "Windows-31J", the name of Microsoft's table, not "Shift_JIS", which
// names the JIS mapping (with ¥ and ‾ for 0x5C and 0x7E, and without NEC's and IBM's
// characters); both forms of UTF-8 are "UTF-8".
QByteArray charsetName(DocumentEncoding encoding);

// The encoding an IANA name or a common alias of one names, in any letter case.
std::optional<DocumentEncoding> encodingOfCharset(QByteArrayView name);
