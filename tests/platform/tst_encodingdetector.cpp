#include "tests/support/testregistry.h"

#include "platform/documentcodec.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <iconv.h>

#include <optional>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(DocumentEncoding)

namespace {

// Japanese lines from the translations and manual pages of Debian packages.
const QString &corpus()
{
    static const QString text = [] {
        QFile file(QFINDTESTDATA("detection-corpus.txt"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("detection-corpus.txt is missing");
        return QString::fromUtf8(file.readAll());
    }();
    return text;
}

bool isAscii(QStringView s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Consecutive snippets of `length` characters, Japanese ones (holding a character beyond
// ASCII) or ASCII ones (from the runs of ASCII in the text).
QStringList snippets(int length, bool ascii)
{
    QString text = corpus();
    if (ascii)
        text = text.split(QRegularExpression(u"[^\\x00-\\x7F]+"_s), Qt::SkipEmptyParts).join(u'\n');
    QStringList result;
    for (qsizetype at = 0; at + length <= text.size(); at += length) {
        const QString s = text.mid(at, length);
        if (s.front().isLowSurrogate() || s.back().isHighSurrogate() || s.trimmed().isEmpty())
            continue;
        if (ascii || !isAscii(s))
            result << s;
    }
    return result;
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
        int total = 0;
        int right = 0;
        QStringList misread;
        for (const QString &s : snippets(length, !encoding)) {
            QString lost;
            const QByteArray bytes = encoding ? encodeDocument(s, *encoding, &lost) : s.toLatin1();
            if (!lost.isEmpty())
                continue; // the encoding cannot hold it
            ++total;
            const DecodedDocument read = decodeDocument(bytes, false);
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
