#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <vector>

// Finding text the way a Japanese writer reads it. A search compares folded characters:
// without matchWidth, the full-width and half-width forms of letters, digits, signs and
// katakana are one (ﾃﾞｰﾀ, a half-width letter and its voiced mark, is データ); without
// matchKana, hiragana and katakana are one; without matchCase, letters of either case are
// one. Every line end (CR LF, LF or CR) is one line break, which a line break of the
// search text and `\n` of a regular expression match. A match always covers whole
// characters of the text: never half a CR LF, a surrogate pair or a letter with its
// voiced mark, and never a unit that is no character (an undecodable byte kept as a lone
// surrogate), so that a replacement never changes such bytes.
struct SearchOptions
{
    bool matchCase = false;
    bool matchWidth = false;
    bool matchKana = false;
    bool regularExpression = false;

    bool operator==(const SearchOptions &) const = default;
};

struct TextSpan
{
    qsizetype start = -1;
    qsizetype length = 0;

    bool found() const { return start >= 0; }
    qsizetype end() const { return start + length; }
    bool operator==(const TextSpan &) const = default;
};

// A text to search in, with what regular expressions need of it built once.
class SearchText
{
public:
    explicit SearchText(QString text = {});
    ~SearchText();
    SearchText(SearchText &&) noexcept;
    SearchText &operator=(SearchText &&) noexcept;

    const QString &text() const { return m_text; }
    qsizetype size() const { return m_text.size(); }
    // Tells this text from every other made in the run.
    quint64 id() const { return m_id; }

    // The text folded for a regular expression under `options`, and for each of its
    // units the position in the text it came from (one more entry, for its end).
    struct Folded
    {
        QString text;
        std::vector<quint32> origin;
    };
    const Folded &folded(const SearchOptions &options) const;

private:
    QString m_text;
    quint64 m_id = 0;
    mutable std::unique_ptr<Folded> m_folded;
    mutable SearchOptions m_foldedFor;
};

// What to look for, prepared once for every search with it.
class TextSearch
{
public:
    TextSearch(const QString &pattern, SearchOptions options);

    const QString &pattern() const { return m_pattern; }
    const SearchOptions &options() const { return m_options; }
    bool isEmpty() const { return m_pattern.isEmpty(); }
    // False for a regular expression that does not compile; errorText says why.
    bool isValid() const;
    QString errorText() const;
    qsizetype errorOffset() const;

    // The first match that starts at `from` or after it and before `limit` (-1: the end).
    TextSpan findNext(const SearchText &text, qsizetype from, qsizetype limit = -1) const;
    // The last match that starts before `before`.
    TextSpan findPrevious(const SearchText &text, qsizetype before) const;
    // Matches one after the other from `from`, each starting where the one before ended
    // (one character on after an empty match), as Replace All and the count take them.
    // A match found is always one that starts before `limit` (-1: the end).
    TextSpan findAfter(const SearchText &text, const TextSpan &previous,
                       qsizetype limit = -1) const;

    // The text a match is replaced by: `replacement` with its line breaks made `lineEnd`,
    // and for a regular expression $0 to $9 replaced by the groups' text as it stands in
    // the text, $$ by one dollar sign.
    QString replacementFor(const SearchText &text, const TextSpan &match,
                           const QString &replacement, const QString &lineEnd) const;

    // The first code units that can begin a match, for the plain search's scan.
    struct Scan;

private:
    TextSpan plainNext(QStringView text, qsizetype from, qsizetype limit) const;
    TextSpan regexNext(const SearchText &text, qsizetype from, qsizetype limit,
                       QRegularExpressionMatch *groups = nullptr) const;

    QString m_pattern;
    SearchOptions m_options;
    std::vector<char32_t> m_keys; // the plain pattern, folded
    std::shared_ptr<const Scan> m_scan;
    QRegularExpression m_regex;
    // The last match a regular expression found without a limit, and where from.
    struct LastMatch
    {
        quint64 text = 0;
        qsizetype from = 0;
        TextSpan match;
    };
    std::shared_ptr<LastMatch> m_lastMatch;
};

// Forwards from `from`, or backwards from before `before`; with `wrap` the search goes on
// from the other end of the text up to where it started.
TextSpan findForwards(const TextSearch &search, const SearchText &text, qsizetype from, bool wrap);
TextSpan findBackwards(const TextSearch &search, const SearchText &text, qsizetype before,
                       bool wrap);

// The text with every match replaced, one after the other from the start, and how many
// there were. Line breaks of `replacement` become `lineEnd`. Only the part from the first
// match to the end of the last is given, with where it starts and ends in the old text,
// so that the caller replaces just that.
struct Replaced
{
    qsizetype count = 0;
    qsizetype from = 0;
    qsizetype to = 0;
    QString text;
};
Replaced replaceAll(const TextSearch &search, const SearchText &text, const QString &replacement,
                    const QString &lineEnd);

// `text` with each of its line breaks (CR LF, LF, CR) made `lineEnd`.
QString withLineEnds(QStringView text, QStringView lineEnd);

// Where line `line` (counted from 1) of `text` starts; lines end in CR LF, LF or CR. A
// number past the last line gives the last line's start.
qsizetype lineStart(QStringView text, qsizetype line);

// A line number as the user typed it: blanks around it allowed, full-width digits read as
// digits. Nothing for anything but a whole number of at least 1; numbers too large to
// hold read as the largest.
std::optional<qsizetype> readLineNumber(QStringView typed);
