#pragma once

#include <QSet>
#include <QString>

// A byte that forms no character in a document's encoding stays in the text as the lone
// surrogate U+DC00 + byte, and every document encoder writes such a character back as
// that byte, so reading and saving never loses one.
constexpr char16_t keptByteBase = 0xDC00;

constexpr char16_t keptByte(unsigned byte)
{
    return char16_t(keptByteBase + byte);
}

constexpr bool isKeptByte(char16_t c)
{
    return c >= keptByteBase && c <= keptByteBase + 0xFF;
}

constexpr bool isHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

constexpr bool isLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Collects the characters an encoder could not write, each once and in order, into the
// caller's list (which may be null, or already hold some).
class UnencodableList
{
public:
    explicit UnencodableList(QString *list) : m_list(list) {}

    void add(char32_t ch)
    {
        if (!m_list)
            return;
        if (!m_seeded) {
            for (char32_t c : m_list->toUcs4())
                m_seen.insert(c);
            m_seeded = true;
        }
        if (m_seen.contains(ch))
            return;
        m_seen.insert(ch);
        // Not QString::fromUcs4, which would take U+FEFF for a byte order mark and drop it.
        if (QChar::requiresSurrogates(ch)) {
            m_list->append(QChar::highSurrogate(ch));
            m_list->append(QChar::lowSurrogate(ch));
        } else {
            m_list->append(QChar(ch));
        }
    }

private:
    QString *m_list;
    QSet<char32_t> m_seen;
    bool m_seeded = false;
};
