#include "profile.h"

#include "atomicfile.h"
#include "cp932.h"
#include "utf8.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

// The file is handled as bytes, split into lines at CR, LF or CR LF. The bytes that
// matter to the format (brackets aside: CR, LF, space, tab, Ctrl+Z, '=', quotes) are
// ASCII and never occur as the second byte of a CP932 character, so lines are found,
// trimmed and split at '=' on the bytes; names and values are decoded to compare and
// return them. Lines that the writer does not change are copied byte for byte.

namespace {

constexpr char utf8Mark[] = "\xEF\xBB\xBF";
constexpr char lineEnd[] = "\r\n";

bool isBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\x1A';
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\x1A';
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
        m_utf8 = m_bytes.startsWith(utf8Mark);
        const qsizetype bodyBegin = m_utf8 ? 3 : 0;
        // A Ctrl+Z that ends the file marks its end; new lines go in before it.
        m_bodyEnd = m_bytes.size();
        while (m_bodyEnd > bodyBegin && m_bytes[m_bodyEnd - 1] == '\x1A')
            --m_bodyEnd;
        splitLines(bodyBegin);
    }

    const QByteArray &bytes() const { return m_bytes; }
    bool isUtf8() const { return m_utf8; }
    qsizetype bodyEnd() const { return m_bodyEnd; }
    const std::vector<Line> &lines() const { return m_lines; }

    QString decode(Span s) const
    {
        const QByteArrayView v(m_bytes.constData() + s.begin, s.end - s.begin);
        return m_utf8 ? decodeUtf8(v) : decodeCp932(v);
    }

    QByteArray encode(QStringView text) const
    {
        return m_utf8 ? encodeUtf8(text) : encodeCp932(text);
    }

    // Whether `text` reads back from the file exactly as it is written.
    bool keeps(QStringView text) const
    {
        const QByteArray bytes = encode(text);
        return (m_utf8 ? decodeUtf8(bytes) : decodeCp932(bytes)) == text;
    }

    Span trimmed(qsizetype begin, qsizetype end) const
    {
        while (begin < end && isBlankByte(m_bytes[begin]))
            ++begin;
        while (end > begin && isBlankByte(m_bytes[end - 1]))
            --end;
        return {begin, end};
    }

    // The section name of a header line: '[' first, the name up to the line's last ']'
    // (found by character, so a ']' that is the second byte of a character is not one).
    std::optional<QString> sectionName(const Line &line) const
    {
        const Span t = trimmed(line.begin, line.end);
        if (t.begin == t.end || m_bytes[t.begin] != '[')
            return std::nullopt;
        const QString rest = decode({t.begin + 1, t.end});
        const qsizetype close = rest.lastIndexOf(u']');
        if (close < 0)
            return std::nullopt;
        return trimBlanks(rest.left(close));
    }

    // Where '=' is on a key line, or -1.
    qsizetype equalsSign(const Line &line) const
    {
        const qsizetype at =
            QByteArrayView(m_bytes).sliced(line.begin, line.end - line.begin).indexOf('=');
        return at < 0 ? -1 : line.begin + at;
    }

    QString keyName(const Line &line, qsizetype equals) const
    {
        return decode(trimmed(line.begin, equals));
    }

    // The bytes of a key line's value: trimmed, one pair of matching quotes removed, and
    // ending before a NUL as a C string would.
    Span valueBytes(const Line &line, qsizetype equals) const
    {
        Span v = trimmed(equals + 1, line.end);
        if (v.end - v.begin >= 2) {
            const char first = m_bytes[v.begin];
            if ((first == '"' || first == '\'') && m_bytes[v.end - 1] == first) {
                ++v.begin;
                --v.end;
            }
        }
        const qsizetype nul =
            QByteArrayView(m_bytes).sliced(v.begin, v.end - v.begin).indexOf('\0');
        if (nul >= 0)
            v.end = v.begin + nul;
        return v;
    }

    bool bodyEndsWithLineBreak() const
    {
        const qsizetype bodyBegin = m_utf8 ? 3 : 0;
        if (m_bodyEnd == bodyBegin)
            return true;
        const char last = m_bytes[m_bodyEnd - 1];
        return last == '\r' || last == '\n';
    }

private:
    void splitLines(qsizetype begin)
    {
        const char *p = m_bytes.constData();
        qsizetype i = begin;
        while (i < m_bodyEnd) {
            Line line;
            line.begin = i;
            while (i < m_bodyEnd && p[i] != '\r' && p[i] != '\n')
                ++i;
            line.end = i;
            if (i < m_bodyEnd) {
                if (p[i] == '\r' && i + 1 < m_bodyEnd && p[i + 1] == '\n')
                    i += 2;
                else
                    ++i;
            }
            line.next = i;
            m_lines.push_back(line);
        }
    }

    QByteArray m_bytes;
    bool m_utf8 = false;
    qsizetype m_bodyEnd = 0;
    std::vector<Line> m_lines;
};

// What the search for a key found: indexes into lines(), -1 when missing.
struct Location
{
    qsizetype header = -1;
    qsizetype key = -1;
    qsizetype equals = -1;
    qsizetype lastContent = -1; // the section's last line that is not blank
};

// Only the first section of the name is searched, and the first line of the key wins.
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
        if (equals >= 0 && sameName(file.keyName(line, equals), key)) {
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
    const QFileInfo info(path);
    if (!info.exists()) {
        bytes->reset();
        return true;
    }
    if (!info.isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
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

    const ProfileFile profile(std::move(*bytes));
    const Location at = locate(profile, sectionName, keyName);
    if (at.key < 0)
        return cutToCp932Bytes(defaultValue, limit);

    Span value = profile.valueBytes(profile.lines()[at.key], at.equals);
    if (profile.isUtf8())
        return cutToCp932Bytes(profile.decode(value), limit);
    // A double-byte character cut in half leaves its first byte, which decodes to its
    // escape and so is kept rather than read as a wrong character.
    value.end = std::min(value.end, value.begin + limit);
    return profile.decode(value);
}

bool writeProfileString(const QString &file, const QString &section, const QString &key,
                        const QString &value)
{
    const QString sectionName = trimBlanks(section);
    const QString keyName = trimBlanks(key);
    if (!validSection(sectionName) || !validKey(keyName))
        return false;

    std::optional<QByteArray> bytes;
    if (!readProfileBytes(file, &bytes))
        return false;
    const ProfileFile profile(bytes.value_or(QByteArray()));

    // Names and the value must come back as they are written: a character that the file's
    // encoding cannot hold would come back as '?', and a kept byte could join the next
    // byte (the header's ']' among them) into another character.
    const QString newValue = singleLineValue(value);
    if (!profile.keeps(u'[' + sectionName + u']') || !profile.keeps(keyName) ||
        !profile.keeps(newValue))
        return false;

    const Location at = locate(profile, sectionName, keyName);
    const QByteArray &old = profile.bytes();

    QByteArray out;
    if (at.key >= 0) {
        const Line &line = profile.lines()[at.key];
        if (profile.decode(profile.valueBytes(line, at.equals)) == newValue)
            return true;
        // The key's line keeps everything up to the value; the old value and the blanks
        // behind it give way to the new one.
        qsizetype valueBegin = at.equals + 1;
        while (valueBegin < line.end && (old[valueBegin] == ' ' || old[valueBegin] == '\t'))
            ++valueBegin;
        out =
            old.left(valueBegin) + profile.encode(valueAsWritten(newValue)) + old.sliced(line.end);
    } else {
        const QByteArray keyLine =
            profile.encode(keyName) + '=' + profile.encode(valueAsWritten(newValue)) + lineEnd;
        if (at.header >= 0) {
            // After the section's last line that holds anything, so that blank lines
            // between it and the next section stay where they are.
            const Line &last = profile.lines()[at.lastContent];
            out = old.left(last.next);
            if (last.next == last.end)
                out += lineEnd;
            out += keyLine + old.sliced(last.next);
        } else {
            out = old.left(profile.bodyEnd());
            if (!profile.bodyEndsWithLineBreak())
                out += lineEnd;
            out += '[' + profile.encode(sectionName) + ']' + lineEnd + keyLine +
                   old.sliced(profile.bodyEnd());
        }
    }

    if (bytes && out == old)
        return true;
    return writeFileAtomically(file, out);
}
