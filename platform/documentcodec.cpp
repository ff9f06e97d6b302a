#include "documentcodec.h"

#include "cp932.h"
#include "utf8.h"

namespace {
constexpr char utf8Mark[] = "\xEF\xBB\xBF";
} // namespace

DecodedDocument decodeDocument(QByteArrayView bytes, bool cutAtLimit)
{
    if (bytes.startsWith(QByteArrayView(utf8Mark, 3)))
        return {decodeUtf8(bytes.sliced(3)), DocumentEncoding::Utf8WithBom};

    const Utf8Scan scan = scanUtf8(bytes);
    // A sequence cut off at the end only counts for UTF-8 when the length limit cut it;
    // its bytes then stay in the text as escapes.
    if (scan.wellFormed && scan.hasMultiByte && (scan.cutTail == 0 || cutAtLimit))
        return {decodeUtf8(bytes), DocumentEncoding::Utf8};
    return {decodeCp932(bytes), DocumentEncoding::Cp932};
}

QByteArray encodeDocument(QStringView text, DocumentEncoding encoding, QString *unencodable)
{
    switch (encoding) {
    case DocumentEncoding::Utf8WithBom:
        return QByteArray(utf8Mark, 3) + encodeUtf8(text, unencodable);
    case DocumentEncoding::Utf8:
        return encodeUtf8(text, unencodable);
    case DocumentEncoding::Cp932:
        break;
    }
    return encodeCp932(text, unencodable);
}
