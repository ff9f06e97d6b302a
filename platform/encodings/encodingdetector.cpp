#include "encodingdetector.h"

#include "platform/encodings/iso2022jp.h"
#include "platform/encodings/japanesetext.h"
#include "platform/encodings/keptbytes.h"
#include "platform/encodings/utf8.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr std::array markedEncodings = {DocumentEncoding::Utf8WithBom, DocumentEncoding::Utf16LE,
                                        DocumentEncoding::Utf16BE};

// The readings are weighed on the bytes up to this many beyond ASCII: more evidence than
// any real text needs, and the cost of detection stays small for a long document.
constexpr qsizetype weighedBytes = 4096;

// Costs in quarter bits, beside the text model's (japanesetext.h).
// A byte that forms no character: rarer than any character of real text, yet one such
// byte does not outweigh the evidence of a few characters.
constexpr qint64 keptByteCost = 160;
// Bytes that are valid UTF-8 with a multi-byte sequence seldom come about by chance.
constexpr qint64 validUtf8Gain = 24;
// EUC-JP is less common than CP932, the program's own encoding.
constexpr qint64 eucJpCost = 4;

bool isSevenBit(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char b) { return uint8_t(b) < 0x80; });
}

// The length of the first part of `bytes` that holds `count` bytes beyond ASCII, or all
// of them.
qsizetype prefixWithEightBitBytes(QByteArrayView bytes, qsizetype count)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype seen = 0;
    for (qsizetype i = 0; i < n; ++i) {
        seen += p[i] >> 7;
        if (seen == count)
            return i + 1;
    }
    return n;
}

struct Candidate
{
    DocumentEncoding encoding;
    TextKind kind;
    qsizetype longestCut; // the bytes of the longest character that a limit can cut
    QString text = {};
    qint64 cost = 0;
};

} // namespace

DecodedDocument decodeDetected(QByteArrayView bytes, bool cutAtLimit)
{
    for (DocumentEncoding encoding : markedEncodings) {
        if (bytes.startsWith(byteOrderMark(encoding)))
            return {decodeDocumentAs(bytes, encoding), encoding};
    }
    const bool iso2022Jp = hasIso2022JpDesignation(bytes);
    if (isSevenBit(bytes)) {
        const DocumentEncoding encoding =
            iso2022Jp ? DocumentEncoding::Iso2022Jp : DocumentEncoding::Cp932;
        return {decodeDocumentAs(bytes, encoding), encoding};
    }

    // In the order that settles a tie: CP932, the program's own encoding, first.
    std::array<Candidate, 4> candidates = {{
        {DocumentEncoding::Cp932, TextKind::WindowsJapanese, 1},
        {DocumentEncoding::Utf8, TextKind::AnyScript, 3},
        {DocumentEncoding::EucJp, TextKind::Japanese, 2},
        {DocumentEncoding::Iso2022Jp, TextKind::Japanese, 0},
    }};
    const qsizetype count = iso2022Jp ? 4 : 3;

    // A long document is weighed on its first part, and a character that the end of that
    // part (or the length limit) cuts counts against no reading.
    const QByteArrayView weighed = bytes.first(prefixWithEightBitBytes(bytes, weighedBytes));
    const bool cut = cutAtLimit || weighed.size() < bytes.size();
    for (qsizetype i = 0; i < count; ++i) {
        Candidate &c = candidates[i];
        c.text = decodeDocumentAs(weighed, c.encoding);
        const QStringView read =
            QStringView(c.text).chopped(cut ? keptTail(c.text, c.longestCut) : 0);
        // A reading with no character beyond ASCII has shown nothing of its encoding (its
        // other bytes formed none, or were cut).
        const TextCost text = textCost(read, c.kind);
        if (c.encoding != DocumentEncoding::Cp932 && text.beyondAscii == 0) {
            c.cost = std::numeric_limits<qint64>::max();
            continue;
        }
        c.cost = text.cost + text.keptBytes * keptByteCost;
        if (c.encoding == DocumentEncoding::Utf8 && text.keptBytes == 0)
            c.cost -= validUtf8Gain;
        if (c.encoding == DocumentEncoding::EucJp)
            c.cost += eucJpCost;
    }
    const auto best =
        std::min_element(candidates.begin(), candidates.begin() + count,
                         [](const Candidate &a, const Candidate &b) { return a.cost < b.cost; });
    if (weighed.size() < bytes.size())
        return {decodeDocumentAs(bytes, best->encoding), best->encoding};
    return {std::move(best->text), best->encoding};
}
