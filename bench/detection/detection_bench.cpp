// Accuracy of encoding detection on short Japanese texts: tessera's detector beside
// nkf --guess, uchardet and ICU's detector. The corpus (one UTF-8 file per Debian package,
// from corpus.py) is split by package: the sorted packages alternate between the held-in
// half, on which the detector was tuned, and the held-out half. Each text is cut into
// snippets of several lengths and written in every encoding that holds it; a detection is
// right when reading the bytes with its answer gives the snippet back.
//
//   detection_bench CORPUS_FOLDER
//
// With DETECTION_BENCH_FAILURES set, each snippet tessera reads wrong is listed on
// standard error.

#include "platform/documentcodec.h"
#include "platform/encodingdetector.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <uchardet.h>
#include <unicode/ucsdet.h>

#include <iconv.h>

#include <array>
#include <cstdio>
#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Counted in UTF-16 units of QString, so a character outside the basic plane takes two. A text
// shorter than a length gives no snippets of it.
constexpr std::array lengths = {2, 4, 8, 16, 64, 1024};
constexpr int snippetsPerPackage = 150; // for each length and encoding

struct Encoding
{
    const char *name;
    std::optional<DocumentEncoding> encoding; // none: plain ASCII
};

// A sample and the table's cells refer to an entry by its index here, and the rows are printed in
// this order.
const std::array<Encoding, 8> encodings = {{
    {"CP932", DocumentEncoding::Cp932},
    {"EUC-JP", DocumentEncoding::EucJp},
    {"ISO-2022-JP", DocumentEncoding::Iso2022Jp},
    {"UTF-8", DocumentEncoding::Utf8},
    {"UTF-8 BOM", DocumentEncoding::Utf8WithBom},
    {"UTF-16LE BOM", DocumentEncoding::Utf16LE},
    {"UTF-16BE BOM", DocumentEncoding::Utf16BE},
    {"ASCII", std::nullopt},
}};

const std::array<const char *, 4> detectors = {"tessera", "nkf", "uchardet", "ICU"};

struct Sample
{
    QString text;
    QByteArray bytes;
    int encoding; // index into encodings
    int length;
    // Filled after the sample is built: runLibraries sets 0, 2 and 3, runNkf sets 1. Entry 0 is
    // the number of a DocumentEncoding, the others are charset names as the tools spell them. An
    // answer that stays empty in 1 to 3 counts as wrong.
    std::array<QString, 4> answers;
};

// Consecutive snippets of `length` characters, none with a surrogate pair cut in two.
QStringList snippets(const QString &text, int length, int count)
{
    QStringList result;
    // Steps by whole snippets and drops a shorter rest: 10 units cut by 4 give the snippets at 0
    // and 4, since 8 + 4 is past the end.
    for (qsizetype at = 0; at + length <= text.size() && result.size() < count; at += length) {
        const QString s = text.mid(at, length);
        // A snippet is dropped, not shifted, when a pair straddles its edge. With length 4 and a
        // pair at units 3 and 4, both the snippet at 0 and the one at 4 go.
        if (!s.front().isLowSurrogate() && !s.back().isHighSurrogate() && !s.trimmed().isEmpty())
            result << s;
    }
    return result;
}

bool isAscii(const QString &s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The runs of ASCII in `text`, joined: the source of the ASCII-only snippets.
QString asciiRuns(const QString &text)
{
    QString out;
    for (QChar c : text)
        out += c.unicode() < 0x80 ? c : QChar(u'\n');
    // Each character outside ASCII became a line break, so the split yields the runs. Runs without
    // two adjacent non-space characters are left out, being mostly stray spaces and single signs:
    // "Qt 6あB" gives "Qt 6" and loses "B".
    return out.split(u'\n', Qt::SkipEmptyParts).filter(QRegularExpression(u"\\S{2}"_s)).join(u'\n');
}

std::vector<Sample> samplesOf(const QString &text)
{
    std::vector<Sample> samples;
    const QString ascii = asciiRuns(text);
    for (int length : lengths) {
        QStringList japanese;
        // Asks for up to 600 candidates because the ones wholly in ASCII are dropped below; they
        // would read the same in several encodings and say nothing about telling those apart.
        for (const QString &s : snippets(text, length, snippetsPerPackage * 4)) {
            if (!isAscii(s) && japanese.size() < snippetsPerPackage)
                japanese << s;
        }
        for (int e = 0; e < int(encodings.size()); ++e) {
            const bool plain = !encodings[e].encoding;
            for (const QString &s :
                 plain ? snippets(ascii, length, snippetsPerPackage) : japanese) {
                QString lost;
                // The plain snippets hold ASCII alone, so toLatin1 loses nothing and `lost` stays
                // empty for them.
                const QByteArray bytes =
                    plain ? s.toLatin1() : encodeDocument(s, *encodings[e].encoding, &lost);
                if (lost.isEmpty()) // an encoding that cannot hold the snippet skips it
                    samples.push_back({s, bytes, e, length, {}});
            }
        }
    }
    return samples;
}

// Reads `bytes` with glibc's converter for an encoding tessera has no codec of.
std::optional<QString> decodeWithIconv(const QByteArray &bytes, const QString &name)
{
    // UTF-16LE names the byte order, so the converter writes no byte order mark, which would
    // otherwise stand in the result and spoil the comparison. A name iconv does not know ends here
    // as no reading.
    iconv_t cd = iconv_open("UTF-16LE", name.toLatin1().constData());
    if (cd == iconv_t(-1))
        return std::nullopt;
    // Room for two UTF-16 units per input byte. If that were too little, iconv would report an
    // error and the reading would count as failed, not be cut short.
    QByteArray out(bytes.size() * 4 + 4, Qt::Uninitialized);
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = bytes.size();
    char *o = out.data();
    size_t outLeft = out.size();
    // Fails on invalid or incomplete input as well. The descriptor is closed before the result is
    // looked at, so both ways out release it. For three single-byte letters the buffer has 16
    // bytes, 10 stay free, and (16 - 10) / 2 gives 3 units.
    const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (r == size_t(-1))
        return std::nullopt;
    return QString(reinterpret_cast<const QChar *>(out.constData()), (out.size() - outLeft) / 2);
}

// Whether reading `s.bytes` as `answer` gives the snippet back. The Japanese encodings
// read with tessera's codecs under every name the detectors give them; a Unicode answer
// reads the text behind a byte order mark.
bool readsRight(const Sample &s, QString answer)
{
    // Cuts off the line-end note that nkf appends and evens out the case: "Shift_JIS (LF)" becomes
    // "SHIFT_JIS". A name without " (" is kept whole.
    answer = answer.section(u" ("_s, 0, 0).toUpper().remove(u' ');
    // A bare "UTF-16" leaves the byte order open, so the bytes decide: FF FE in front means
    // little-endian, anything else is read as big-endian.
    std::optional<DocumentEncoding> encoding;
    if (answer == u"SHIFT_JIS" || answer == u"CP932" || answer == u"WINDOWS-31J" ||
        answer == u"SJIS")
        encoding = DocumentEncoding::Cp932;
    else if (answer == u"EUC-JP" || answer == u"EUC-JP-MS" || answer == u"EUCJP-WIN")
        encoding = DocumentEncoding::EucJp;
    else if (answer.startsWith(u"ISO-2022-JP"))
        encoding = DocumentEncoding::Iso2022Jp;
    else if (answer == u"UTF-8")
        encoding = s.bytes.startsWith("\xEF\xBB\xBF") ? DocumentEncoding::Utf8WithBom
                                                      : DocumentEncoding::Utf8;
    else if (answer == u"UTF-16LE" || (answer == u"UTF-16" && s.bytes.startsWith("\xFF\xFE")))
        encoding = DocumentEncoding::Utf16LE;
    else if (answer == u"UTF-16BE" || answer == u"UTF-16")
        encoding = DocumentEncoding::Utf16BE;
    if (encoding)
        return decodeDocumentAs(s.bytes, *encoding) == s.text;
    // These must not reach iconv, which takes an empty name for the charset of the locale and
    // could then read the snippet by luck.
    if (answer.isEmpty() || answer == u"BINARY")
        return false;
    // Only the text counts, not the name: ASCII bytes answered as ISO-8859-1 are right. A failed
    // conversion holds no value and compares unequal to any text.
    return decodeWithIconv(s.bytes, answer) == s.text;
}

// Each sample goes into a file named by its index in `samples`, and that name leads from an output
// line back to the sample. Batches spare a process per sample while keeping the argument list
// bounded.
void runNkf(std::vector<Sample> &samples)
{
    QTemporaryDir folder;
    constexpr size_t batch = 2000;
    for (size_t first = 0; first < samples.size(); first += batch) {
        QStringList files;
        for (size_t i = first; i < std::min(samples.size(), first + batch); ++i) {
            const QString path = folder.filePath(QString::number(i));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly))
                qFatal("cannot write %s", qPrintable(path));
            // The file is flushed and closed when `f` leaves scope at the end of this pass, before
            // nkf starts.
            f.write(samples[i].bytes);
            files << path;
        }
        QProcess nkf;
        nkf.start(u"nkf"_s, QStringList{u"--guess"_s} + files);
        // Waits without a time limit; QProcess buffers the output meanwhile, so a long listing
        // does not block nkf.
        if (!nkf.waitForFinished(-1))
            qFatal("nkf did not run");
        const QStringList lines = QString::fromUtf8(nkf.readAllStandardOutput()).split(u'\n');
        for (const QString &line : lines) {
            // A line such as "/tmp/x/2001: EUC-JP (LF)" sets answer 1 of sample 2001. The index
            // counts through all batches, not within one. The empty piece after the last line
            // break has no colon and is skipped.
            const qsizetype colon = line.indexOf(u": "_s);
            if (colon < 0)
                continue;
            const size_t index = QFileInfo(line.left(colon)).fileName().toULongLong();
            samples[index].answers[1] = line.mid(colon + 2);
        }
        for (const QString &f : files)
            QFile::remove(f);
    }
}

void runLibraries(std::vector<Sample> &samples)
{
    UErrorCode status = U_ZERO_ERROR;
    UCharsetDetector *icu = ucsdet_open(&status);
    for (Sample &s : samples) {
        // Kept as a number because tesseraReadsRight turns it straight back into the enumerator,
        // with no name to parse.
        s.answers[0] = QString::number(int(decodeDetected(s.bytes, false).encoding));
        // A uchardet handle gathers evidence from all data it is fed, so each sample gets its own.
        // The charset name belongs to the handle and is copied before the handle is deleted.
        uchardet_t ud = uchardet_new();
        uchardet_handle_data(ud, s.bytes.constData(), s.bytes.size());
        uchardet_data_end(ud);
        s.answers[2] = QString::fromLatin1(uchardet_get_charset(ud));
        uchardet_delete(ud);
        // ICU calls do nothing when handed a failed status, so without this reset one failure
        // would leave all later samples unanswered.
        status = U_ZERO_ERROR;
        ucsdet_setText(icu, s.bytes.constData(), int(s.bytes.size()), &status);
        const UCharsetMatch *match = ucsdet_detect(icu, &status);
        s.answers[3] = U_SUCCESS(status) && match
                           ? QString::fromLatin1(ucsdet_getName(match, &status))
                           : QString();
    }
    ucsdet_close(icu);
}

// Needs runLibraries to have run: an empty answer converts to 0 and would be taken for an
// encoding.
bool tesseraReadsRight(const Sample &s)
{
    return decodeDocumentAs(s.bytes, DocumentEncoding(s.answers[0].toInt())) == s.text;
}

void printTable(QTextStream &out, const QString &title, const std::vector<Sample> &samples)
{
    // right[encoding][length][detector], total[encoding][length]
    std::map<std::pair<int, int>, std::array<int, 5>> cells;
    for (const Sample &s : samples) {
        // Entries 0 to 3 count the right readings of each detector, entry 4 the samples. A new
        // cell starts with zeros.
        auto &cell = cells[{s.encoding, s.length}];
        ++cell[4];
        const bool right = tesseraReadsRight(s);
        cell[0] += right;
        if (!right && qEnvironmentVariableIsSet("DETECTION_BENCH_FAILURES"))
            std::fprintf(
                stderr, "%s %d: %s as %s\n", encodings[s.encoding].name, s.length,
                qPrintable(s.text),
                qPrintable(decodeDocumentAs(s.bytes, DocumentEncoding(s.answers[0].toInt()))));
        // Starts at 1 because answer 0 is a number, which readsRight could not match to a name.
        for (int d = 1; d < 4; ++d)
            cell[d] += readsRight(s, s.answers[d]);
    }
    out << "\n### " << title
        << "\n\nShare read right, in per cent (tessera / nkf / uchardet / ICU), "
        << "and the number of snippets.\n\n| encoding |";
    for (int length : lengths)
        out << ' ' << length << " |";
    out << "\n|---|";
    for (size_t k = 0; k < lengths.size(); ++k)
        out << "---|";
    out << '\n';
    auto percent = [](int right, int total) {
        // A bare "100" means no miss at all; 9999 of 10000 prints as "100.0". The total is never
        // zero, since a cell exists only once a sample was counted in it.
        return right == total ? u"100"_s : QString::number(100.0 * right / total, 'f', 1);
    };
    for (int e = 0; e < int(encodings.size()); ++e) {
        out << "| " << encodings[e].name << " |";
        for (int length : lengths) {
            // Looks up with find, as indexing would create an empty cell. A cell is absent when no
            // snippet of that length existed or the encoding could hold none.
            const auto it = cells.find({e, length});
            if (it == cells.end()) {
                out << " – |";
                continue;
            }
            const auto &c = it->second;
            out << ' ' << percent(c[0], c[4]) << " / " << percent(c[1], c[4]) << " / "
                << percent(c[2], c[4]) << " / " << percent(c[3], c[4]) << " (" << c[4] << ") |";
        }
        out << '\n';
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: detection_bench CORPUS_FOLDER\n");
        return 2;
    }
    const QDir corpus(QString::fromLocal8Bit(argv[1]));
    // The order by name decides the halves, so adding or removing one package moves every later
    // one to the other half, and the figures are then no longer comparable with earlier runs.
    const QStringList files = corpus.entryList({u"*.txt"_s}, QDir::Files, QDir::Name);
    std::array<std::vector<Sample>, 2> halves;
    std::array<QStringList, 2> packages;
    for (qsizetype i = 0; i < files.size(); ++i) {
        QFile f(corpus.filePath(files[i]));
        if (!f.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(f.fileName()));
        std::vector<Sample> samples = samplesOf(QString::fromUtf8(f.readAll()));
        auto &half = halves[i % 2];
        half.insert(half.end(), samples.begin(), samples.end());
        packages[i % 2] << files[i].chopped(4);
    }
    QTextStream out(stdout);
    const std::array<QString, 2> names = {u"Held-in half (tuned on)"_s, u"Held-out half"_s};
    for (int h = 0; h < 2; ++h) {
        // Both runs must come before printTable, which judges the answers they store.
        runLibraries(halves[h]);
        runNkf(halves[h]);
        printTable(out, names[h], halves[h]);
        out << "\nPackages: " << packages[h].join(u", "_s) << ".\n";
    }
    return 0;
}
