#pragma once

#include <QFont>
#include <QRawFont>
#include <QStringView>

#include <memory>
#include <unordered_map>
#include <vector>

// How a cell of vertical text is set.
enum class CellForm {
    Upright,  // the horizontal glyph, upright
    Vertical, // the font's vertical form (vert/vrt2), upright
    Sideways, // the horizontal glyph turned a quarter clockwise (Latin runs)
    Across,   // one or two characters set across the column in one cell (縦中横)
    Fallback, // drawn upright by Qt in a fallback font: a character the font lacks, a kept byte
    FallbackSideways, // drawn turned by Qt in a fallback font
};

// What the layout asks of a font: glyphs and advances, in pixels.
class VerticalGlyphs
{
public:
    virtual ~VerticalGlyphs() = default;
    // The size of one upright cell along the column and across it.
    virtual qreal em() const = 0;
    // The font's glyph for the character, 0 where it has none.
    virtual quint32 glyph(char32_t c) const = 0;
    // The font's vertical form of the character, 0 where it has none.
    virtual quint32 verticalGlyph(char32_t c) const = 0;
    virtual qreal advance(quint32 glyph) const = 0;
    // The horizontal advance of text drawn by Qt with its fallback fonts.
    virtual qreal fallbackAdvance(QStringView text) const = 0;
};

// One cell of a column: the characters it shows, its form, and where it lies along the
// column, from the column's head.
struct VerticalCell
{
    int start = 0;  // in the line's 16-bit units
    int length = 0; // 16-bit units
    CellForm form = CellForm::Upright;
    int firstGlyph = 0; // into VerticalLine::glyphs
    int glyphCount = 0;
    qreal offset = 0;
    qreal advance = 0;
};

// The columns of a line: cells [firstCell, firstCell + cellCount) and the line's units
// [start, end) they hold.
struct VerticalColumn
{
    int firstCell = 0;
    int cellCount = 0;
    int start = 0;
    int end = 0;
    qreal length = 0; // along the column, a hanging mark included
};

struct VerticalLine
{
    std::vector<VerticalCell> cells;
    std::vector<quint32> glyphs;
    std::vector<qreal> glyphAdvances;    // horizontal advances of `glyphs`
    std::vector<VerticalColumn> columns; // at least one, also for an empty line
};

// Lays out one line of text (no line breaks) in columns of `columnHeight` pixels: each
// character upright, in its vertical form or sideways by its Unicode vertical
// orientation, runs of one or two digits or of ! and ? across the column, with 、。，．
// hanging below a column's foot rather than starting the next one, and the other marks
// that may not start a column (closing brackets, ー, small kana …) or end one (opening
// brackets) taking a character along into the next column.
VerticalLine layOutVerticalLine(QStringView text, const VerticalGlyphs &font, qreal columnHeight);

// The Unicode vertical orientation of a character.
enum class VerticalOrientation { Upright, Rotated, TransformedUpright, TransformedRotated };
VerticalOrientation verticalOrientation(char32_t c);

// A font's glyphs for vertical text: the glyphs and advances of its face for Japanese
// (the first of its families that has kana and kanji), and
// the vertical forms HarfBuzz finds through the face's vert and vrt2 features.
class VerticalFont final : public VerticalGlyphs
{
public:
    explicit VerticalFont(const QFont &font);
    ~VerticalFont() override;

    const QRawFont &rawFont() const { return m_raw; }
    const QFont &font() const { return m_font; }
    // Where the baseline of an upright glyph lies below its cell's head, and the
    // ascent and descent of the face.
    qreal uprightBaseline() const { return m_em * 0.88; }
    qreal ascent() const { return m_raw.ascent(); }
    qreal descent() const { return m_raw.descent(); }

    qreal em() const override { return m_em; }
    quint32 glyph(char32_t c) const override;
    quint32 verticalGlyph(char32_t c) const override;
    qreal advance(quint32 glyph) const override;
    qreal fallbackAdvance(QStringView text) const override;

private:
    struct Shaper;
    QFont m_font;
    QRawFont m_raw;
    qreal m_em = 0;
    std::unique_ptr<Shaper> m_shaper;
    mutable std::unordered_map<char32_t, quint32> m_vertical;
    mutable std::unordered_map<quint32, qreal> m_advances;
};
