#pragma once

#include <QByteArrayView>
#include <QString>

// The frame every byte-oriented decoder shares. No encoding it serves yields more UTF-16
// units than bytes, so the text is sized once; ASCII is copied as it is, and at every other
// byte `decodeAt(at, end, out)` writes what the bytes from `at` read as and returns where
// the next character starts, at least one byte further.
template <typename DecodeAt> QString decodeBytes(QByteArrayView bytes, DecodeAt decodeAt)
{
    const auto *at = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = at + bytes.size();
    QString text(bytes.size(), Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(text.data());
    char16_t *const begin = out;

    while (at < end) {
        if (*at < 0x80)
            *out++ = *at++;
        else
            at = decodeAt(at, end, out);
    }
    text.truncate(out - begin);
    return text;
}
