// The profile reader and writer: any bytes as Data.ini, then reads and writes of random
// sections, keys and values, in CP932, UTF-8 and UTF-16LE files. Nothing crashes; a write that is
// accepted reads back as written (its first 254 bytes) and leaves every other line of the file as
// it was, along with every value written before it; a refused write leaves the file untouched; a
// read never gives more than its buffer holds.

#include "fuzzinput.h"

#include "platform/encodings/cp932.h"
#include "platform/encodings/utf8.h"
#include "platform/profile/profile.h"

#include <QFile>
#include <QHash>

#include <cstdlib>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The module ini's buffer: 254 bytes and a NUL.
constexpr int valueBuffer = 255;
constexpr qsizetype valueLimit = valueBuffer - 1;

const QString fileName = u"Data.ini"_s;
const QByteArray utf8Mark = "\xEF\xBB\xBF"_ba;
const QByteArray utf16Mark = "\xFF\xFE"_ba;

enum class Encoding { Cp932, Utf8, Utf16 };

Encoding encodingOf(const QByteArray &file)
{
    if (file.startsWith(utf16Mark))
        return Encoding::Utf16;
    return file.startsWith(utf8Mark) ? Encoding::Utf8 : Encoding::Cp932;
}

bool hasUnpairedSurrogate(const QString &s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
        else if (s[i].isSurrogate())
            return true;
    }
    return false;
}

// Characters that matter to the format (blanks, quotes, brackets, '=', line ends, Ctrl+Z,
// NUL), to CP932 (trail bytes 0x5C and 0x5D, half-width katakana, U+3000, characters it
// cannot hold, escaped bytes that may join their neighbours) and to UTF-8 (surrogates).
const QString alphabet = u"ab AZ=[]\t\r\n\"';#\x1A\0"_s
                         u"表ゾあ\u3000ｱ～é😀"_s +
                         QChar(0xDC82) + QChar(0xDCA0) + QChar(0xDCE0);

const QString names[] = {
    u"sevColor"_s, u"setColor"_s, u"usDic"_s, u"SEVCOLOR"_s, u"flg"_s, u"hs1"_s,
    u"lt10"_s,     u"LT10"_s,     u" hs1 "_s, u"表"_s,       u"[x"_s,  u"a]"_s,
    u"k=v"_s,      QString(),     u"\t"_s,    u";c"_s,
};

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\x1A';
}

QString trimmed(const QString &s)
{
    qsizetype begin = 0, end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.mid(begin, end - begin);
}

// Names are the same when they differ only in the case of ASCII letters.
QString folded(const QString &name)
{
    QString f = trimmed(name);
    for (QChar &c : f) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return f;
}

// Whether the file gives `s` back as it is written; in CP932 that also needs every lead
// byte to have its second byte, as Windows pairs a lone one with what follows.
bool comesBack(const QString &s, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf16:
        return !hasUnpairedSurrogate(s);
    case Encoding::Utf8:
        return decodeUtf8(encodeUtf8(s)) == s;
    case Encoding::Cp932:
        break;
    }
    const QByteArray bytes = encodeCp932(s);
    return decodeCp932(bytes) == s && !endsInLoneLeadByte(bytes);
}

bool hasLineBreakOrNul(const QString &s)
{
    return s.contains(u'\r') || s.contains(u'\n') || s.contains(QChar(0));
}

// The value as the writer stores it: up to a NUL, each CR LF, CR or LF a space.
QString storedForm(QString value)
{
    const qsizetype nul = value.indexOf(QChar(0));
    if (nul >= 0)
        value.truncate(nul);
    value.replace(u"\r\n"_s, u" "_s);
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value;
}

// What a read of 254 bytes gives for a stored value: its first 254 bytes in a CP932 file,
// less a lead byte that lost its second byte; in a UTF-8 or UTF-16 file the longest run of
// whole characters whose CP932 form fits them.
QString readForm(const QString &value, Encoding encoding)
{
    if (encoding == Encoding::Cp932) {
        QByteArray bytes = encodeCp932(value).left(valueLimit);
        if (endsInLoneLeadByte(bytes))
            bytes.chop(1);
        return decodeCp932(bytes);
    }
    qsizetype used = 0, i = 0;
    while (i < value.size()) {
        const qsizetype width =
            value[i].isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate() ? 2
                                                                                                : 1;
        used += encodeCp932(QStringView(value).sliced(i, width)).size();
        if (used > valueLimit)
            break;
        i += width;
    }
    return value.left(i);
}

struct Line
{
    QByteArray content;
    QByteArray end; // CR LF, CR, LF or nothing
    bool operator==(const Line &) const = default;
};

// A profile file as lines: the byte order mark and the closing Ctrl+Z run apart.
struct Layout
{
    QByteArray mark;
    QList<Line> lines;
    QByteArray tail;
};

// The file's code units: bytes, or 16-bit units in a UTF-16 file.
struct Units
{
    const QByteArray &bytes;
    qsizetype width;

    char16_t at(qsizetype i) const
    {
        return width == 1 ? uchar(bytes[i]) : char16_t(uchar(bytes[i]) | uchar(bytes[i + 1]) << 8);
    }
};

Layout layoutOf(const QByteArray &bytes)
{
    Layout layout;
    const Encoding encoding = encodingOf(bytes);
    const Units u{bytes, encoding == Encoding::Utf16 ? 2 : 1};
    const qsizetype w = u.width;
    qsizetype begin = 0;
    if (encoding != Encoding::Cp932) {
        layout.mark = encoding == Encoding::Utf16 ? utf16Mark : utf8Mark;
        begin = layout.mark.size();
    }
    qsizetype end = begin + (bytes.size() - begin) / w * w;
    while (end > begin && u.at(end - w) == u'\x1A')
        end -= w;
    layout.tail = bytes.mid(end);
    for (qsizetype i = begin; i < end;) {
        qsizetype stop = i;
        while (stop < end && u.at(stop) != u'\r' && u.at(stop) != u'\n')
            stop += w;
        qsizetype next = stop;
        if (next < end)
            next += (u.at(next) == u'\r' && next + w < end && u.at(next + w) == u'\n') ? 2 * w : w;
        layout.lines.append({bytes.mid(i, stop - i), bytes.mid(stop, next - stop)});
        i = next;
    }
    return layout;
}

// Where the first '=' of a line is, or -1; with the line's last unit that is no blank.
qsizetype equalsOf(const QByteArray &line, qsizetype width, qsizetype *contentEnd)
{
    const Units u{line, width};
    *contentEnd = line.size();
    while (*contentEnd > 0 && isBlank(QChar(u.at(*contentEnd - width))))
        *contentEnd -= width;
    for (qsizetype i = 0; i < line.size(); i += width) {
        if (u.at(i) == u'=')
            return i;
    }
    return -1;
}

// Whether `after` is `before` with the key's line changed (everything up to its '=' kept;
// a line without '=' keeps everything up to its trailing blanks and gains one) or with a
// key line, and perhaps a section header before it, put in. The last line of a file that
// does not end in a line break may gain a CR LF.
bool changesOneEntry(const QByteArray &before, const QByteArray &after)
{
    const Layout a = layoutOf(before);
    const Layout b = layoutOf(after);
    if (a.mark != b.mark || a.tail != b.tail)
        return false;
    const qsizetype w = encodingOf(before) == Encoding::Utf16 ? 2 : 1;
    const QByteArray crLf = w == 2 ? "\r\0\n\0"_ba : "\r\n"_ba;
    const qsizetype n = a.lines.size(), m = b.lines.size();
    qsizetype prefix = 0;
    while (prefix < n && prefix < m &&
           (a.lines[prefix] == b.lines[prefix] ||
            (prefix == n - 1 && a.lines[prefix].end.isEmpty() &&
             b.lines[prefix].content == a.lines[prefix].content && b.lines[prefix].end == crLf)))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < n - prefix && suffix < m - prefix &&
           a.lines[n - 1 - suffix] == b.lines[m - 1 - suffix])
        ++suffix;
    const qsizetype removed = n - prefix - suffix, added = m - prefix - suffix;
    if (removed == 0)
        return added <= 2;
    if (removed != 1 || added != 1)
        return false;
    const QByteArray &old = a.lines[prefix].content;
    const QByteArray &now = b.lines[prefix].content;
    qsizetype contentEnd = 0;
    const qsizetype equals = equalsOf(old, w, &contentEnd);
    if (equals >= 0)
        return now.startsWith(old.left(equals + w));
    qsizetype unused = 0;
    return now.startsWith(old.left(contentEnd)) && equalsOf(now, w, &unused) == contentEnd;
}

std::optional<QByteArray> contents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

QString pickName(FuzzInput &in)
{
    const uint8_t b = in.byte();
    if (b < 0xC0)
        return names[b % std::size(names)];
    return in.text(12, alphabet);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const QString path = fuzzTemporaryFolder().filePath(fileName);
    QFile::remove(path);
    const QByteArray initial = in.bytes(2048);
    // An empty start is a missing file half of the time.
    if (!initial.isEmpty() || in.byte() % 2) {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(initial) == initial.size());
    }
    const Encoding encoding = encodingOf(initial);

    // Every value written so far, by folded section and key, as a read must give it.
    QHash<std::pair<QString, QString>, QString> written;

    for (int op = 0; op < 24 && !in.atEnd(); ++op) {
        const QString section = pickName(in);
        const QString key = pickName(in);
        const uint8_t what = in.byte();

        if (what < 0x60) {
            const int bufferSize = int(in.below(300));
            const QString fallback = in.text(300, alphabet);
            const QString value = readProfileString(path, section, key, fallback, bufferSize);
            FUZZ_CHECK(encodeCp932(value).size() <= std::max(bufferSize - 1, 0));
            continue;
        }

        const QString value = in.text(what < 0xF0 ? 40 : 400, alphabet);
        const std::optional<QByteArray> before = contents(path);
        const bool stored = writeProfileString(path, section, key, value);
        const std::optional<QByteArray> after = contents(path);
        if (!stored) {
            FUZZ_CHECK(before == after);
        } else {
            FUZZ_CHECK(after.has_value());
            FUZZ_CHECK(changesOneEntry(before.value_or(QByteArray()), *after));
            const QString expected = readForm(storedForm(value), encoding);
            FUZZ_CHECK(readProfileString(path, section, key, u"\x01"_s, valueBuffer) == expected);
            written.insert({folded(section), folded(key)}, expected);
        }

        // The writer refuses only names it cannot store and values that would not come
        // back as they are.
        const QString s = trimmed(section), k = trimmed(key);
        const bool storable = !s.isEmpty() && !s.contains(u']') && !hasLineBreakOrNul(s) &&
                              !k.isEmpty() && !k.contains(u'=') && !k.startsWith(u'[') &&
                              !hasLineBreakOrNul(k) && comesBack(u'[' + s + u']', encoding) &&
                              comesBack(s, encoding) && comesBack(k, encoding) &&
                              comesBack(storedForm(value), encoding);
        FUZZ_CHECK(stored == storable);
    }

    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        const QString value =
            readProfileString(path, it.key().first, it.key().second, u"\x01"_s, valueBuffer);
        FUZZ_CHECK(value == it.value());
    }
    return 0;
}
