/*
 * Ties each DocumentEncoding to its codec, for reading and for writing, and deals with the byte
 * order mark around it. decodeDocument leaves the choice to decodeDetected, which calls back into
 * decodeDocumentAs once it has settled on an encoding. Both directions take the mark from
 * byteOrderMark, so the bytes that reading strips are the ones that writing puts in front.
 */
#include "documentcodec.h"

#include "cp932.h"
#include "encodingdetector.h"
#include "eucjp.h"
#include "iso2022jp.h"
#include "utf16.h"
#include "utf8.h"

DecodedDocument decodeDocument(QByteArrayView bytes, bool cutAtLimit)
{
    return decodeDetected(bytes, cutAtLimit);
}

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
    // The mark is optional here: bytes without it are read from their first byte. FF FE 41 00 read
    // as Utf16LE leaves 41 00 for the decoder.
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
    // Cp932 falls out to the return at the end, which gives the function a result on every path.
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
        // The UTF-16 branches do not pass `unencodable` on, so the caller's list stays as it was.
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
