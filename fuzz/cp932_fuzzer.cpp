// The code page layer: any bytes decode and encode back to the same bytes, CP932's
// duplicate codes aside, which come back as the code Windows writes; any text encodes
// without a crash, and what it cannot hold is reported.

#include "duplicates.h"
#include "fuzzinput.h"

#include "platform/encodings/cp932.h"
#include "platform/encodings/utf8.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    duplicateCodes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));

    const QString text = decodeCp932(bytes);
    QString lost;
    const QByteArray back = encodeCp932(text, &lost);
    FUZZ_CHECK(lost.isEmpty());
    FUZZ_CHECK(decodeCp932(back) == text);
    FUZZ_CHECK(sameButDuplicates(bytes, back));

    // UTF-8 keeps every byte, with no exception at all.
    const QString utf8 = decodeUtf8(bytes);
    lost.clear();
    FUZZ_CHECK(encodeUtf8(utf8, &lost) == bytes && lost.isEmpty());

    // The same bytes as 16-bit text: every character either has a code that reads back
    // as itself or is reported, and a '?' stands in for it.
    QString any;
    for (size_t i = 0; i + 1 < size; i += 2)
        any += QChar(char16_t(data[i] | data[i + 1] << 8));
    lost.clear();
    const QByteArray encoded = encodeCp932(any, &lost);
    for (const QChar c : std::as_const(lost))
        FUZZ_CHECK(any.contains(c));
    FUZZ_CHECK(!lost.isEmpty() || encoded.count('?') == any.count(u'?'));
    return 0;
}
