// The encoding detector: any bytes, cut by the length limit or not, are read in some
// encoding, and that reading writes back the same bytes (in CP932 the same characters, as
// its duplicate codes come back as the code Windows writes). A reading that decodeValid
// accepts holds no byte that formed no character, the cut character at the limit aside.

#include "fuzzinput.h"

#include "platform/encodings/documentcodec.h"
#include "platform/encodings/encodingdetector.h"

#include <algorithm>

namespace {

bool holdsKeptBytes(QStringView text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const bool cutAtLimit = in.byte() & 1;
    const QByteArray bytes = in.rest();

    const DecodedDocument read = decodeDetected(bytes, cutAtLimit);
    const QByteArray saved = encodeDocument(read.text, read.encoding);
    if (read.encoding == DocumentEncoding::Cp932)
        FUZZ_CHECK(decodeDocumentAs(saved, read.encoding) == read.text);
    else
        FUZZ_CHECK(saved == bytes);

    for (DocumentEncoding encoding : documentEncodings) {
        const std::optional<DecodedDocument> valid = decodeValid(bytes, encoding, cutAtLimit);
        if (!valid)
            continue;
        const QStringView text =
            QStringView(valid->text).chopped(cutAtLimit ? keptTail(valid->text, 3) : 0);
        FUZZ_CHECK(!holdsKeptBytes(text));
    }
    return 0;
}
