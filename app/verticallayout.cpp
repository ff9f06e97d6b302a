#include "verticallayout.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include <hb-ot.h>
#include <hb.h>
#include <unicode/uchar.h>

#include <algorithm>

namespace {

bool isAsciiDigit(char32_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isBang(char32_t c)
{
    return c == u'!' || c == u'?';
}

bool isLatinLetter(char32_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= 0xC0 && c <= 0x24F);
}

// Marks that hang below a column's foot rather than start the next column.
bool hangs(QChar c)
{
    return QStringView(u"、。，．､｡,.").contains(c);
}

// Marks that may not start a column: closing brackets and punctuation, the prolonged
// sound mark, iteration marks and small kana.
bool mayNotStartColumn(QChar c)
{
    static constexpr QStringView marks =
        u"、。，．・：；？！゛゜ヽヾゝゞ々〻ー～〜…‥」』）〕］｝〉》】〙〗’”"
        u"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶ"
        u"ㇰㇱㇲㇳㇴㇵㇶㇷㇸㇹㇺㇻㇼㇽㇾㇿｧｨｩｪｫｬｭｮｯｰ､｡｣!?),.:;]}";
    return marks.contains(c);
}

// Opening brackets, which may not end a column.
bool mayNotEndColumn(QChar c)
{
    return QStringView(u"「『（〔［｛〈《【〘〖‘“｢([{").contains(c);
}

// A character that joins the cell before it rather than taking one: combining marks and
// variation selectors.
bool joinsPreviousCell(char32_t c)
{
    const int8_t type = u_charType(UChar32(c));
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xE0100 && c <= 0xE01EF) || c == 0x200D;
}

struct CodePoint
{
    char32_t value;
    int length; // 1, or 2 for a surrogate pair; a lone surrogate is a kept byte
    bool lone;
};

CodePoint codePointAt(QStringView text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(c, text[i + 1]), 2, false};
    return {c.unicode(), 1, c.isSurrogate()};
}

// The length of the run of characters from `i` that `belongs` accepts.
qsizetype runLength(QStringView text, qsizetype i, bool (*belongs)(char32_t))
{
    qsizetype end = i;
    while (end < text.size() && belongs(text[end].unicode()))
        ++end;
    return end - i;
}

class CellBuilder
{
public:
    CellBuilder(QStringView text, const VerticalGlyphs &font, VerticalLine &line)
        : m_text(text), m_font(font), m_line(line)
    {
    }

    void build()
    {
        for (qsizetype i = 0; i < m_text.size();) {
            const CodePoint point = codePointAt(m_text, i);
            if (const qsizetype across = acrossRun(i); across > 0) {
                addAcross(i, across);
                i += across;
                continue;
            }
            if (!point.lone && joinsPreviousCell(point.value) && !m_line.cells.empty()) {
                m_line.cells.back().length += point.length;
                i += point.length;
                continue;
            }
            addSingle(int(i), point);
            i += point.length;
        }
    }

private:
    // The length of a run of one or two digits, or of ! and ?, set across the column
    // from `i`; 0 where there is none.
    qsizetype acrossRun(qsizetype i) const
    {
        const char32_t c = m_text[i].unicode();
        if (!isAsciiDigit(c) && !isBang(c))
            return 0;
        if (i > 0 && sameKind(m_text[i - 1].unicode(), c))
            return 0; // inside a longer run
        const qsizetype length = runLength(m_text, i, isAsciiDigit(c) ? isAsciiDigit : isBang);
        if (length > 2)
            return 0;
        // Digits within a Latin word or a number written with separators (3.14, 12:30,
        // 2027/01/03) and marks after a Latin word stay in their sideways run.
        const auto joins = [&](qsizetype k, bool digits) {
            if (k < 0 || k >= m_text.size())
                return false;
            const char32_t n = m_text[k].unicode();
            return isLatinLetter(n) || (digits && QStringView(u".,:/-").contains(QChar(n)));
        };
        if (joins(i - 1, isAsciiDigit(c)) || (isAsciiDigit(c) && joins(i + length, true)))
            return 0;
        return length;
    }

    static bool sameKind(char32_t a, char32_t b)
    {
        return (isAsciiDigit(a) && isAsciiDigit(b)) || (isBang(a) && isBang(b));
    }

    void addAcross(qsizetype i, qsizetype length)
    {
        VerticalCell cell{int(i), int(length), CellForm::Across, int(m_line.glyphs.size())};
        for (qsizetype k = i; k < i + length; ++k) {
            const quint32 g = m_font.glyph(m_text[k].unicode());
            if (g == 0) {
                m_line.glyphs.resize(cell.firstGlyph);
                m_line.glyphAdvances.resize(cell.firstGlyph);
                cell.form = CellForm::Fallback;
                break;
            }
            pushGlyph(g);
        }
        cell.glyphCount = int(m_line.glyphs.size()) - cell.firstGlyph;
        cell.advance = m_font.em();
        m_line.cells.push_back(cell);
    }

    void addSingle(int start, CodePoint point)
    {
        VerticalCell cell{start, point.length, CellForm::Upright, int(m_line.glyphs.size())};
        cell.advance = m_font.em();
        if (point.lone) {
            cell.form = CellForm::Fallback;
            m_line.cells.push_back(cell);
            return;
        }
        if (point.value == u'\t') {
            cell.advance = 2 * m_font.em();
            m_line.cells.push_back(cell);
            return;
        }
        const VerticalOrientation orientation = verticalOrientation(point.value);
        const bool transformed = orientation == VerticalOrientation::TransformedUpright ||
                                 orientation == VerticalOrientation::TransformedRotated;
        if (const quint32 v = transformed ? m_font.verticalGlyph(point.value) : 0; v != 0) {
            cell.form = CellForm::Vertical;
            pushGlyph(v);
        } else if (const quint32 g = m_font.glyph(point.value); g == 0) {
            cell.form = CellForm::Fallback;
            if (orientation == VerticalOrientation::Rotated ||
                orientation == VerticalOrientation::TransformedRotated) {
                cell.form = CellForm::FallbackSideways;
                cell.advance = m_font.fallbackAdvance(m_text.mid(start, point.length));
            }
        } else if (orientation == VerticalOrientation::Rotated ||
                   orientation == VerticalOrientation::TransformedRotated) {
            cell.form = CellForm::Sideways;
            pushGlyph(g);
            cell.advance = m_line.glyphAdvances.back();
        } else {
            pushGlyph(g);
        }
        cell.glyphCount = int(m_line.glyphs.size()) - cell.firstGlyph;
        m_line.cells.push_back(cell);
    }

    void pushGlyph(quint32 g)
    {
        m_line.glyphs.push_back(g);
        m_line.glyphAdvances.push_back(m_font.advance(g));
    }

    QStringView m_text;
    const VerticalGlyphs &m_font;
    VerticalLine &m_line;
};

// Where the column that starts at cell `first` ends, given that cells up to `overflow`
// fit: a hanging mark stays below the foot, and a break that would start the next
// column with a mark that may not start one, or end this one with an opening bracket,
// moves back to take a character along. Where no break in the column is allowed, it
// breaks where the column is full.
std::size_t columnEnd(QStringView text, const std::vector<VerticalCell> &cells, std::size_t first,
                      std::size_t overflow)
{
    const auto head = [&](std::size_t i) { return text[cells[i].start]; };
    const auto allowed = [&](std::size_t b) {
        return b >= cells.size() || (!mayNotStartColumn(head(b)) && !mayNotEndColumn(head(b - 1)));
    };
    if (hangs(head(overflow)) && allowed(overflow + 1))
        return overflow + 1;
    for (std::size_t b = overflow; b > first + 1; --b) {
        if (allowed(b))
            return b;
    }
    return overflow;
}

} // namespace

VerticalOrientation verticalOrientation(char32_t c)
{
    switch (u_getIntPropertyValue(UChar32(c), UCHAR_VERTICAL_ORIENTATION)) {
    case U_VO_ROTATED:
        return VerticalOrientation::Rotated;
    case U_VO_TRANSFORMED_ROTATED:
        return VerticalOrientation::TransformedRotated;
    case U_VO_TRANSFORMED_UPRIGHT:
        return VerticalOrientation::TransformedUpright;
    default:
        return VerticalOrientation::Upright;
    }
}

VerticalLine layOutVerticalLine(QStringView text, const VerticalGlyphs &font, qreal columnHeight)
{
    VerticalLine line;
    line.cells.reserve(text.size());
    CellBuilder(text, font, line).build();
    std::vector<VerticalCell> &cells = line.cells;
    // A column holds at least one cell, however short the column.
    const qreal height = std::max(columnHeight, font.em());
    std::size_t first = 0;
    while (first < cells.size()) {
        qreal offset = 0;
        std::size_t end = first;
        while (end < cells.size() && (end == first || offset + cells[end].advance <= height)) {
            offset += cells[end].advance;
            ++end;
        }
        if (end < cells.size())
            end = columnEnd(text, cells, first, end);
        VerticalColumn column{int(first), int(end - first), cells[first].start};
        offset = 0;
        for (std::size_t i = first; i < end; ++i) {
            cells[i].offset = offset;
            offset += cells[i].advance;
        }
        column.length = offset;
        column.end = end < cells.size() ? cells[end].start : int(text.size());
        line.columns.push_back(column);
        first = end;
    }
    if (line.columns.empty())
        line.columns.push_back({0, 0, 0, int(text.size()), 0});
    return line;
}

struct VerticalFont::Shaper
{
    QRawFont raw;
    hb_face_t *face = nullptr;
    hb_font_t *font = nullptr;
    hb_buffer_t *buffer = nullptr;

    explicit Shaper(const QRawFont &rawFont) : raw(rawFont)
    {
        face = hb_face_create_for_tables(&Shaper::table, this, nullptr);
        hb_face_set_upem(face, uint(raw.unitsPerEm()));
        font = hb_font_create(face);
        buffer = hb_buffer_create();
    }
    ~Shaper()
    {
        hb_buffer_destroy(buffer);
        hb_font_destroy(font);
        hb_face_destroy(face);
    }

    // The face's tables, read from Qt's copy of the font.
    static hb_blob_t *table(hb_face_t *, hb_tag_t tag, void *data)
    {
        const char name[5] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag), 0};
        auto *bytes = new QByteArray(static_cast<Shaper *>(data)->raw.fontTable(name));
        if (bytes->isEmpty()) {
            delete bytes;
            return nullptr;
        }
        return hb_blob_create(bytes->constData(), uint(bytes->size()), HB_MEMORY_MODE_READONLY,
                              bytes, [](void *p) { delete static_cast<QByteArray *>(p); });
    }

    // The glyph the face sets for `c` in vertical text, through vert and vrt2.
    quint32 verticalGlyph(char32_t c)
    {
        static const hb_feature_t features[] = {
            {HB_TAG('v', 'e', 'r', 't'), 1, 0, uint(-1)},
            {HB_TAG('v', 'r', 't', '2'), 1, 0, uint(-1)},
        };
        hb_buffer_clear_contents(buffer);
        const hb_codepoint_t point = c;
        hb_buffer_add_codepoints(buffer, &point, 1, 0, 1);
        hb_buffer_set_direction(buffer, HB_DIRECTION_TTB);
        hb_buffer_set_language(buffer, hb_language_from_string("ja", -1));
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, features, 2);
        unsigned count = 0;
        const hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buffer, &count);
        return count == 1 ? info[0].codepoint : 0;
    }
};

VerticalFont::VerticalFont(const QFont &font)
    : m_font(font), m_raw(QRawFont::fromFont(font, QFontDatabase::Japanese)),
      m_em(m_raw.pixelSize())
{
    if (m_raw.isValid())
        m_shaper = std::make_unique<Shaper>(m_raw);
    else
        m_em = QFontMetricsF(font).height();
}

VerticalFont::~VerticalFont() = default;

quint32 VerticalFont::glyph(char32_t c) const
{
    if (!m_raw.isValid())
        return 0;
    const QString text = QString::fromUcs4(&c, 1);
    quint32 glyph = 0;
    int count = 1;
    if (!m_raw.glyphIndexesForChars(text.constData(), int(text.size()), &glyph, &count))
        return 0;
    return count == 1 ? glyph : 0;
}

quint32 VerticalFont::verticalGlyph(char32_t c) const
{
    if (!m_shaper)
        return 0;
    const auto found = m_vertical.find(c);
    if (found != m_vertical.end())
        return found->second;
    const quint32 shaped = m_shaper->verticalGlyph(c);
    const quint32 vertical = shaped != glyph(c) ? shaped : 0;
    m_vertical.emplace(c, vertical);
    return vertical;
}

qreal VerticalFont::advance(quint32 glyph) const
{
    const auto found = m_advances.find(glyph);
    if (found != m_advances.end())
        return found->second;
    QPointF advance;
    m_raw.advancesForGlyphIndexes(&glyph, &advance, 1);
    m_advances.emplace(glyph, advance.x());
    return advance.x();
}

qreal VerticalFont::fallbackAdvance(QStringView text) const
{
    return QFontMetricsF(m_font).horizontalAdvance(text.toString());
}
