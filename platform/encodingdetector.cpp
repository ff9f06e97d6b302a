/*
 * Settles the encoding in stages: a byte order mark, then the seven-bit test, then a contest
 * between the candidates that remain. In the contest each candidate decodes the whole input and is
 * scored on its text, and the winner's text is handed out without decoding again. CP932 always
 * takes part, so there is always a winner.
 */
#include "encodingdetector.h"

#include "eucjp.h"
#include "iso2022jp.h"
#include "japanesetext.h"
#include "keptbytes.h"
#include "utf8.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr std::array markedEncodings = {DocumentEncoding::Utf8WithBom, DocumentEncoding::Utf16LE,
                                        DocumentEncoding::Utf16BE};

bool isSevenBit(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char b) { return uint8_t(b) < 0x80; });
}

struct Candidate
{
    DocumentEncoding encoding;
    // One less than the longest character: 1 for CP932, 2 for EUC-JP, 3 for UTF-8.
    qsizetype longestCut; // the bytes of the longest character that a limit can cut
    QString text = {};
    qsizetype undecoded = 0;
    int cost = 0;
};

// How many kept bytes end `text`, up to `most`: a character that a limit cut short.
qsizetype cutTail(QStringView text, qsizetype most)
{
    qsizetype tail = 0;
    while (tail < most && tail < text.size() && isKeptByte(text[text.size() - 1 - tail].unicode()))
        ++tail;
    return tail;
}

} // namespace

DecodedDocument decodeDetected(QByteArrayView bytes, bool cutAtLimit)
{
    for (DocumentEncoding encoding : markedEncodings) {
        if (bytes.startsWith(byteOrderMark(encoding)))
            return {decodeDocumentAs(bytes, encoding), encoding};
    }
    // Empty input passes this test as well and comes out as Cp932.
    if (isSevenBit(bytes)) {
        const DocumentEncoding encoding =
            hasIso2022JpDesignation(bytes) ? DocumentEncoding::Iso2022Jp : DocumentEncoding::Cp932;
        return {decodeDocumentAs(bytes, encoding), encoding};
    }

    // In the order that settles a tie: CP932, the program's own encoding, first.
    std::vector<Candidate> candidates{{DocumentEncoding::Cp932, 1}};
    const Utf8Scan utf8 = scanUtf8(bytes);
    if (utf8.wellFormed && utf8.hasMultiByte && (utf8.cutTail == 0 || cutAtLimit))
        candidates.push_back({DocumentEncoding::Utf8, 3});
    const EucJpScan eucJp = scanEucJp(bytes);
    if (eucJp.wellFormed && (eucJp.cutTail == 0 || cutAtLimit))
        candidates.push_back({DocumentEncoding::EucJp, 2});

    for (Candidate &c : candidates) {
        c.text = decodeDocumentAs(bytes, c.encoding);
        // A lone candidate wins whatever its score, so the scoring is skipped.
        if (candidates.size() > 1) {
            // The cut character is left out of both measures. UTF-8 text that the limit ends at E3
            // 81 has two kept bytes there, and they count neither as undecoded nor towards the
            // cost.
            const QStringView read =
                QStringView(c.text).chopped(cutAtLimit ? cutTail(c.text, c.longestCut) : 0);
            c.undecoded = std::count_if(read.begin(), read.end(),
                                        [](QChar ch) { return isKeptByte(ch.unicode()); });
            c.cost = implausibility(read);
        }
    }
    // The cost matters only between equal `undecoded` counts. min_element returns the first of
    // equal elements, so the order of the pushes above is what settles a tie.
    const auto best = std::min_element(
        candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
            return a.undecoded != b.undecoded ? a.undecoded < b.undecoded : a.cost < b.cost;
        });
    return {std::move(best->text), best->encoding};
}
