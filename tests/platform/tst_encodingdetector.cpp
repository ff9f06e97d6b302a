#include "tests/support/testregistry.h"

#include "platform/encodings/documentcodec.h"
#include "platform/encodings/encodingdetector.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <iconv.h>

#include <optional>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(DocumentEncoding)

namespace {

QString readCorpus(const QString &name)
{
    QFile file(QFINDTESTDATA(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("%s is missing", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

// Japanese lines from the translations and manual pages of Debian packages.
const QString &corpus()
{
    static const QString text = readCorpus(u"detection-corpus.txt"_s);
    return text;
}

// The same lines with their katakana in half-width forms, as texts from Windows have them.
const QString &halfWidthCorpus()
{
    static const QString text = readCorpus(u"detection-corpus-half-width.txt"_s);
    return text;
}

// The same packages' translations into ten languages written in Latin letters: the lines
// of `language`.
QString languageCorpus(const QString &language)
{
    static const QStringList lines = readCorpus(u"detection-corpus-languages.txt"_s).split(u'\n');
    QStringList of;
    for (const QString &line : lines) {
        if (line.startsWith(language + u'\t'))
            of << line.mid(language.size() + 1);
    }
    return of.join(u'\n');
}

bool hasHalfWidthKatakana(QStringView s)
{
    return std::any_of(s.begin(), s.end(),
                       [](QChar c) { return c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F; });
}

bool isAscii(QStringView s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Consecutive snippets of `length` characters of `text` that `wanted` takes.
template <typename Wanted> QStringList snippetsOf(const QString &text, int length, Wanted wanted)
{
    QStringList result;
    for (qsizetype at = 0; at + length <= text.size(); at += length) {
        const QString s = text.mid(at, length);
        if (s.front().isLowSurrogate() || s.back().isHighSurrogate() || s.trimmed().isEmpty())
            continue;
        if (wanted(s))
            result << s;
    }
    return result;
}

// Consecutive snippets of `length` characters, Japanese ones (holding a character beyond
// ASCII) or ASCII ones (from the runs of ASCII in the text).
QStringList snippets(int length, bool ascii)
{
    if (!ascii)
        return snippetsOf(corpus(), length, [](const QString &s) { return !isAscii(s); });
    const QString text =
        corpus().split(QRegularExpression(u"[^\\x00-\\x7F]+"_s), Qt::SkipEmptyParts).join(u'\n');
    return snippetsOf(text, length, [](const QString &) { return true; });
}

// `text` converted by glibc, or nothing when it cannot convert it.
std::optional<QByteArray> glibcEncode(const QString &text, const char *encoding)
{
    iconv_t cd = iconv_open(encoding, "UTF-16LE");
    QByteArray in(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QByteArray out(in.size() * 4 + 16, Qt::Uninitialized);
    char *inPtr = in.data();
    size_t inLeft = in.size();
    char *outPtr = out.data();
    size_t outLeft = out.size();
    const bool done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) &&
                      iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != size_t(-1);
    iconv_close(cd);
    if (!done)
        return std::nullopt;
    out.truncate(outPtr - out.data());
    return out;
}

// Reads each snippet, written in `encoding` (as ASCII when none), without telling the
// encoding, and fails unless at least the share `floor` of them come back as they were.
void checkReadBack(const QStringList &snippets, std::optional<DocumentEncoding> encoding,
                   double floor)
{
    int total = 0;
    int right = 0;
    QStringList misread;
    for (const QString &s : snippets) {
        QString lost;
        const QByteArray bytes = encoding ? encodeDocument(s, *encoding, &lost) : s.toLatin1();
        if (!lost.isEmpty())
            continue; // the encoding cannot hold it
        ++total;
        const DecodedDocument read = decodeDetected(bytes, false);
        if (read.text == s)
            ++right;
        else if (misread.size() < 5)
            misread << s + u" → "_s + read.text;
    }
    QVERIFY(total > 0);
    if (double(right) / total < floor)
        QFAIL(qPrintable(u"%1 of %2 read right; for instance %3"_s.arg(right).arg(total).arg(
            misread.join(u", "_s))));
}

} // namespace

class EncodingDetectorTest : public QObject
{
    Q_OBJECT

private slots:
    // Snippets of real text in every encoding that holds them, read without being told the
    // encoding: the share read right must reach the floor of the encoding and length.
    void readsSnippets_data()
    {
        QTest::addColumn<std::optional<DocumentEncoding>>("encoding"); // none: ASCII
        QTest::addColumn<int>("length");
        QTest::addColumn<double>("floor");
        const std::pair<const char *, std::optional<DocumentEncoding>> encodings[] = {
            {"CP932", DocumentEncoding::Cp932},
            {"UTF-8", DocumentEncoding::Utf8},
            {"UTF-8 with mark", DocumentEncoding::Utf8WithBom},
            {"UTF-16LE", DocumentEncoding::Utf16LE},
            {"UTF-16BE", DocumentEncoding::Utf16BE},
            {"EUC-JP", DocumentEncoding::EucJp},
            {"ISO-2022-JP", DocumentEncoding::Iso2022Jp},
            {"ASCII", std::nullopt},
        };
        for (const auto &[name, encoding] : encodings) {
            for (int length : {2, 4, 8, 16, 64, 1024}) {
                // Short EUC-JP text can also be real CP932 half-width katakana, and CP932
                // wins ties; everything else is read right every time.
                const double floor =
                    encoding == DocumentEncoding::EucJp && length < 64 ? 0.995 : 1.0;
                QTest::addRow("%s, %d characters", name, length) << encoding << length << floor;
            }
        }
    }

    void readsSnippets()
    {
        QFETCH(std::optional<DocumentEncoding>, encoding);
        QFETCH(int, length);
        QFETCH(double, floor);
        checkReadBack(snippets(length, !encoding), encoding, floor);
    }

    // Texts of other kinds read without being told the encoding: UTF-8 in the languages
    // written in Latin letters, and CP932 with half-width katakana.
    void readsOtherTexts_data()
    {
        QTest::addColumn<QString>("source"); // a language, or the half-width forms
        QTest::addColumn<int>("length");
        QTest::addColumn<double>("floor");
        for (const char *language : {"de", "fr", "es", "it", "pt", "pl", "cs", "sv", "nl", "tr"}) {
            for (int length : {16, 64, 1024})
                QTest::addRow("UTF-8 %s, %d characters", language, length)
                    << QString::fromLatin1(language) << length << 1.0;
        }
        // A snippet that starts in the middle of a half-width word with two letters that
        // are also an EUC-JP kanji ("ｲﾄ" of "ﾊﾞｲﾄ", 可) can read as the kanji.
        for (const auto &[length, floor] :
             {std::pair{4, 0.99}, {16, 0.999}, {64, 1.0}, {1024, 1.0}})
            QTest::addRow("CP932 with half-width katakana, %d characters", length)
                << u"half-width"_s << length << floor;
    }

    void readsOtherTexts()
    {
        QFETCH(QString, source);
        QFETCH(int, length);
        QFETCH(double, floor);
        if (source == u"half-width")
            checkReadBack(snippetsOf(halfWidthCorpus(), length, hasHalfWidthKatakana),
                          DocumentEncoding::Cp932, floor);
        else
            checkReadBack(snippetsOf(languageCorpus(source), length,
                                     [](const QString &s) { return !isAscii(s); }),
                          DocumentEncoding::Utf8, floor);
    }

    // A byte that no encoding here decodes, in the middle of a snippet of 64 characters or
    // more, is one piece of evidence among many: the snippet is still read in its
    // encoding, and saving it writes back every byte (in CP932, the same characters).
    void weighsOneBadByte_data()
    {
        QTest::addColumn<DocumentEncoding>("encoding");
        QTest::addColumn<int>("length");
        const std::pair<const char *, DocumentEncoding> encodings[] = {
            {"CP932", DocumentEncoding::Cp932},
            {"UTF-8", DocumentEncoding::Utf8},
            {"EUC-JP", DocumentEncoding::EucJp},
            {"ISO-2022-JP", DocumentEncoding::Iso2022Jp},
        };
        for (const auto &[name, encoding] : encodings) {
            for (int length : {64, 1024})
                QTest::addRow("%s, %d characters", name, length) << encoding << length;
        }
    }

    void weighsOneBadByte()
    {
        QFETCH(DocumentEncoding, encoding);
        QFETCH(int, length);
        int total = 0;
        int inEncoding = 0;
        for (const QString &s : snippets(length, false)) {
            QString lost;
            QByteArray bytes = encodeDocument(s, encoding, &lost);
            if (!lost.isEmpty())
                continue;
            bytes.insert(bytes.size() / 2, '\xFF');
            ++total;
            const DecodedDocument read = decodeDetected(bytes, false);
            inEncoding += read.encoding == encoding;
            const QByteArray saved = encodeDocument(read.text, read.encoding);
            if (read.encoding == DocumentEncoding::Cp932)
                QCOMPARE(decodeDocumentAs(saved, read.encoding), read.text);
            else
                QCOMPARE(saved, bytes);
        }
        QVERIFY(total > 0);
        QVERIFY2(inEncoding >= 0.99 * total,
                 qPrintable(u"%1 of %2 read in their encoding"_s.arg(inEncoding).arg(total)));
    }

    // The encoders write what glibc writes for the same text.
    void encodesAsGlibc_data()
    {
        QTest::addColumn<DocumentEncoding>("encoding");
        QTest::addColumn<QByteArray>("glibcName");
        QTest::newRow("EUC-JP") << DocumentEncoding::EucJp << "EUC-JP"_ba;
        QTest::newRow("ISO-2022-JP") << DocumentEncoding::Iso2022Jp << "ISO-2022-JP"_ba;
    }

    void encodesAsGlibc()
    {
        QFETCH(DocumentEncoding, encoding);
        QFETCH(QByteArray, glibcName);
        int compared = 0;
        for (const QString &line : corpus().split(u'\n')) {
            const std::optional<QByteArray> expected = glibcEncode(line + u"\r\n"_s, glibcName);
            if (!expected)
                continue;
            QString lost;
            QCOMPARE(encodeDocument(line + u"\r\n"_s, encoding, &lost), *expected);
            QCOMPARE(lost, QString());
            ++compared;
        }
        QVERIFY(compared > 1000);
    }
};

static RegisterTest<EncodingDetectorTest> registerEncodingDetectorTest;

#include "tst_encodingdetector.moc"
