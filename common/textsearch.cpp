/*
 * Finds and replaces text by comparing keys instead of raw UTF-16 units, so that width, kana kind
 * and letter case can each be ignored. A plain search turns its pattern into keys once, scans for
 * units that can begin the first key and checks the rest through a KeyReader. A regular expression
 * runs over a folded copy kept by the SearchText, and the copy's origin table leads back to
 * positions in the real text. Both report spans in units of the original text, which stepping,
 * searching backwards and replacing build on.
 */
#include "textsearch.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Keys of units that are no character: those of the text never equal those of a pattern,
// so nothing matches them.
constexpr char32_t loneInText = 0x110000;
// Both values lie above U+10FFFF and have their low 16 bits clear, so a lone surrogate can be
// or-ed in: D800 becomes 0x11D800 in a text and 0x12D800 in a pattern. A key of either kind is
// recognised by being at least loneInText.
constexpr char32_t loneInPattern = 0x120000;

constexpr char16_t voicedMark = 0xFF9E;     // ﾞ
constexpr char16_t semiVoicedMark = 0xFF9F; // ﾟ

bool isHalfWidthKana(char16_t u)
{
    return u >= 0xFF61 && u <= 0xFF9F;
}

// The full-width forms of U+FF61 to U+FF9F, the half-width katakana and their signs.
constexpr char16_t fullWidthKana[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9,
    0x30E3, 0x30E5, 0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB,
    0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1,
    0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5,
    0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9,
    0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C};
static_assert(std::size(fullWidthKana) == 0xFF9F - 0xFF61 + 1);

// Full-width ASCII goes down to its narrow form (U+FF21 less 0xFEE0 is 0x41, "A"), but half-width
// kana go up to their full-width form. One unit is folded by itself here; a letter followed by its
// voiced mark is joined earlier, by KeyReader::at.
char32_t widthFolded(char32_t c)
{
    if (c >= 0xFF01 && c <= 0xFF5E)
        return c - 0xFEE0;
    if (c >= 0xFF61 && c <= 0xFF9F)
        return fullWidthKana[c - 0xFF61];
    switch (c) {
    case 0x3000:
        return 0x20;
    case 0xFFE0:
        return 0xA2;
    case 0xFFE1:
        return 0xA3;
    case 0xFFE2:
        return 0xAC;
    case 0xFFE3:
        return 0xAF;
    case 0xFFE4:
        return 0xA6;
    case 0xFFE5:
        return 0xA5;
    case 0xFFE6:
        return 0x20A9;
    default:
        return c;
    }
}

// Hiragana become the katakana 0x60 further on: U+3042 gives U+30A2. The two iteration marks
// U+309D and U+309E lie outside the main range but have the same distance.
char32_t kanaFolded(char32_t c)
{
    return (c >= 0x3041 && c <= 0x3096) || c == 0x309D || c == 0x309E ? c + 0x60 : c;
}

// The katakana that a half-width letter and its (semi-)voiced mark stand for, or 0.
char32_t composedKana(char16_t letter, char16_t mark)
{
    // Unicode's own decompositions: ガ is カ and U+3099, パ is ハ and U+309A.
    static const auto table = [] {
        // Two slots for each base letter from U+30A0: the even one for the voiced form, the odd
        // one for the semi-voiced. カ is U+30AB, so ガ goes to slot 0x0B * 2 = 22. A slot left at 0
        // means that the two do not combine.
        std::array<char16_t, 2 * 0x60> composed{};
        for (char16_t c = 0x30A0; c < 0x3100; ++c) {
            const QString parts = QChar(c).decomposition();
            if (parts.size() == 2 && parts[0].unicode() >= 0x30A0 && parts[0].unicode() < 0x3100 &&
                (parts[1] == u'\x3099' || parts[1] == u'\x309A'))
                composed[(parts[0].unicode() - 0x30A0) * 2 + (parts[1] == u'\x309A')] = c;
        }
        return composed;
    }();
    if (!isHalfWidthKana(letter) || (mark != voicedMark && mark != semiVoicedMark))
        return 0;
    const char16_t base = fullWidthKana[letter - 0xFF61];
    // Some half-width signs map below U+30A0, such as U+FF61 to U+3002, and would give an index
    // before the table. The marks themselves map to U+309B and U+309C, so a mark after a mark does
    // not combine either.
    if (base < 0x30A0 || base >= 0x3100)
        return 0;
    return table[(base - 0x30A0) * 2 + (mark == semiVoicedMark)];
}

struct Folding
{
    bool width;
    bool kana;
    bool letterCase;

    // A number from 0 to 7, one bit for each flag; tableOf has one table for each, so another flag
    // needs a larger array there.
    int index() const { return int(width) | int(kana) << 1 | int(letterCase) << 2; }
};

// The options say what must match, a Folding what is ignored, hence the negations.
Folding foldingOf(const SearchOptions &options, bool forRegex)
{
    // A regular expression folds case itself, which keeps its classes right.
    return {!options.matchWidth, !options.matchKana, !options.matchCase && !forRegex};
}

// Each code unit's key under one folding, on its own (a surrogate: none, 0), and the
// units sorted by key, for the units that can begin a match.
struct FoldTable
{
    // Indexed by the code unit, 65536 entries. Surrogates have the filler 0 here and must be
    // handled before a lookup, or they would read as U+0000.
    std::vector<char32_t> key;
    std::vector<std::pair<char32_t, char16_t>> byKey;
};

// The steps build on one another: with width and case ignored, Ａ becomes A and then a. Pattern and
// text must both pass through here under the same folding, or equal characters would get different
// keys.
char32_t fold(char32_t c, const Folding &folding)
{
    if (folding.width)
        c = widthFolded(c);
    if (folding.kana)
        c = kanaFolded(c);
    if (folding.letterCase)
        c = QChar::toCaseFolded(c);
    return c;
}

// Tables are built on first use and shared by all searches. The returned reference may be used
// after the lock is released because a finished table is neither changed nor replaced.
const FoldTable &tableOf(const Folding &folding)
{
    static std::mutex building;
    static std::array<std::unique_ptr<FoldTable>, 8> tables;
    const std::lock_guard lock(building);
    std::unique_ptr<FoldTable> &table = tables[folding.index()];
    if (!table) {
        table = std::make_unique<FoldTable>();
        table->key.resize(0x10000);
        for (char32_t u = 0; u < 0x10000; ++u) {
            // KeyReader::at deals with CR before it looks at the table. The entry matters for
            // byKey: a pattern beginning with a line feed must find CR as a possible first unit
            // too.
            table->key[u] = u == u'\r'              ? char32_t(u'\n')
                            : QChar::isSurrogate(u) ? 0
                                                    : fold(u, folding);
            if (!QChar::isSurrogate(u))
                table->byKey.emplace_back(table->key[u], char16_t(u));
        }
        // Sorting puts the units with equal keys side by side, as the equal_range in the
        // TextSearch constructor needs.
        std::sort(table->byKey.begin(), table->byKey.end());
    }
    return *table;
}

// Reads keys of a text under one folding.
class KeyReader
{
public:
    // Keeps a bare pointer to the units, so the text must outlive the reader. `lone` says which
    // side the reader is on, text or pattern.
    KeyReader(QStringView text, const Folding &folding, char32_t lone)
        : m_text(text.utf16()), m_size(text.size()), m_folding(folding),
          m_key(tableOf(folding).key.data()), m_lone(lone)
    {
    }

    // The key at `at`, and where the next one starts.
    char32_t at(qsizetype at, qsizetype &next) const
    {
        // There is no range check: `at` must be from 0 to below the size, and should be where a
        // key starts, or the second half of a pair is read by itself.
        const char16_t u = m_text[at];
        next = at + 1;
        if (u == u'\r') {
            if (next < m_size && m_text[next] == u'\n')
                ++next;
            // CR LF, a lone CR and a lone LF give the same key, so a pattern typed with one kind
            // of line end matches the others.
            return u'\n';
        }
        if (QChar::isSurrogate(u)) {
            if (QChar::isHighSurrogate(u) && next < m_size && QChar::isLowSurrogate(m_text[next])) {
                ++next;
                // The table covers single units, so a surrogate pair is folded directly.
                return fold(QChar::surrogateToUcs4(u, m_text[at + 1]), m_folding);
            }
            return m_lone | u;
        }
        // ｶﾞ is two units but one key, that of ガ. A search for カ therefore does not match the
        // first half of ｶﾞ. Where the two do not combine, as in ｱﾞ, the letter and the mark keep
        // keys of their own.
        if (m_folding.width && isHalfWidthKana(u) && next < m_size) {
            if (const char32_t kana = composedKana(u, m_text[next])) {
                ++next;
                return fold(kana, m_folding);
            }
        }
        return m_key[u];
    }

    // Whether a key starts at `at`, rather than inside a CR LF, a surrogate pair or a
    // letter with its voiced mark.
    bool startsKey(qsizetype at) const
    {
        // The end of the text counts as a start, which leaves room for an empty match there;
        // positions outside the text do not.
        if (at <= 0 || at >= m_size)
            return at == 0 || at == m_size;
        const char16_t u = m_text[at];
        const char16_t before = m_text[at - 1];
        if (u == u'\n')
            return before != u'\r';
        if (QChar::isLowSurrogate(u))
            return !QChar::isHighSurrogate(before);
        // The call to itself goes one step back at most: composedKana gives a character only when
        // the unit before is a letter, and a letter starts a key.
        if (m_folding.width && (u == voicedMark || u == semiVoicedMark))
            return composedKana(before, u) == 0 || !startsKey(at - 1);
        return true;
    }

    qsizetype size() const { return m_size; }

private:
    const char16_t *m_text;
    qsizetype m_size;
    Folding m_folding;
    const char32_t *m_key;
    char32_t m_lone;
};

std::vector<char32_t> keysOf(QStringView text, const Folding &folding, char32_t lone)
{
    std::vector<char32_t> keys;
    const KeyReader reader(text, folding, lone);
    for (qsizetype at = 0, next = 0; at < text.size(); at = next)
        keys.push_back(reader.at(at, next));
    return keys;
}

// The key must be a real code point. Callers replace the keys of lone surrogates first, since
// those do not fit into UTF-16.
void appendKey(QString &text, char32_t key)
{
    if (QChar::requiresSurrogates(key)) {
        text += QChar(QChar::highSurrogate(key));
        text += QChar(QChar::lowSurrogate(key));
    } else {
        text += QChar(char16_t(key));
    }
}

// The regular expression with its characters folded as the text is; a character that
// folds into one of the expression's own signs (（ into "(") stays a literal one.
QString foldedPattern(const QString &pattern, const Folding &folding)
{
    QString folded;
    const KeyReader reader(pattern, folding, loneInPattern);
    for (qsizetype at = 0, next = 0; at < pattern.size(); at = next) {
        const char32_t key = reader.at(at, next);
        const bool changed = next - at != 1 || key != pattern[at].unicode();
        // Only a character that folding changed gets a backslash: （ becomes "\(", while a typed
        // "(" goes on opening a group. Letters and digits get none, because Ｄ turned into "\D"
        // would be a character class.
        if (changed && key < 0x80 && !QChar::isLetterOrNumber(key) && key != u'\n' && key != u' ')
            folded += u'\\';
        // A lone surrogate goes back in as it stood. A composed pair goes in as one character, so
        // with width ignored ｶﾞ+ becomes ガ+ and the sign repeats the whole letter.
        appendKey(folded, key >= loneInText ? pattern[at].unicode() : key);
    }
    return folded;
}

// True when the text holds a surrogate without its partner; regexNext uses it to turn down matches
// over such units.
bool holdsNoCharacter(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (!QChar::isSurrogate(u))
            continue;
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else
            return true;
    }
    return false;
}

} // namespace

// The units that begin a match of the pattern's first key: at most eight are compared
// eight at a time, more are looked up in a bit set.
struct TextSearch::Scan
{
    // The same set in two forms, kept in step by add: the list serves the vector comparison, the
    // bits (one for each of the 65536 units) serve single lookups and weed out duplicates.
    std::vector<char16_t> units;
    std::vector<quint64> bits = std::vector<quint64>(0x10000 / 64);

    void add(char16_t u)
    {
        if (bits[u / 64] & (quint64(1) << (u % 64)))
            return;
        bits[u / 64] |= quint64(1) << (u % 64);
        units.push_back(u);
    }
    bool holds(char16_t u) const { return bits[u / 64] & (quint64(1) << (u % 64)); }

    // The first unit of the set in [from, to), or `to`.
    qsizetype next(const char16_t *text, qsizetype from, qsizetype to) const
    {
        if (units.empty())
            return to;
        qsizetype at = from;
#if defined(__SSE2__)
        if (units.size() <= 8) {
            __m128i wanted[8];
            const int count = int(units.size());
            for (int i = 0; i < count; ++i)
                wanted[i] = _mm_set1_epi16(short(units[i]));
            // Stops when fewer than eight units are left, so nothing at or past `to` is loaded;
            // the loop below takes the rest.
            for (; at + 8 <= to; at += 8) {
                const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + at));
                __m128i equal = _mm_cmpeq_epi16(chunk, wanted[0]);
                for (int i = 1; i < count; ++i)
                    equal = _mm_or_si128(equal, _mm_cmpeq_epi16(chunk, wanted[i]));
                // The mask has two bits for each unit, so the position of its lowest set bit is
                // halved: a first hit at unit 3 sets bit 6, and 6 >> 1 is 3.
                if (const int mask = _mm_movemask_epi8(equal))
                    return at + (__builtin_ctz(unsigned(mask)) >> 1);
            }
        }
#endif
        for (; at < to; ++at) {
            if (holds(text[at]))
                return at;
        }
        return to;
    }
};

SearchText::SearchText(QString text) : m_text(std::move(text))
{
    static std::atomic<quint64> made = 0;
    // Each text constructed from a string gets its own number, by which regexNext tells whether
    // its remembered match belongs to this text.
    m_id = ++made;
}
SearchText::~SearchText() = default;
SearchText::SearchText(SearchText &&) noexcept = default;
SearchText &SearchText::operator=(SearchText &&) noexcept = default;

// One folded copy is kept at a time. A call with another folding replaces it, and references
// returned before then dangle. Letter case has no part in this, so switching matchCase keeps the
// copy.
const SearchText::Folded &SearchText::folded(const SearchOptions &options) const
{
    const Folding folding = foldingOf(options, true);
    if (m_folded && foldingOf(m_foldedFor, true).index() == folding.index())
        return *m_folded;
    auto folded = std::make_unique<Folded>();
    folded->text.reserve(m_text.size());
    folded->origin.reserve(m_text.size() + 1);
    const KeyReader reader(m_text, folding, loneInText);
    for (qsizetype at = 0, next = 0; at < m_text.size(); at = next) {
        const char32_t key = reader.at(at, next);
        // A unit that is no character stays one that no letter class matches.
        appendKey(folded->text, key >= loneInText ? char32_t(0xFFFF) : key);
        // Every unit of the folded text gets the position where its key began in the original.
        // With width ignored, "ｶﾞx" folds to "ガx" with the origins 0, 2 and, from the closing
        // entry, 3.
        while (qsizetype(folded->origin.size()) < folded->text.size())
            folded->origin.push_back(quint32(at));
    }
    // The closing entry lets a match that ends with the text, or an empty one at its end, be
    // mapped back like the others.
    folded->origin.push_back(quint32(m_text.size()));
    m_folded = std::move(folded);
    m_foldedFor = options;
    return *m_folded;
}

TextSearch::TextSearch(const QString &pattern, SearchOptions options)
    : m_pattern(pattern), m_options(options), m_lastMatch(std::make_shared<LastMatch>())
{
    if (m_options.regularExpression) {
        // ^ and $ also match at line breaks, and classes such as \w take in letters beyond ASCII,
        // kana among them.
        QRegularExpression::PatternOptions flags =
            QRegularExpression::MultilineOption | QRegularExpression::UseUnicodePropertiesOption;
        if (!m_options.matchCase)
            flags |= QRegularExpression::CaseInsensitiveOption;
        m_regex = QRegularExpression(foldedPattern(pattern, foldingOf(options, true)), flags);
        m_regex.optimize();
        return;
    }
    const Folding folding = foldingOf(options, false);
    m_keys = keysOf(pattern, folding, loneInPattern);
    // No scan is made for an empty pattern, and plainNext uses m_scan unchecked, so an empty
    // search must be turned away before it gets there.
    if (m_keys.empty())
        return;
    auto scan = std::make_shared<Scan>();
    const char32_t first = m_keys.front();
    const FoldTable &table = tableOf(folding);
    // Only the keys are compared; the 0 beside `first` is a filler. With width and case ignored,
    // the key "a" brings in A, a, Ａ and ａ.
    const auto same = std::equal_range(
        table.byKey.begin(), table.byKey.end(), std::pair<char32_t, char16_t>(first, 0),
        [](const auto &a, const auto &b) { return a.first < b.first; });
    for (auto it = same.first; it != same.second; ++it)
        scan->add(it->second);
    // The table knows ｶ by its own key, カ, yet together with a mark it begins ガ. Without this step
    // a search for ガ would pass over ｶﾞ.
    if (folding.width) {
        for (char16_t letter = 0xFF61; letter <= 0xFF9D; ++letter) {
            for (char16_t mark : {voicedMark, semiVoicedMark}) {
                const char32_t kana = composedKana(letter, mark);
                if (kana && fold(kana, folding) == first)
                    scan->add(letter);
            }
        }
    }
    // byKey holds no surrogates, so the high surrogates that can begin such a character are added
    // here, those of its other cases too, as they may differ. A lone surrogate in the pattern adds
    // nothing: the set stays empty and nothing is found.
    if (QChar::requiresSurrogates(first) && first < loneInText) {
        for (char32_t c :
             {first, QChar::toUpper(first), QChar::toLower(first), QChar::toTitleCase(first)}) {
            if (QChar::requiresSurrogates(c) && fold(c, folding) == first)
                scan->add(QChar::highSurrogate(c));
        }
    }
    m_scan = std::move(scan);
}

bool TextSearch::isValid() const
{
    return !m_options.regularExpression || m_regex.isValid();
}

QString TextSearch::errorText() const
{
    return isValid() ? QString() : m_regex.errorString();
}

qsizetype TextSearch::errorOffset() const
{
    return isValid() ? -1 : m_regex.patternErrorOffset();
}

// `limit` bounds where a match may start, not where it ends, and must not exceed the size of the
// text. The scan proposes starts and matchAt confirms or rejects them.
TextSpan TextSearch::plainNext(QStringView text, qsizetype from, qsizetype limit) const
{
    const KeyReader reader(text, foldingOf(m_options, false), loneInText);
    // Whether the pattern's keys follow one another from `at`, and where they end.
    const auto matchAt = [&](qsizetype at) -> TextSpan {
        // The scan sees single units, so it may propose the LF inside a CR LF, which is no place
        // to begin.
        if (!reader.startsKey(at))
            return {};
        qsizetype position = at;
        for (const char32_t key : m_keys) {
            if (position >= text.size())
                return {};
            qsizetype next;
            if (reader.at(position, next) != key)
                return {};
            position = next;
        }
        // The length counts units of the text, not of the pattern: ガ found as ｶﾞ has length 2.
        return {at, position - at};
    };
    const char16_t *units = text.utf16();
    for (qsizetype at = m_scan->next(units, from, limit); at < limit;
         at = m_scan->next(units, at + 1, limit)) {
        if (const TextSpan match = matchAt(at); match.found())
            return match;
    }
    return {};
}

TextSpan TextSearch::regexNext(const SearchText &text, qsizetype from, qsizetype limit,
                               QRegularExpressionMatch *groups) const
{
    // The leftmost match from `from` is also the leftmost from anywhere between `from`
    // and its start: a search that goes on in slices finds a distant match once.
    LastMatch &last = *m_lastMatch;
    // If a search from 0 found a match at 5000, one from 4096 gets the same answer without running
    // the expression. A search that found nothing also answers for every later `from`. Captured
    // groups are not remembered, so a caller who wants them gets a real run.
    if (!groups && last.text == text.id() && from >= last.from &&
        (!last.match.found() || from <= last.match.start))
        return last.match.start < limit ? last.match : TextSpan();
    const SearchText::Folded &folded = text.folded(m_options);
    // Takes the first folded unit whose origin is not before `from`. A `from` inside a CR LF or a
    // composed letter thus moves on to the next key.
    qsizetype offset =
        std::lower_bound(folded.origin.begin(), folded.origin.end(), from) - folded.origin.begin();
    TextSpan found;
    // The offset may equal the size, so that an empty match at the very end is found.
    while (offset <= folded.text.size()) {
        // The folded text is always well formed: no need to check it at every match.
        const QRegularExpressionMatch match =
            m_regex.match(folded.text, offset, QRegularExpression::NormalMatch,
                          QRegularExpression::DontCheckSubjectStringMatchOption);
        if (!match.hasMatch())
            break;
        const qsizetype start = folded.origin[match.capturedStart()];
        const qsizetype end = folded.origin[match.capturedEnd()];
        // Lone surrogates stand in the folded text as U+FFFF, which "." can match, so the original
        // units have to be checked.
        if (!holdsNoCharacter(QStringView(text.text()).mid(start, end - start))) {
            if (groups)
                *groups = match;
            found = {start, end - start};
            break;
        }
        // Over a unit that is no character: try further on.
        offset = match.capturedStart() + 1;
        // The engine is told not to check the subject, so the offset must not fall between the
        // halves of a pair.
        if (offset < folded.text.size() && folded.text[offset].isLowSurrogate())
            ++offset;
    }
    // Remembered before the limit is applied, so that a match beyond this slice can answer the
    // search of a later one.
    last = {text.id(), from, found};
    return found.start < limit ? found : TextSpan();
}

TextSpan TextSearch::findNext(const SearchText &text, qsizetype from, qsizetype limit) const
{
    const qsizetype size = text.size();
    // A negative limit means none. Size + 1 lets a match start at the end of the text, where an
    // empty one such as that of $ can stand.
    if (limit < 0 || limit > size + 1)
        limit = size + 1;
    from = std::max<qsizetype>(from, 0);
    if (isEmpty() || !isValid() || from >= limit || from > size)
        return {};
    if (m_options.regularExpression)
        return regexNext(text, from, limit);
    // A plain match has at least one unit and cannot start at the end, hence the lower limit.
    return plainNext(text.text(), from, std::min(limit, size));
}

TextSpan TextSearch::findPrevious(const SearchText &text, qsizetype before) const
{
    // Windows growing backwards from `before`, each searched forwards for its last start.
    qsizetype end = std::min(before, text.size() + 1);
    // The windows double from 4096 units and do not overlap, as each ends where the one before it
    // began. They bound the starts, so a match may run past its window.
    for (qsizetype window = 4096; end > 0; window *= 2) {
        const qsizetype start = std::max<qsizetype>(0, end - window);
        TextSpan last;
        // Goes on one unit after each start, not after the match, so overlapping matches count:
        // "aa" in "aaa" before 3 is found at 1.
        for (TextSpan match = findNext(text, start, end); match.found();
             match = findNext(text, match.start + 1, end))
            last = match;
        if (last.found())
            return last;
        end = start;
    }
    return {};
}

TextSpan TextSearch::findAfter(const SearchText &text, const TextSpan &previous,
                               qsizetype limit) const
{
    if (!previous.found())
        return findNext(text, 0, limit);
    // Goes on from the end of the match, so that successive matches do not overlap.
    if (previous.length > 0)
        return findNext(text, previous.end(), limit);
    // After an empty match, one character on, so that the search moves.
    const QString &units = text.text();
    qsizetype from = previous.start + 1;
    if (from < units.size() &&
        ((units[from - 1] == u'\r' && units[from] == u'\n') ||
         (units[from - 1].isHighSurrogate() && units[from].isLowSurrogate())))
        ++from;
    // After an empty match at the end, `from` is size + 1 and findNext returns nothing, which ends
    // a loop such as the one in replaceAll.
    return findNext(text, from, limit);
}

QString TextSearch::replacementFor(const SearchText &text, const TextSpan &match,
                                   const QString &replacement, const QString &lineEnd) const
{
    if (!m_options.regularExpression || !replacement.contains(u'$'))
        return withLineEnds(replacement, lineEnd);
    QRegularExpressionMatch groups;
    // A span has no groups, so the expression is run again with the start of the match as the one
    // start allowed. If that gives another span, the replacement goes in as typed, with its $
    // signs.
    if (regexNext(text, match.start, match.start + 1, &groups) != match)
        return withLineEnds(replacement, lineEnd);
    const SearchText::Folded &folded = text.folded(m_options);
    QString result;
    QString literal;
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement[i];
        // A $ that ends the replacement has nothing to refer to and stands for itself.
        if (c != u'$' || i + 1 >= replacement.size()) {
            literal += c;
            continue;
        }
        const QChar after = replacement[i + 1];
        if (after == u'$') {
            literal += u'$';
            ++i;
        } else if (after.isDigit() && after.unicode() < 0x80) {
            // Literal text is flushed before a group because it alone gets the new line ends;
            // captured text keeps those it had.
            result += withLineEnds(literal, lineEnd);
            literal.clear();
            // One digit is read: $0 is the whole match, and $12 is group 1 followed by "2".
            const int group = after.unicode() - u'0';
            // A group that does not exist or took no part in the match inserts nothing.
            if (group <= groups.lastCapturedIndex() && groups.capturedStart(group) >= 0) {
                // Taken from the original text through the origins, so a captured ｶﾞ comes back as
                // ｶﾞ and not as its folded form ガ.
                const qsizetype from = folded.origin[groups.capturedStart(group)];
                const qsizetype to = folded.origin[groups.capturedEnd(group)];
                result += QStringView(text.text()).mid(from, to - from);
            }
            ++i;
        } else {
            literal += c;
        }
    }
    return result + withLineEnds(literal, lineEnd);
}

TextSpan findForwards(const TextSearch &search, const SearchText &text, qsizetype from, bool wrap)
{
    const TextSpan match = search.findNext(text, from);
    if (match.found() || !wrap)
        return match;
    // The second search takes starts before `from`, those the first one did not cover.
    return search.findNext(text, 0, from);
}

TextSpan findBackwards(const TextSearch &search, const SearchText &text, qsizetype before,
                       bool wrap)
{
    const TextSpan match = search.findPrevious(text, before);
    if (match.found() || !wrap)
        return match;
    // Size + 1 admits an empty match at the end of the text, the last possible start.
    return search.findPrevious(text, text.size() + 1);
}

// Builds the new text just for the stretch from the first match to the end of the last. Replacing
// "-" by "+" in "a-b-c" gives "+b+" for positions 1 to 4 and a count of 2. Matches are sought in
// the unchanged text, so inserted text is not searched again. Without a match the count is 0 and
// there is nothing to put in.
Replaced replaceAll(const TextSearch &search, const SearchText &text, const QString &replacement,
                    const QString &lineEnd)
{
    Replaced result;
    const QString &units = text.text();
    // Without $ references each match gets the same text, so its line ends are converted once.
    const bool fixed = !search.options().regularExpression || !replacement.contains(u'$');
    const QString fixedText = fixed ? withLineEnds(replacement, lineEnd) : QString();
    qsizetype copied = 0;
    for (TextSpan match = search.findAfter(text, {}); match.found();
         match = search.findAfter(text, match)) {
        if (result.count == 0) {
            result.from = match.start;
            copied = match.start;
        }
        result.text += QStringView(units).mid(copied, match.start - copied);
        result.text += fixed ? fixedText : search.replacementFor(text, match, replacement, lineEnd);
        copied = match.end();
        ++result.count;
    }
    result.to = copied;
    return result;
}

// CR LF, CR, LF and U+2029 each become one `lineEnd`; CR LF is taken as a unit, or it would give
// two.
QString withLineEnds(QStringView text, QStringView lineEnd)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator) {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            result += lineEnd;
        } else {
            result += c;
        }
    }
    return result;
}

qsizetype lineStart(QStringView text, qsizetype line)
{
    qsizetype start = 0;
    for (qsizetype at = 0; line > 1 && at < text.size(); ++at) {
        const QChar c = text[at];
        if (c != u'\r' && c != u'\n')
            continue;
        if (c == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n')
            ++at;
        start = at + 1;
        --line;
    }
    return start;
}

// Accepts digits, ASCII or full-width ("１２" reads 12), with blanks around them; a sign or any
// other character gives no number.
std::optional<qsizetype> readLineNumber(QStringView typed)
{
    const QStringView trimmed = typed.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    qsizetype number = 0;
    for (const QChar c : trimmed) {
        char16_t u = c.unicode();
        if (u >= 0xFF10 && u <= 0xFF19)
            u = u - 0xFF10 + u'0';
        if (u < u'0' || u > u'9')
            return std::nullopt;
        const qsizetype most = std::numeric_limits<qsizetype>::max();
        // The test comes before the multiplication, so the number cannot overflow: a value too
        // large stays at the greatest one instead of being refused.
        number = number > (most - 9) / 10 ? most : number * 10 + (u - u'0');
    }
    // Lines begin at 1, so "0" and "000" give no number.
    if (number < 1)
        return std::nullopt;
    return number;
}
