/*
 * Routes document text to and from the converter that each DocumentEncoding names, and handles the
 * byte order mark here, around the UTF converters. decodeDocumentAs strips the mark before
 * converting and encodeDocument puts it back in front. decodeDocumentIn first settles from the
 * bytes which form of UTF-8 applies, and decodeValid builds on it, then searches the text for kept
 * bytes to refuse a reading that doesn't fit. The charset functions stand apart from the
 * conversion: both search one table, whose row order matters.
 */
#include "documentcodec.h"

#include "platform/encodings/cp932.h"
#include "platform/encodings/eucjp.h"
#include "platform/encodings/iso2022jp.h"
#include "platform/encodings/keptbytes.h"
#include "platform/encodings/utf16.h"
#include "platform/encodings/utf8.h"

#include <algorithm>

// The views point at string literals, so they stay valid for the whole run and the caller has
// nothing to keep alive.
QByteArrayView byteOrderMark(DocumentEncoding encoding)
{
    switch (encoding) {
    case DocumentEncoding::Utf8WithBom:
        return "\xEF\xBB\xBF";
    case DocumentEncoding::Utf16LE:
        return "\xFF\xFE";
    case DocumentEncoding::Utf16BE:
        return "\xFE\xFF";
    case DocumentEncoding::Cp932:
    case DocumentEncoding::Utf8:
    case DocumentEncoding::EucJp:
    case DocumentEncoding::Iso2022Jp:
        break;
    }
    return {};
}

QString decodeDocumentAs(QByteArrayView bytes, DocumentEncoding encoding)
{
    const QByteArrayView mark = byteOrderMark(encoding);
    // At most one mark is removed. The bytes EF BB BF 41 reach decodeUtf8 as 41 for Utf8WithBom,
    // but whole for Utf8, whose mark is empty.
    if (!mark.isEmpty() && bytes.startsWith(mark))
        bytes = bytes.sliced(mark.size());
    switch (encoding) {
    case DocumentEncoding::Utf8:
    case DocumentEncoding::Utf8WithBom:
        return decodeUtf8(bytes);
    case DocumentEncoding::Utf16LE:
        return decodeUtf16(bytes, ByteOrder::LittleEndian);
    case DocumentEncoding::Utf16BE:
        return decodeUtf16(bytes, ByteOrder::BigEndian);
    case DocumentEncoding::EucJp:
        return decodeEucJp(bytes);
    case DocumentEncoding::Iso2022Jp:
        return decodeIso2022Jp(bytes);
    case DocumentEncoding::Cp932:
        break;
    }
    return decodeCp932(bytes);
}

QByteArray encodeDocument(QStringView text, DocumentEncoding encoding, QString *unencodable)
{
    const QByteArray mark = byteOrderMark(encoding).toByteArray();
    switch (encoding) {
    case DocumentEncoding::Utf8:
    case DocumentEncoding::Utf8WithBom:
        return mark + encodeUtf8(text, unencodable);
    case DocumentEncoding::Utf16LE:
        // The UTF-16 branches don't pass `unencodable` on, so the caller's list stays as it was.
        return mark + encodeUtf16(text, ByteOrder::LittleEndian);
    case DocumentEncoding::Utf16BE:
        return mark + encodeUtf16(text, ByteOrder::BigEndian);
    case DocumentEncoding::EucJp:
        return encodeEucJp(text, unencodable);
    case DocumentEncoding::Iso2022Jp:
        return encodeIso2022Jp(text, unencodable);
    case DocumentEncoding::Cp932:
        break;
    }
    return encodeCp932(text, unencodable);
}

DecodedDocument decodeDocumentIn(QByteArrayView bytes, DocumentEncoding encoding)
{
    if (encoding == DocumentEncoding::Utf8 || encoding == DocumentEncoding::Utf8WithBom) {
        // The form is settled before decoding, so that the mark is stripped and the returned
        // encoding agrees with the bytes: EF BB BF 41 chosen as Utf8 comes back as "A" with
        // Utf8WithBom.
        encoding = bytes.startsWith(byteOrderMark(DocumentEncoding::Utf8WithBom))
                       ? DocumentEncoding::Utf8WithBom
                       : DocumentEncoding::Utf8;
    }
    return {decodeDocumentAs(bytes, encoding), encoding};
}

qsizetype keptTail(QStringView text, qsizetype most)
{
    qsizetype tail = 0;
    // Counts backwards and stops at the first character that isn't a kept byte. With `most` 3, a
    // text ending in two kept bytes gives 2 and one ending in five gives 3. The result never
    // exceeds the text's size, which chopped() requires of its callers.
    while (tail < most && tail < text.size() && isKeptByte(text[text.size() - 1 - tail].unicode()))
        ++tail;
    return tail;
}

std::optional<DecodedDocument> decodeValid(QByteArrayView bytes, DocumentEncoding encoding,
                                           bool cutAtLimit)
{
    const bool utf16 =
        encoding == DocumentEncoding::Utf16LE || encoding == DocumentEncoding::Utf16BE;
    // decodeDocumentAs reads UTF-16 without a mark too, so the missing mark has to be refused
    // here.
    if (utf16 && !bytes.startsWith(byteOrderMark(encoding)))
        return std::nullopt;
    DecodedDocument document = decodeDocumentIn(bytes, encoding);
    // The longest character that a limit can cut: four bytes of UTF-8, a surrogate pair.
    const QStringView text =
        QStringView(document.text).chopped(cutAtLimit ? keptTail(document.text, 3) : 0);
    // Only the tail is exempt: a fourth kept byte at the end, or one further forward, still
    // refuses the reading.
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return isKeptByte(c.unicode()); }))
        return std::nullopt;
    // The text goes back whole, with the kept bytes of a cut character still at its end.
    return document;
}

namespace {

// One name of an encoding. An encoding may have several rows, and the first of them is the name
// that charsetName writes.
struct Charset
{
    const char *name;
    DocumentEncoding encoding;
};

// The names written first, then the aliases that are read as well.
constexpr Charset charsets[] = {
    {"Windows-31J", DocumentEncoding::Cp932},
    {"UTF-8", DocumentEncoding::Utf8},
    {"UTF-16LE", DocumentEncoding::Utf16LE},
    {"UTF-16BE", DocumentEncoding::Utf16BE},
    {"EUC-JP", DocumentEncoding::EucJp},
    {"ISO-2022-JP", DocumentEncoding::Iso2022Jp},
    {"Shift_JIS", DocumentEncoding::Cp932},
    {"CP932", DocumentEncoding::Cp932},
    {"MS932", DocumentEncoding::Cp932},
    {"SJIS", DocumentEncoding::Cp932},
    {"MS_Kanji", DocumentEncoding::Cp932},
    {"csShiftJIS", DocumentEncoding::Cp932},
    {"csWindows31J", DocumentEncoding::Cp932},
    {"x-sjis", DocumentEncoding::Cp932},
    {"UTF8", DocumentEncoding::Utf8},
    {"csUTF8", DocumentEncoding::Utf8},
    {"EUCJP", DocumentEncoding::EucJp},
    {"x-euc-jp", DocumentEncoding::EucJp},
    {"csEUCPkdFmtJapanese", DocumentEncoding::EucJp},
    {"csISO2022JP", DocumentEncoding::Iso2022Jp},
};

} // namespace

QByteArray charsetName(DocumentEncoding encoding)
{
    // Utf8WithBom has no row of its own, so without this step its name would come back empty.
    if (encoding == DocumentEncoding::Utf8WithBom)
        encoding = DocumentEncoding::Utf8;
    for (const Charset &charset : charsets) {
        // The first match wins: Cp932 gives "Windows-31J" because that row stands before
        // "Shift_JIS" and the other aliases.
        if (charset.encoding == encoding)
            return charset.name;
    }
    return {};
}

std::optional<DocumentEncoding> encodingOfCharset(QByteArrayView name)
{
    for (const Charset &charset : charsets) {
        // The whole name must match, so "utf-8" is found but the same name with a space around it
        // is not. No row yields Utf8WithBom; whether there is a mark must come from the bytes, as
        // in decodeDocumentIn.
        if (name.compare(charset.name, Qt::CaseInsensitive) == 0)
            return charset.encoding;
    }
    return std::nullopt;
}
