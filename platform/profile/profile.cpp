#include "profile.h"

#include "platform/encodings/cp932.h"
#include "platform/encodings/documentcodec.h"
#include "platform/encodings/utf8.h"
#include "platform/files/atomicfile.h"
#include "platform/files/filelock.h"
#include "platform/files/filepath.h"

#include <QFileInfo>

#include <optional>

// The file is handled as code units (bytes, or 16-bit units in a UTF-16 file), split
// into lines at CR, LF or CR LF. The units that matter to the format (brackets aside:
// CR, LF, space, tab, Ctrl+Z, '=', quotes, NUL) are ASCII and never occur as the second
// byte of a CP932 character, so lines are found, trimmed and split at '=' on the units;
// names and values are decoded to compare and return them. Positions are byte offsets.
// Lines that the writer does not change are copied byte for byte.

namespace {

// The encodings a profile file comes in: CP932, or what its byte order mark names.
using Encoding = DocumentEncoding;

// How long a write waits for another writer of the same file before it goes ahead. A
// writer that outlasts it has hung, and later writes of this run do not wait for it again
// (FileLock), so that it costs the whole run this long once, not every value written.
constexpr std::chrono::milliseconds lockPatience(2000);

bool isBlankUnit(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\x1A';
}

bool isBlank(QChar c)
{
    return isBlankUnit(c.unicode());
}

QString trimBlanks(const QString &s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.mid(begin, end - begin);
}

// Names match ignoring the case of ASCII letters only.
bool sameName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= u'A' && x <= u'Z')
            x += 32;
        if (y >= u'A' && y <= u'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

// A profile's UTF-16LE is read unit by unit, a lone surrogate included, and a lone
// surrogate is written as '?' and reported: a value is text to its caller. The document
// codec instead keeps such units as the bytes they came in, so that a file saves back whole.
QString decodeUtf16le(QByteArrayView bytes)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(uchar(bytes[2 * i]) | uchar(bytes[2 * i + 1]) << 8));
    return text;
}

// An unpaired surrogate is written as '?' and appended to `unencodable`.
QByteArray encodeUtf16le(QStringView text, QString *unencodable)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        const bool paired =
            (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ||
            (QChar::isLowSurrogate(c) && i > 0 && text[i - 1].isHighSurrogate());
        if (QChar::isSurrogate(c) && !paired) {
            if (unencodable && !unencodable->contains(QChar(c)))
                *unencodable += QChar(c);
            c = u'?';
        }
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    return bytes;
}

struct Span
{
    qsizetype begin = 0;
    qsizetype end = 0;
};

struct Line
{
    qsizetype begin = 0; // first byte
    qsizetype end = 0;   // end of the content, before the line break
    qsizetype next = 0;  // first byte of the following line
};

// A profile file as the reader and the writer see it.
class ProfileFile
{
public:
    explicit ProfileFile(QByteArray bytes) : m_bytes(std::move(bytes))
    {
        if (m_bytes.startsWith(byteOrderMark(Encoding::Utf16LE))) {
            m_encoding = Encoding::Utf16LE;
            m_width = 2;
            m_bodyBegin = 2;
        } else if (m_bytes.startsWith(byteOrderMark(Encoding::Utf8WithBom))) {
            m_encoding = Encoding::Utf8WithBom;
            m_bodyBegin = 3;
        }
        // A last byte that makes no whole unit stays behind the text, as it is.
        m_bodyEnd = m_bodyBegin + (m_bytes.size() - m_bodyBegin) / m_width * m_width;
        // A Ctrl+Z that ends the file marks its end; new lines go in before it.
        while (m_bodyEnd > m_bodyBegin && unit(m_bodyEnd - m_width) == u'\x1A')
            m_bodyEnd -= m_width;
        splitLines();
    }

    const QByteArray &bytes() const { return m_bytes; }
    Encoding encoding() const { return m_encoding; }
    qsizetype bodyEnd() const { return m_bodyEnd; }
    const std::vector<Line> &lines() const { return m_lines; }

    QByteArrayView view(Span s) const
    {
        return QByteArrayView(m_bytes.constData() + s.begin, s.end - s.begin);
    }

    QString decode(Span s) const { return decodeBytes(view(s)); }

    QByteArray encode(QStringView text, QString *unencodable = nullptr) const
    {
        if (m_encoding == Encoding::Utf16LE)
            return encodeUtf16le(text, unencodable);
        if (m_encoding == Encoding::Utf8WithBom)
            return encodeUtf8(text, unencodable);
        return encodeCp932(text, unencodable);
    }

    // The characters of `text` that the file would not give back as they are, each once;
    // empty when it keeps `text`. Besides characters without a code, a CP932 file cannot
    // keep kept bytes that would join what follows them, nor a lead byte left alone at
    // the end, which Windows pairs with the line end or the closing quote behind it.
    QString charactersNotKept(QStringView text) const
    {
        QString unencodable;
        const QByteArray bytes = encode(text, &unencodable);
        if (!unencodable.isEmpty())
            return unencodable;
        const bool loneLead = m_encoding == Encoding::Cp932 && endsInLoneLeadByte(bytes);
        if (decodeBytes(bytes) == text && !loneLead)
            return {};
        QString keptBytes;
        for (QChar c : text) {
            if (c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF && !keptBytes.contains(c))
                keptBytes += c;
        }
        return keptBytes.isEmpty() ? text.toString() : keptBytes;
    }

    bool keeps(QStringView text) const { return charactersNotKept(text).isEmpty(); }

    Span trimmed(qsizetype begin, qsizetype end) const
    {
        while (begin < end && isBlankUnit(unit(begin)))
            begin += m_width;
        while (end > begin && isBlankUnit(unit(end - m_width)))
            end -= m_width;
        return {begin, end};
    }

    // The section name of a header line: '[' first, the name up to the line's last ']'
    // (found by character, so a ']' that is the second byte of a character is not one),
    // trimmed, and ending before a NUL as a C string would.
    std::optional<QString> sectionName(const Line &line) const
    {
        const Span t = trimmed(line.begin, line.end);
        if (t.begin == t.end || unit(t.begin) != u'[')
            return std::nullopt;
        const QString rest = decode({t.begin + m_width, t.end});
        const qsizetype close = rest.lastIndexOf(u']');
        if (close < 0)
            return std::nullopt;
        QString name = trimBlanks(rest.left(close));
        const qsizetype nul = name.indexOf(QChar(0));
        if (nul >= 0)
            name.truncate(nul);
        return name;
    }

    // Where the first '=' of a line is, or -1 on a line that holds none.
    qsizetype equalsSign(const Line &line) const { return find(u'=', {line.begin, line.end}); }

    // The name of an entry line whose name ends at `nameEnd` (its '=', or the line's end
    // on a line without one): trimmed, and ending before a NUL as a C string would.
    Span keyName(const Line &line, qsizetype nameEnd) const
    {
        return untilNul(trimmed(line.begin, nameEnd));
    }

    // The bytes of a key line's value: trimmed, ending before a NUL as a C string would,
    // and then one pair of matching quotes removed (so a NUL between them leaves both).
    Span valueBytes(const Line &line, qsizetype equals) const
    {
        Span v = untilNul(trimmed(equals + m_width, line.end));
        if (v.end - v.begin >= 2 * m_width) {
            const char16_t first = unit(v.begin);
            if ((first == u'"' || first == u'\'') && unit(v.end - m_width) == first) {
                v.begin += m_width;
                v.end -= m_width;
            }
        }
        return v;
    }

    // Where the value of a key line begins: behind its '=' and the spaces and tabs after it.
    qsizetype valueStart(const Line &line, qsizetype equals) const
    {
        qsizetype at = equals + m_width;
        while (at < line.end && (unit(at) == u' ' || unit(at) == u'\t'))
            at += m_width;
        return at;
    }

    bool bodyEndsWithLineBreak() const
    {
        if (m_bodyEnd == m_bodyBegin)
            return true;
        const char16_t last = unit(m_bodyEnd - m_width);
        return last == u'\r' || last == u'\n';
    }

private:
    char16_t unit(qsizetype at) const
    {
        if (m_width == 1)
            return uchar(m_bytes[at]);
        return char16_t(uchar(m_bytes[at]) | uchar(m_bytes[at + 1]) << 8);
    }

    qsizetype find(char16_t c, Span s) const
    {
        for (qsizetype at = s.begin; at < s.end; at += m_width) {
            if (unit(at) == c)
                return at;
        }
        return -1;
    }

    Span untilNul(Span s) const
    {
        const qsizetype nul = find(u'\0', s);
        return {s.begin, nul < 0 ? s.end : nul};
    }

    QString decodeBytes(QByteArrayView bytes) const
    {
        if (m_encoding == Encoding::Utf16LE)
            return decodeUtf16le(bytes);
        if (m_encoding == Encoding::Utf8WithBom)
            return decodeUtf8(bytes);
        return decodeCp932(bytes);
    }

    void splitLines()
    {
        qsizetype i = m_bodyBegin;
        while (i < m_bodyEnd) {
            Line line;
            line.begin = i;
            while (i < m_bodyEnd && unit(i) != u'\r' && unit(i) != u'\n')
                i += m_width;
            line.end = i;
            if (i < m_bodyEnd) {
                if (unit(i) == u'\r' && i + m_width < m_bodyEnd && unit(i + m_width) == u'\n')
                    i += 2 * m_width;
                else
                    i += m_width;
            }
            line.next = i;
            m_lines.push_back(line);
        }
    }

    QByteArray m_bytes;
    Encoding m_encoding = Encoding::Cp932;
    qsizetype m_width = 1;
    qsizetype m_bodyBegin = 0;
    qsizetype m_bodyEnd = 0;
    std::vector<Line> m_lines;
};

// What the search for a key found: indexes into lines(), -1 when missing.
struct Location
{
    qsizetype header = -1;
    qsizetype key = -1;
    qsizetype equals = -1;      // -1 on a key's line without '=', which holds no value
    qsizetype lastContent = -1; // the section's last line that is not blank
};

// Only the first section of the name is searched, and the first line of the key wins.
// As for Windows, a line without '=' names a key that has no value.
Location locate(const ProfileFile &file, const QString &section, const QString &key)
{
    Location at;
    const auto &lines = file.lines();
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        const Line &line = lines[i];
        if (const auto name = file.sectionName(line)) {
            if (at.header >= 0)
                break;
            if (sameName(*name, section))
                at.header = at.lastContent = i;
            continue;
        }
        if (at.header < 0)
            continue;
        const Span t = file.trimmed(line.begin, line.end);
        if (t.begin == t.end)
            continue;
        at.lastContent = i;
        if (at.key >= 0)
            continue;
        const qsizetype equals = file.equalsSign(line);
        const Span name = file.keyName(line, equals >= 0 ? equals : line.end);
        if (sameName(file.decode(name), key)) {
            at.key = i;
            at.equals = equals;
        }
    }
    return at;
}

// The file's bytes, or nothing when it is missing; false when it exists but cannot be
// read as a plain file (a folder, a device, no permission).
bool readProfileBytes(const QString &path, std::optional<QByteArray> *bytes)
{
    return readFileBytes(FilePath::fromText(path), bytes);
}

// The longest start of `text` whose CP932 form fits in `limit` bytes; characters are
// kept whole.
QString cutToCp932Bytes(const QString &text, qsizetype limit)
{
    qsizetype used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype width =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                             : 1;
        const qsizetype bytes = encodeCp932(QStringView(text).sliced(i, width)).size();
        if (used + bytes > limit)
            break;
        used += bytes;
        i += width;
    }
    return text.left(i);
}

// A value as it is written after '=': every line break a space, so that no value can
// end its line or start a section, and inside double quotes when the reader would
// otherwise drop some of it (blanks at either end, a pair of surrounding quotes).
QString valueAsWritten(const QString &value)
{
    if (value.isEmpty())
        return value;
    const QChar first = value.front();
    const QChar last = value.back();
    const bool quoted = value.size() >= 2 && first == last && (first == u'"' || first == u'\'');
    if (isBlank(first) || isBlank(last) || quoted)
        return u'"' + value + u'"';
    return value;
}

QString singleLineValue(const QString &value)
{
    QString v = value;
    const qsizetype nul = v.indexOf(QChar(0));
    if (nul >= 0)
        v.truncate(nul);
    v.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    v.replace(u'\r', u' ');
    v.replace(u'\n', u' ');
    return v;
}

bool hasLineBreakOrNul(const QString &s)
{
    return s.contains(u'\r') || s.contains(u'\n') || s.contains(QChar(0));
}

bool validSection(const QString &name)
{
    return !name.isEmpty() && !name.contains(u']') && !hasLineBreakOrNul(name);
}

bool validKey(const QString &name)
{
    return !name.isEmpty() && !name.contains(u'=') && !name.startsWith(u'[') &&
           !hasLineBreakOrNul(name);
}

// The value of `key` in `section` (names trimmed) as a buffer of `limit` + 1 bytes holds
// it, or nothing when the section or the key is missing or the key has no value.
std::optional<QString> storedValue(const ProfileFile &profile, const QString &section,
                                   const QString &key, qsizetype limit)
{
    const Location at = locate(profile, section, key);
    if (at.key < 0 || at.equals < 0)
        return std::nullopt;
    Span value = profile.valueBytes(profile.lines()[at.key], at.equals);
    if (profile.encoding() != Encoding::Cp932)
        return cutToCp932Bytes(profile.decode(value), limit);
    // A lead byte without its second byte, where the buffer cut a character in half or
    // where the file itself ends the value so, is not part of the value: written back, it
    // would take the line end into a character for Windows.
    value.end = std::min(value.end, value.begin + limit);
    if (endsInLoneLeadByte(profile.view(value)))
        --value.end;
    return profile.decode(value);
}

} // namespace

QString readProfileString(const QString &file, const QString &section, const QString &key,
                          const QString &defaultValue, int bufferSize)
{
    if (bufferSize <= 0)
        return QString();
    const qsizetype limit = bufferSize - 1;

    std::optional<QByteArray> bytes;
    const QString sectionName = trimBlanks(section);
    const QString keyName = trimBlanks(key);
    if (sectionName.isEmpty() || keyName.isEmpty() || !readProfileBytes(file, &bytes) || !bytes) {
        return cutToCp932Bytes(defaultValue, limit);
    }
    return storedValue(ProfileFile(std::move(*bytes)), sectionName, keyName, limit)
        .value_or(cutToCp932Bytes(defaultValue, limit));
}

namespace {

// The new bytes of the file with `value` stored under `key` in `section`, or nothing
// when the file cannot keep them.
std::optional<QByteArray> withValue(const ProfileFile &profile, const QString &section,
                                    const QString &key, const QString &value)
{
    // Names and the value must come back as they are written: a character that the file's
    // encoding cannot hold would come back as '?', a kept byte could join the next byte
    // (the header's ']' among them) into another character, and a lone lead byte at the
    // end of a name or value would join the character behind it.
    if (!profile.keeps(u'[' + section + u']') || !profile.keeps(section) || !profile.keeps(key) ||
        !profile.keeps(value))
        return std::nullopt;

    const Location at = locate(profile, section, key);
    const QByteArray &old = profile.bytes();
    const QByteArray lineEnd = profile.encode(u"\r\n");

    if (at.key >= 0) {
        const Line &line = profile.lines()[at.key];
        if (at.equals < 0) {
            // A key without '=' gets one, and its value behind it.
            const qsizetype nameEnd = profile.trimmed(line.begin, line.end).end;
            return old.left(nameEnd) + profile.encode(u'=' + valueAsWritten(value)) +
                   old.sliced(line.end);
        }
        if (profile.decode(profile.valueBytes(line, at.equals)) == value)
            return old;
        // The key's line keeps everything up to the value; the old value and the blanks
        // behind it give way to the new one.
        const qsizetype valueBegin = profile.valueStart(line, at.equals);
        return old.left(valueBegin) + profile.encode(valueAsWritten(value)) + old.sliced(line.end);
    }

    const QByteArray keyLine = profile.encode(key + u'=' + valueAsWritten(value)) + lineEnd;
    if (at.header >= 0) {
        // After the section's last line that holds anything, so that blank lines between
        // it and the next section stay where they are.
        const Line &last = profile.lines()[at.lastContent];
        QByteArray out = old.left(last.next);
        if (last.next == last.end)
            out += lineEnd;
        return out + keyLine + old.sliced(last.next);
    }
    QByteArray out = old.left(profile.bodyEnd());
    if (!profile.bodyEndsWithLineBreak())
        out += lineEnd;
    return out + profile.encode(u'[' + section + u']') + lineEnd + keyLine +
           old.sliced(profile.bodyEnd());
}

// The lock file that writers of `file` take turns on: hidden, beside it.
QString lockPathOf(const QString &file)
{
    const QFileInfo info(file);
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".lock");
}

// Stores `value` as writeProfileString describes; with `readBuffer`, only while the key
// still reads as `value` through a buffer of that many bytes (a missing key as empty).
bool storeValue(const QString &file, const QString &section, const QString &key,
                const QString &value, std::optional<int> readBuffer)
{
    const QString sectionName = trimBlanks(section);
    const QString keyName = trimBlanks(key);
    if (!validSection(sectionName) || !validKey(keyName))
        return false;

    // Another process may replace the file between this read and the rename below, and
    // its value would be lost: writers take turns from the read to the rename.
    const FileLock lock(lockPathOf(file), lockPatience);
    std::optional<QByteArray> bytes;
    if (!readProfileBytes(file, &bytes))
        return false;
    const ProfileFile profile(bytes.value_or(QByteArray()));
    if (readBuffer &&
        storedValue(profile, sectionName, keyName, *readBuffer - 1).value_or(QString()) != value)
        return false;
    const std::optional<QByteArray> out =
        withValue(profile, sectionName, keyName, singleLineValue(value));
    if (!out)
        return false;
    if (bytes && *out == *bytes)
        return true;
    return !writeFileAtomically(FilePath::fromText(file), *out).failed();
}

} // namespace

bool writeProfileString(const QString &file, const QString &section, const QString &key,
                        const QString &value)
{
    return storeValue(file, section, key, value, std::nullopt);
}

bool rewriteProfileString(const QString &file, const QString &section, const QString &key,
                          const QString &value, int bufferSize)
{
    return bufferSize > 0 && storeValue(file, section, key, value, bufferSize);
}

QString profileCharactersNotKept(const QString &file, const QString &value)
{
    std::optional<QByteArray> bytes;
    readProfileBytes(file, &bytes);
    return ProfileFile(bytes.value_or(QByteArray())).charactersNotKept(singleLineValue(value));
}

bool createProfileFile(const QString &file, const QByteArray &bytes)
{
    const FileLock lock(lockPathOf(file), lockPatience);
    return !fileExists(FilePath::fromText(file), Links::Followed) &&
           !writeFileAtomically(FilePath::fromText(file), bytes).failed();
}
