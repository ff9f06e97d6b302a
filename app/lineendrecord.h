#pragma once

#include <QString>
#include <QStringView>
#include <QTextBlock>

#include <vector>

class QTextCursor;
class QTextDocument;

// The record of a document's line ends. QTextDocument turns CR LF, LF and CR alike into
// one block break; the record keeps, for every break whose line end is not the document's
// usual one (the most common one of the text set last), what it was, so that the text,
// its positions and its length come back exactly in the document's units, in which CR LF
// counts two.
//
// A break's line end is a property of the break character's format, where undo and redo
// carry it; a mark on the block that follows repeats it, since reading a block's user
// data costs far less than reading a format. Every break inserted with the usual line end
// goes in without the property (a new block copies the format of the one it was split
// from), and every change of the document passes through changed(), which mends the marks
// in the changed range.
class LineEndRecord
{
public:
    // The lines of a text: runs of lines whose breaks are of one kind.
    struct LineRun
    {
        qsizetype start;
        qsizetype end;
        QChar lineEnd; // CR LF is the null character
        int breaks;
    };
    static std::vector<LineRun> runsOf(QStringView text);
    // Whether inserting `c` makes a block break.
    static bool isBlockBreak(QChar c);

    explicit LineEndRecord(QTextDocument &document);
    ~LineEndRecord();
    LineEndRecord(const LineEndRecord &) = delete;
    LineEndRecord &operator=(const LineEndRecord &) = delete;

    // How breaks go in: as the document's usual line end, or each as it is.
    enum class LineEnds { Usual, AsGiven };

    // The most common line end of `runs` becomes the usual one, for a text set afresh.
    void chooseUsualLineEnd(const std::vector<LineRun> &runs);
    // The document is about to be built afresh: it holds no record yet.
    void startText() { m_readRecordedBreaks = false; }
    // Inserts `text` at `cursor` with its breaks as `lineEnds` says.
    void insert(QTextCursor &cursor, QStringView text, LineEnds lineEnds);
    // Inserts `text`, whose lines `runs` gives, at `cursor`, each line end as it is.
    void insertExactly(QTextCursor &cursor, QStringView text, const std::vector<LineRun> &runs);
    void insertExactly(QTextCursor &cursor, QStringView text);
    // Inserts `text` at `cursor`, each of its breaks the usual line end.
    void insertWithUsualLineEnds(QTextCursor &cursor, QStringView text);
    // Whether text inserted at `cursor` would take a recorded line end's format, so that
    // its breaks would not be the usual line end without insertWithUsualLineEnds.
    static bool recordsLineEndAt(const QTextCursor &cursor);
    // `text` with each of its breaks the usual line end.
    QString withUsualLineEnds(QStringView text) const;
    // The document changes at `position`: counts kept of the blocks from there on are
    // stale. Called for every change, also while the text is set.
    void forgetCountsFrom(int position);
    // The document changed, as contentsChange says: the marks in the range are mended.
    void mend(int position, int added);

    // The line end of the breaks without a record: CR LF, LF or CR.
    QString usualLineEnd() const;
    QString text() const;
    // The text between two positions of the document, as text() gives it.
    QString textBetween(int from, int to) const;
    int characterCount() const;
    // The units of the text before a position of the document.
    int unitsBefore(int position) const;
    // The position of the document at `units` of the text: never inside a CR LF or a
    // surrogate pair, but before it.
    int positionAt(int units) const;

private:
    class BreakMark;
    static const BreakMark *markOf(const QTextBlock &block);
    QChar lineEndIn(const QTextCharFormat &format) const;
    QChar lineEndBefore(const QTextBlock &block) const;
    int breakLength(const QTextBlock &block) const; // of the line end before `block`
    void markBreaksIn(const QTextBlock &first, const QTextBlock &last);

    QTextDocument &m_document;
    // The line end of every break without a record (CR LF by the null character): the
    // most common one of the text set last, so that a document of one kind has no records.
    QChar m_usualLineEnd;
    int m_marks = 0;       // live BreakMarks: breaks whose line end is not the usual one
    int m_markedUnits = 0; // the units those line ends add over the usual one
    struct MarkedUnits
    {
        QTextBlock block;
        int position = -1; // where `block` started when counted; -1: nothing counted
        int units = 0;     // what the marks of the blocks up to `block` add
    };
    mutable MarkedUnits m_markedUnitsBefore; // counted last, for unitsBefore
    // Records went in since the text was set, so the text or its undo store may hold them.
    bool m_readRecordedBreaks = false;
};
