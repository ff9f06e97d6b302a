#pragma once

#include "documentcodec.h"

// Chooses the encoding of a document from its bytes alone, and reads it:
// - a byte order mark (UTF-8, UTF-16LE, UTF-16BE) decides;
// - seven-bit bytes are ISO-2022-JP when they switch to a Japanese set, else CP932 (ASCII);
// - otherwise CP932, UTF-8 (with a multi-byte sequence) and EUC-JP are the candidates
//   whose byte sequences have the right shape; the one with the fewest bytes that do not
//   decode wins, then the one whose text is more plausible as Japanese, CP932 on a tie.
// With `cutAtLimit`, a character cut short at the very end counts against none.
DecodedDocument decodeDetected(QByteArrayView bytes, bool cutAtLimit);
