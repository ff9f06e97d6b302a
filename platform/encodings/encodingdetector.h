#pragma once

#include "platform/encodings/documentcodec.h"

// Chooses the encoding of a document from its bytes alone, and reads it:
// - a byte order mark (UTF-8, UTF-16LE, UTF-16BE) decides;
// - seven-bit bytes are ISO-2022-JP when they switch to a Japanese set, else CP932 (ASCII);
// - otherwise the readings in CP932, UTF-8, EUC-JP (and ISO-2022-JP when the bytes switch
//   to a Japanese set) are weighed by how likely each is as real text, Japanese in the
//   Japanese encodings and any script in UTF-8 (japanesetext.h). A byte that forms no
//   character is one piece of evidence against a reading, however long the text; valid
//   UTF-8 gains a little, as it seldom comes about by chance; CP932 wins a tie.
// With `cutAtLimit` (the bytes end where a length limit cut the file), a character cut
// short at the very end counts against none. A byte order mark is not part of the text,
// and bytes that do not decode are kept reversibly (U+DC00 + byte) in every encoding.
DecodedDocument decodeDetected(QByteArrayView bytes, bool cutAtLimit);
