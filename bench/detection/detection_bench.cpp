// Accuracy of encoding detection on short texts: tessera's detector beside nkf --guess,
// uchardet and ICU's detector. The corpus (corpus.py: one UTF-8 file per Debian package of
// Japanese text, the same in half-width katakana, and one per package and language of
// ten languages in Latin letters) is split by package: the sorted packages alternate
// between the held-in half, on which the detector was tuned and its text model learnt,
// and the held-out half. Each text is cut into snippets of several lengths and written in
// every encoding that holds it; a detection is right when reading the bytes with its
// answer gives the snippet back.
//
//   detection_bench CORPUS_FOLDER FILE_FOLDER
//
// FILE_FOLDER takes the files of the table of saved files. With DETECTION_BENCH_FAILURES
// set, each snippet tessera reads wrong is listed on standard error; with
// DETECTION_BENCH_TESSERA_ONLY, the other detectors are left out (their columns read 0),
// and with DETECTION_BENCH_HELD_IN_ONLY, the held-out half is.

#include "platform/encodings/documentcodec.h"
#include "platform/encodings/encodingdetector.h"
#include "platform/files/documentfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <uchardet.h>
#include <unicode/ucsdet.h>

#include <iconv.h>
#include <sys/xattr.h>

#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr std::array lengths = {2, 4, 8, 16, 64, 1024};
constexpr int snippetsPerPackage = 150; // for each length and encoding
constexpr int languageSnippetsPerPackage = 40;
constexpr int savedSnippetsPerPackage = 10;

const char *const languages[] = {"de", "fr", "es", "it", "pt", "pl", "cs", "sv", "nl", "tr"};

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

constexpr int detectorCount = 4; // tessera, nkf, uchardet, ICU

struct Sample
{
    QString text;
    QByteArray bytes;
    DocumentEncoding encoding; // what the bytes are in
    int row;                   // of its table
    int length;
    std::array<QString, detectorCount> answers;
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

bool hasHalfWidthKatakana(const QString &s)
{
    return std::any_of(s.begin(), s.end(),
                       [](QChar c) { return c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F; });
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

// Up to `count` snippets of each length that `wanted` takes.
std::map<int, QStringList> chosenSnippets(const QString &text, int count,
                                          const std::function<bool(const QString &)> &wanted)
{
    std::map<int, QStringList> result;
    for (int length : lengths) {
        for (const QString &s : snippets(text, length, count * 4)) {
            if (wanted(s) && result[length].size() < count)
                result[length] << s;
        }
    }
    return result;
}

// Adds `s` written in `encoding` (with `change` applied to the bytes), unless the
// encoding cannot hold it.
void addSample(std::vector<Sample> &samples, const QString &s, DocumentEncoding encoding, int row,
               int length, const std::function<void(QByteArray &)> &change = {})
{
    QString lost;
    QByteArray bytes = encodeDocument(s, encoding, &lost);
    if (!lost.isEmpty())
        return;
    if (change)
        change(bytes);
    samples.push_back({s, bytes, encoding, row, length, {}});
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

// The encoding a detector's answer names for `bytes`, for those tessera has a codec of.
// A detector's answer without what it says of line ends ("ASCII (LF)"), in capitals.
QString normalized(const QString &answer)
{
    return answer.section(u" ("_s, 0, 0).toUpper().remove(u' ');
}

std::optional<DocumentEncoding> namedEncoding(const QByteArray &bytes, const QString &name)
{
    const QString answer = normalized(name);
    if (answer == u"SHIFT_JIS" || answer == u"CP932" || answer == u"WINDOWS-31J" ||
        answer == u"SJIS")
        return DocumentEncoding::Cp932;
    if (answer == u"EUC-JP" || answer == u"EUC-JP-MS" || answer == u"EUCJP-WIN")
        return DocumentEncoding::EucJp;
    if (answer.startsWith(u"ISO-2022-JP"))
        return DocumentEncoding::Iso2022Jp;
    if (answer == u"UTF-8")
        return bytes.startsWith("\xEF\xBB\xBF") ? DocumentEncoding::Utf8WithBom
                                                : DocumentEncoding::Utf8;
    if (answer == u"UTF-16LE" || (answer == u"UTF-16" && bytes.startsWith("\xFF\xFE")))
        return DocumentEncoding::Utf16LE;
    if (answer == u"UTF-16BE" || answer == u"UTF-16")
        return DocumentEncoding::Utf16BE;
    return std::nullopt;
}

// Whether reading `s.bytes` as `answer` gives the snippet back. The Japanese encodings
// read with tessera's codecs under every name the detectors give them; a Unicode answer
// reads the text behind a byte order mark.
bool readsRight(const Sample &s, const QString &answer)
{
    if (const std::optional<DocumentEncoding> encoding = namedEncoding(s.bytes, answer))
        return decodeDocumentAs(s.bytes, *encoding) == s.text;
    const QString name = normalized(answer);
    if (name.isEmpty() || name == u"BINARY")
        return false;
    return decodeWithIconv(s.bytes, name) == s.text;
}

bool sameEncoding(DocumentEncoding a, DocumentEncoding b)
{
    auto plain = [](DocumentEncoding e) {
        return e == DocumentEncoding::Utf8WithBom ? DocumentEncoding::Utf8 : e;
    };
    return plain(a) == plain(b);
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

void runDetectors(std::vector<Sample> &samples)
{
    for (Sample &s : samples)
        s.answers[0] = QString::number(int(decodeDetected(s.bytes, false).encoding));
    if (qEnvironmentVariableIsSet("DETECTION_BENCH_TESSERA_ONLY"))
        return;
    UErrorCode status = U_ZERO_ERROR;
    UCharsetDetector *icu = ucsdet_open(&status);
    for (Sample &s : samples) {
        uchardet_t ud = uchardet_new();
        uchardet_handle_data(ud, s.bytes.constData(), s.bytes.size());
        uchardet_data_end(ud);
        s.answers[2] = QString::fromLatin1(uchardet_get_charset(ud));
        uchardet_delete(ud);
        status = U_ZERO_ERROR;
        ucsdet_setText(icu, s.bytes.constData(), int(s.bytes.size()), &status);
        const UCharsetMatch *match = ucsdet_detect(icu, &status);
        s.answers[3] = U_SUCCESS(status) && match
                           ? QString::fromLatin1(ucsdet_getName(match, &status))
                           : QString();
    }
    ucsdet_close(icu);
    runNkf(samples);
}

DocumentEncoding tesseraAnswer(const Sample &s)
{
    return DocumentEncoding(s.answers[0].toInt());
}

bool tesseraReadsRight(const Sample &s)
{
    return decodeDocumentAs(s.bytes, tesseraAnswer(s)) == s.text;
}

// A table of rows by snippet length. Each cell counts its samples and, for each of its
// figures, how many of them pass.
class Table
{
public:
    using Figure = std::function<bool(const Sample &)>;

    Table(QString title, QString legend, QStringList rows, std::vector<Figure> figures)
        : m_title(std::move(title)), m_legend(std::move(legend)), m_rows(std::move(rows)),
          m_figures(std::move(figures))
    {
    }

    void count(const Sample &s)
    {
        auto &cell = m_cells[{s.row, s.length}];
        cell.resize(m_figures.size() + 1);
        ++cell.back();
        for (size_t f = 0; f < m_figures.size(); ++f)
            cell[f] += m_figures[f](s);
    }

    void print(QTextStream &out) const
    {
        out << "\n#### " << m_title << "\n\n" << m_legend << "\n\n| |";
        for (int length : lengths)
            out << ' ' << length << " |";
        out << "\n|---|";
        for (size_t k = 0; k < lengths.size(); ++k)
            out << "---|";
        out << '\n';
        auto percent = [](int right, int total) {
            return right == total ? u"100"_s : QString::number(100.0 * right / total, 'f', 1);
        };
        for (int r = 0; r < int(m_rows.size()); ++r) {
            out << "| " << m_rows[r] << " |";
            for (int length : lengths) {
                const auto it = m_cells.find({r, length});
                if (it == m_cells.end()) {
                    out << " – |";
                    continue;
                }
                const std::vector<int> &c = it->second;
                QStringList shares;
                for (size_t f = 0; f + 1 < c.size(); ++f)
                    shares << percent(c[f], c.back());
                out << ' ' << shares.join(u" / "_s) << " (" << c.back() << ") |";
            }
            out << '\n';
        }
    }

private:
    QString m_title;
    QString m_legend;
    QStringList m_rows;
    std::vector<Figure> m_figures;
    std::map<std::pair<int, int>, std::vector<int>> m_cells;
};

std::vector<Table::Figure> readRightByEach()
{
    std::vector<Table::Figure> figures{tesseraReadsRight};
    for (int d = 1; d < detectorCount; ++d)
        figures.push_back([d](const Sample &s) { return readsRight(s, s.answers[d]); });
    return figures;
}

const QString readRightLegend =
    u"Share read right, in per cent (tessera / nkf / uchardet / ICU), and the number of "
    u"snippets."_s;

void listFailure(const Sample &s, const QString &row)
{
    if (qEnvironmentVariableIsSet("DETECTION_BENCH_FAILURES") && !tesseraReadsRight(s))
        std::fprintf(stderr, "%s %d: %s as %s\n", qPrintable(row), s.length, qPrintable(s.text),
                     qPrintable(decodeDocumentAs(s.bytes, tesseraAnswer(s))));
}

QStringList encodingNames()
{
    QStringList names;
    for (const Encoding &e : encodings)
        names << QString::fromLatin1(e.name);
    return names;
}

QString readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// The samples of one package: `japanese`, its text, and the same in other forms.
struct PackageSamples
{
    std::vector<Sample> japanese, languages, halfWidth, broken, saved;
};

PackageSamples samplesOf(const QDir &corpus, const QString &file)
{
    PackageSamples out;
    const QString text = readText(corpus.filePath(file));
    const auto japanese =
        chosenSnippets(text, snippetsPerPackage, [](const QString &s) { return !isAscii(s); });
    const auto ascii =
        chosenSnippets(asciiRuns(text), snippetsPerPackage, [](const QString &) { return true; });
    for (int e = 0; e < int(encodings.size()); ++e) {
        for (int length : lengths) {
            const auto &source = encodings[e].encoding ? japanese : ascii;
            const auto it = source.find(length);
            if (it == source.end())
                continue;
            for (const QString &s : it->second)
                addSample(out.japanese, s, encodings[e].encoding.value_or(DocumentEncoding::Cp932),
                          e, length);
        }
    }
    for (int l = 0; l < int(std::size(languages)); ++l) {
        const QString other =
            readText(corpus.filePath(QString::fromLatin1(languages[l]) + u'/' + file));
        for (const auto &[length, list] : chosenSnippets(
                 other, languageSnippetsPerPackage, [](const QString &s) { return !isAscii(s); })) {
            for (const QString &s : list)
                addSample(out.languages, s, DocumentEncoding::Utf8, l, length);
        }
    }
    const QString halfWidth = readText(corpus.filePath(u"half-width/"_s + file));
    for (const auto &[length, list] :
         chosenSnippets(halfWidth, snippetsPerPackage, hasHalfWidthKatakana)) {
        for (const QString &s : list)
            addSample(out.halfWidth, s, DocumentEncoding::Cp932, 0, length);
    }
    // One byte that no encoding here decodes (in CP932 it reads as a private-use
    // character), inserted in the middle of snippets of 64 characters and more.
    for (int e = 0; e + 1 < int(encodings.size()); ++e) {
        for (int length : {64, 1024}) {
            const auto it = japanese.find(length);
            if (it == japanese.end())
                continue;
            for (const QString &s : it->second)
                addSample(out.broken, s, *encodings[e].encoding, e, length,
                          [](QByteArray &bytes) { bytes.insert(bytes.size() / 2, '\xFF'); });
        }
    }
    for (int e = 0; e + 1 < int(encodings.size()); ++e) {
        for (const auto &[length, list] : japanese) {
            for (const QString &s : list.mid(0, savedSnippetsPerPackage))
                addSample(out.saved, s, *encodings[e].encoding, e, length);
        }
    }
    return out;
}

// Saves each sample's text as the document window does (a line end after a last line
// without one) through writeDocumentFile, and reads it back with and without the
// user.charset attribute that the save gave the file; each figure is whether the read
// gives the text back.
void readBackSaved(std::vector<Sample> &samples, const QString &folder, Table &table)
{
    const FilePath path = FilePath::fromText(folder + u"/saved.txt"_s);
    for (Sample &s : samples) {
        QString text = s.text;
        if (!text.endsWith(u'\n') && !text.endsWith(u'\r'))
            text += u"\r\n"_s;
        s.text = text;
        if (writeDocumentFile(path, encodeDocument(text, s.encoding), s.encoding).failed())
            qFatal("cannot write %s", path.c_str());
        const DocumentFile withCharset = readDocumentFile(path);
        removexattr(path.c_str(), charsetAttribute);
        const DocumentFile without = readDocumentFile(path);
        s.answers = {withCharset.document.text == text ? u"1"_s : QString(),
                     without.document.text == text ? u"1"_s : QString()};
        table.count(s);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: detection_bench CORPUS_FOLDER FILE_FOLDER\n");
        return 2;
    }
    const QDir corpus(QString::fromLocal8Bit(argv[1]));
    const QString fileFolder = QString::fromLocal8Bit(argv[2]);
    const QStringList files = corpus.entryList({u"*.txt"_s}, QDir::Files, QDir::Name);
    std::array<PackageSamples, 2> halves;
    std::array<QStringList, 2> packages;
    const int halfCount = qEnvironmentVariableIsSet("DETECTION_BENCH_HELD_IN_ONLY") ? 1 : 2;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (i % 2 >= halfCount)
            continue;
        PackageSamples samples = samplesOf(corpus, files[i]);
        auto &half = halves[i % 2];
        for (auto [to, from] : {std::pair{&half.japanese, &samples.japanese},
                                {&half.languages, &samples.languages},
                                {&half.halfWidth, &samples.halfWidth},
                                {&half.broken, &samples.broken},
                                {&half.saved, &samples.saved}})
            to->insert(to->end(), from->begin(), from->end());
        packages[i % 2] << files[i].chopped(4);
    }

    QStringList languageNames;
    for (const char *l : languages)
        languageNames << QString::fromLatin1(l);
    QTextStream out(stdout);
    const std::array<QString, 2> names = {u"Held-in half (tuned on, the text model learnt from)"_s,
                                          u"Held-out half"_s};
    for (int h = 0; h < halfCount; ++h) {
        PackageSamples &half = halves[h];
        out << "\n### " << names[h] << "\n\nPackages: " << packages[h].join(u", "_s) << ".\n";

        Table japanese(u"Japanese"_s, readRightLegend, encodingNames(), readRightByEach());
        runDetectors(half.japanese);
        for (const Sample &s : half.japanese) {
            japanese.count(s);
            listFailure(s, encodingNames()[s.row]);
        }
        japanese.print(out);

        Table other(u"UTF-8 in other languages"_s,
                    readRightLegend + u" The same packages' translations, by language."_s,
                    languageNames, readRightByEach());
        runDetectors(half.languages);
        for (const Sample &s : half.languages) {
            other.count(s);
            listFailure(s, languageNames[s.row]);
        }
        other.print(out);

        Table halfWidth(u"Half-width katakana"_s,
                        readRightLegend +
                            u" CP932 snippets of the Japanese text with its katakana in "
                            u"half-width forms, those that hold one."_s,
                        {u"CP932"_s}, readRightByEach());
        runDetectors(half.halfWidth);
        for (const Sample &s : half.halfWidth) {
            halfWidth.count(s);
            listFailure(s, u"half-width"_s);
        }
        halfWidth.print(out);

        std::vector<Table::Figure> brokenFigures{
            [](const Sample &s) { return sameEncoding(tesseraAnswer(s), s.encoding); },
            [](const Sample &s) {
                const DocumentEncoding answer = tesseraAnswer(s);
                const QString text = decodeDocumentAs(s.bytes, answer);
                const QByteArray saved = encodeDocument(text, answer);
                // CP932's duplicate codes come back as the codes Windows writes.
                return answer == DocumentEncoding::Cp932 ? decodeDocumentAs(saved, answer) == text
                                                         : saved == s.bytes;
            }};
        for (int d = 1; d < detectorCount; ++d) {
            brokenFigures.push_back([d](const Sample &s) {
                const auto named = namedEncoding(s.bytes, s.answers[d]);
                return named && sameEncoding(*named, s.encoding);
            });
        }
        Table broken(u"One invalid byte"_s,
                     u"Japanese snippets with a byte 0xFF inserted in the middle: the share "
                     u"read in their encoding by tessera, the share that tessera's Open and "
                     u"Save give back byte for byte (in CP932 but for its duplicate codes, "
                     u"which come back as the codes Windows writes), and the share that nkf, "
                     u"uchardet and ICU "
                     u"name the encoding of, in per cent, and the number of snippets."_s,
                     encodingNames().mid(0, encodings.size() - 1), brokenFigures);
        runDetectors(half.broken);
        for (const Sample &s : half.broken)
            broken.count(s);
        broken.print(out);

        const auto passed = [](int figure) {
            return [figure](const Sample &s) { return !s.answers[figure].isEmpty(); };
        };
        Table saved(u"Saved files read back"_s,
                    u"Japanese snippets saved by tessera in each encoding (with the line end "
                    u"a save adds) and read back: the share that gives the text back with the "
                    u"user.charset attribute the save wrote, and without it, in per cent, and "
                    u"the number of files."_s,
                    encodingNames().mid(0, encodings.size() - 1), {passed(0), passed(1)});
        readBackSaved(half.saved, fileFolder, saved);
        saved.print(out);
    }
    return 0;
}
