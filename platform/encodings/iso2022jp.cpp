#include "iso2022jp.h"

#include "platform/encodings/jis.h"
#include "platform/encodings/keptbytes.h"

#include <optional>

namespace {

constexpr unsigned esc = 0x1B;

enum class Set : uint8_t { Ascii, Roman, Katakana, X0208, X0208Old, X0212 };

struct Designation
{
    QByteArrayView bytes;
    Set set;
    bool written; // the form the encoder writes for the set
};

constexpr Designation designations[] = {
    {"\x1B(B", Set::Ascii, true},    {"\x1B(J", Set::Roman, true},
    {"\x1B(I", Set::Katakana, true}, {"\x1B$B", Set::X0208, true},
    {"\x1B$@", Set::X0208Old, true}, {"\x1B$(D", Set::X0212, true},
    {"\x1B$(B", Set::X0208, false},  {"\x1B$(@", Set::X0208Old, false},
};

const Designation *designationAt(QByteArrayView bytes)
{
    for (const Designation &d : designations) {
        if (bytes.startsWith(d.bytes))
            return &d;
    }
    return nullptr;
}

QByteArrayView writtenDesignation(Set set)
{
    for (const Designation &d : designations) {
        if (d.set == set && d.written)
            return d.bytes;
    }
    return {};
}

struct Decoded
{
    char16_t ch;
    int length;
};

// The character that the bytes at the start of `bytes` stand for in `set`.
std::optional<Decoded> readCharacter(Set set, QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    const unsigned b = uint8_t(bytes[0]);
    if (b >= 0x80 || b == esc)
        return std::nullopt;
    switch (set) {
    case Set::Ascii:
        return Decoded{char16_t(b), 1};
    case Set::Roman:
        return Decoded{b == 0x5C ? u'\u00A5' : b == 0x7E ? u'\u203E' : char16_t(b), 1};
    case Set::Katakana:
        if (b >= 0x21 && b <= 0x5F)
            return Decoded{char16_t(0xFF61 + (b - 0x21)), 1};
        return std::nullopt;
    case Set::X0208:
    case Set::X0208Old:
    case Set::X0212:
        break;
    }
    if (bytes.size() < 2)
        return std::nullopt;
    const unsigned b2 = uint8_t(bytes[1]);
    const auto plane = set == Set::X0212 ? Jis::Plane::X0212 : Jis::Plane::X0208;
    if (b2 >= 0x80)
        return std::nullopt;
    if (const char16_t ch = Jis::toUnicode(plane, b - 0x20, b2 - 0x20))
        return Decoded{ch, 2};
    return std::nullopt;
}

// The designations in force, as the encoder keeps them and the decoder follows them.
struct ShiftState
{
    Set current = Set::Ascii;
    Set single = Set::Ascii; // ASCII or Roman, whichever the text last switched to
    Set kanji = Set::X0208;  // the edition of JIS X 0208 the text last switched to
    bool lastKept = false;   // the last thing written was a kept byte, not a character

    void designate(Set set)
    {
        current = set;
        if (set == Set::Ascii || set == Set::Roman)
            single = set;
        if (set == Set::X0208 || set == Set::X0208Old)
            kanji = set;
    }

    bool holds(char16_t c) const { return holds(current, c); }

    static bool holds(Set set, char16_t c)
    {
        switch (set) {
        case Set::Ascii:
            return c < 0x80 && c != esc;
        case Set::Roman:
            return (c < 0x80 && c != esc && c != 0x5C && c != 0x7E) || c == 0xA5 || c == 0x203E;
        case Set::Katakana:
            return c >= 0xFF61 && c <= 0xFF9F;
        case Set::X0208:
        case Set::X0208Old:
        case Set::X0212: {
            const Jis::Code code = Jis::fromUnicode(c);
            const auto plane = set == Set::X0212 ? Jis::Plane::X0212 : Jis::Plane::X0208;
            return c >= 0x80 && code && code.plane == plane;
        }
        }
        return false;
    }

    // The set the encoder switches to for `c`.
    std::optional<Set> preferred(char16_t c) const
    {
        if (c == esc)
            return std::nullopt;
        if (c == 0x5C || c == 0x7E)
            return Set::Ascii;
        if (c < 0x80)
            return single;
        if (c == 0xA5 || c == 0x203E)
            return Set::Roman;
        if (c >= 0xFF61 && c <= 0xFF9F)
            return Set::Katakana;
        const Jis::Code code = Jis::fromUnicode(c);
        if (!code)
            return std::nullopt;
        return code.plane == Jis::Plane::X0212 ? Set::X0212 : kanji;
    }

    // The encoder returns to a one-byte set at the end of the text unless it has just
    // written kept bytes, which the file had in that state.
    bool returnsAtEnd() const
    {
        return current != Set::Ascii && current != Set::Roman && !lastKept;
    }

    // Whether the encoder, in this state, writes a switch to `set` before the bytes
    // `next` (nothing: the end of the text).
    bool writesSwitch(Set set, QByteArrayView next) const
    {
        if (set == current)
            return false;
        if (next.isEmpty())
            return set == single && returnsAtEnd();
        const auto decoded = readCharacter(set, next);
        return decoded && !holds(decoded->ch) && preferred(decoded->ch) == set;
    }
};

void append(QByteArray &bytes, char16_t c, Set set)
{
    if (c < 0x80) {
        bytes.append(char(c));
    } else if (c == 0xA5) {
        bytes.append('\x5C');
    } else if (c == 0x203E) {
        bytes.append('\x7E');
    } else if (set == Set::Katakana) {
        bytes.append(char(0x21 + (c - 0xFF61)));
    } else {
        const Jis::Code code = Jis::fromUnicode(c);
        bytes.append(char(0x20 + code.row));
        bytes.append(char(0x20 + code.cell));
    }
}

} // namespace

QString decodeIso2022Jp(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    QString text;
    text.reserve(n);
    auto keep = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k)
            text.append(QChar(keptByte(uint8_t(bytes[k]))));
    };

    ShiftState state;
    qsizetype lastCharacterAt = -1;  // where the last character starts in the text
    qsizetype lastCharacterFrom = 0; // and in the bytes, with a switch written before it
    qsizetype switchFrom = -1;       // a switch the encoder writes, just read
    qsizetype i = 0;
    while (i < n) {
        const QByteArrayView rest = bytes.sliced(i);
        if (const Designation *d = uint8_t(rest[0]) == esc ? designationAt(rest) : nullptr) {
            const qsizetype next = i + d->bytes.size();
            if (d->written && state.writesSwitch(d->set, bytes.sliced(next))) {
                switchFrom = i;
            } else {
                keep(i, next);
                state.lastKept = true;
                switchFrom = -1;
            }
            state.designate(d->set);
            i = next;
            continue;
        }
        if (const auto decoded = readCharacter(state.current, rest)) {
            lastCharacterAt = text.size();
            lastCharacterFrom = switchFrom >= 0 ? switchFrom : i;
            text.append(QChar(decoded->ch));
            state.lastKept = false;
            i += decoded->length;
        } else {
            keep(i, i + 1);
            state.lastKept = true;
            ++i;
        }
        switchFrom = -1;
    }
    // A file that ends in a two-byte set without returning: the encoder would add the
    // return, so the last character (and a switch just before it) are kept as bytes.
    if (state.returnsAtEnd() && lastCharacterAt >= 0) {
        text.truncate(lastCharacterAt);
        keep(lastCharacterFrom, n);
    }
    return text;
}

QByteArray encodeIso2022Jp(QStringView text, QString *unencodable)
{
    const auto *p = reinterpret_cast<const char16_t *>(text.data());
    const qsizetype n = text.size();
    QByteArray bytes;
    bytes.reserve(n * 2 + 8);
    UnencodableList lost(unencodable);
    ShiftState state;

    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = p[i];
        if (isKeptByte(c)) {
            // A switch kept as bytes switches the set as it did in the file.
            QByteArray kept;
            for (qsizetype k = i; k < n && k < i + 4 && isKeptByte(p[k]); ++k)
                kept.append(char(p[k] - keptByteBase));
            const Designation *d = c == keptByte(esc) ? designationAt(kept) : nullptr;
            if (d) {
                bytes.append(d->bytes);
                state.designate(d->set);
                i += d->bytes.size() - 1;
            } else {
                bytes.append(char(c - keptByteBase));
            }
            state.lastKept = true;
            continue;
        }
        std::optional<Set> set = state.holds(c) ? state.current : state.preferred(c);
        if (!set) {
            if (isHighSurrogate(c) && i + 1 < n && isLowSurrogate(p[i + 1])) {
                lost.add(QChar::surrogateToUcs4(c, p[i + 1]));
                ++i;
            } else {
                lost.add(c);
            }
            c = u'?';
            set = state.holds(c) ? state.current : state.preferred(c);
        }
        if (*set != state.current) {
            bytes.append(writtenDesignation(*set));
            state.designate(*set);
        }
        append(bytes, c, *set);
        state.lastKept = false;
    }
    if (state.returnsAtEnd()) {
        bytes.append(writtenDesignation(state.single));
        state.designate(state.single);
    }
    return bytes;
}

bool hasIso2022JpDesignation(QByteArrayView bytes)
{
    for (qsizetype i = bytes.indexOf(char(esc)); i >= 0; i = bytes.indexOf(char(esc), i + 1)) {
        const Designation *d = designationAt(bytes.sliced(i));
        if (d && d->set != Set::Ascii)
            return true;
    }
    return false;
}
