/*
 * Checks decodeCp932() and encodeCp932() against each other: first chosen codes with their exact
 * characters, then sweeps over two-byte sequences, 16-bit characters and random bytes. A byte that
 * forms no character decodes to an escape of its own, written esc() here, and encodes back to that
 * byte, so broken text survives a round trip. Where several codes share a character, only one can
 * be written back; initTestCase() loads those duplicates once and the sweeps measure against them.
 * Characters without a code become "?" and are reported through the optional second argument.
 */
#include "testhelpers.h"

#include "platform/encodings/cp932.h"
#include "tests/support/testregistry.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Takes int because values above 0x7F would be a narrowing error in a braced list where char is
// signed.
QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes.append(char(v));
    return bytes;
}

// High byte first: 0x815C gives 81 5C. The result is two bytes even below 0x100, where the first
// is NUL.
QByteArray pairBytes(int code)
{
    return bytesOf({code >> 8, code & 0xFF});
}

} // namespace

class Cp932Test : public QObject
{
    Q_OBJECT

    // The duplicate codes measured on Windows: code -> the bytes written back.
    QHash<int, QByteArray> writtenBack;
    // One row of the table: a code, the character it decodes to and the bytes that character
    // encodes to. The list serves to walk the rows, the hash to look one up by code; both are
    // filled together.
    struct Duplicate
    {
        int code;
        char16_t character;
        QByteArray writtenBack;
    };
    QList<Duplicate> duplicates;

private slots:
    // Runs once before the tests; if a check here fails, Qt Test does not run the others.
    void initTestCase()
    {
        const QString path = QFINDTESTDATA("cp932-roundtrip-changes.tsv");
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        bool header = true;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            // The first line that is neither blank nor a comment holds the column titles.
            if (header) {
                header = false;
                continue;
            }
            const QList<QByteArray> fields = line.split('\t');
            QVERIFY(fields.size() >= 4);
            bool ok1 = false, ok2 = false, ok3 = false;
            const int code = fields[0].toInt(&ok1, 16);
            // Skips a two-character prefix and reads the rest as hex. The third column is not
            // used.
            const int character = fields[1].mid(2).toInt(&ok2, 16);
            const int back = fields[3].toInt(&ok3, 16);
            // A failed toInt() returns 0, so without this check a damaged row would enter the
            // table as code 0.
            QVERIFY(ok1 && ok2 && ok3);
            duplicates.append({code, char16_t(character), pairBytes(back)});
            writtenBack.insert(code, pairBytes(back));
        }
        // Guards against a shortened table, with which the tests that loop over it would pass
        // while checking less.
        QCOMPARE(duplicates.size(), 398);
    }

    void singleBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII backslash and tilde stay ASCII") << "\\~"_ba << u"\\~"_s;
        // The _ba and _s literals know their length, so the leading NUL does not end the text.
        QTest::newRow("control characters and NUL") << "\0\r\n\x1A"_ba << u"\0\r\n\x1A"_s;
        QTest::newRow("0x80 is U+0080") << "\x80"_ba << u"\u0080"_s;
        QTest::newRow("0xA0 is U+F8F0") << "\xA0"_ba << u"\uF8F0"_s;
        QTest::newRow("0xFD to 0xFF are U+F8F1 to U+F8F3")
            << "\xFD\xFE\xFF"_ba << u"\uF8F1\uF8F2\uF8F3"_s;
        // The range maps in one run from 0xA1 to U+FF61: 0xB1 is 0x10 further, hence U+FF71, and
        // 0xDF is 0x3E further, hence U+FF9F.
        QTest::newRow("half-width katakana") << "\xA1\xB1\xDF"_ba << u"\uFF61\uFF71\uFF9F"_s;
    }

    void singleBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(decodeCp932(bytes), text);
        QString lost;
        QCOMPARE(encodeCp932(text, &lost), bytes);
        QCOMPARE(lost, QString());
    }

    void microsoftMappings_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("0x815C horizontal bar") << 0x815C << u"\u2015"_s;
        QTest::newRow("0x8160 full-width tilde") << 0x8160 << u"\uFF5E"_s;
        QTest::newRow("0x817C full-width hyphen-minus") << 0x817C << u"\uFF0D"_s;
        QTest::newRow("0x8191 full-width cent") << 0x8191 << u"\uFFE0"_s;
        QTest::newRow("0x8192 full-width pound") << 0x8192 << u"\uFFE1"_s;
        QTest::newRow("0x81CA full-width not sign") << 0x81CA << u"\uFFE2"_s;
        QTest::newRow("user-defined area starts at U+E000") << 0xF040 << u"\uE000"_s;
        // A lead byte has 188 trail bytes, 0x40 to 0x7E and 0x80 to 0xFC, so the second row starts
        // at U+E000 + 0xBC = U+E0BC. Ten rows make 1880 characters, which ends the area at U+E757.
        QTest::newRow("user-defined area second row") << 0xF140 << u"\uE0BC"_s;
        QTest::newRow("user-defined area ends at U+E757") << 0xF9FC << u"\uE757"_s;
        QTest::newRow("hiragana") << 0x82A0 << u"あ"_s;
        // The trail byte equals an ASCII backslash, so the pair must be read as a unit and not
        // byte by byte.
        QTest::newRow("trail byte 0x5C") << 0x955C << u"表"_s;
        QTest::newRow("trail byte 0x5D") << 0x835D << u"ゾ"_s;
    }

    void microsoftMappings()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(decodeCp932(pairBytes(code)), text);
        QCOMPARE(encodeCp932(text), pairBytes(code));
    }

    // Bytes that form no character are each kept on their own, and the byte after a
    // broken lead byte is read afresh.
    void brokenSequences_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("lone lead byte at the end") << "a\x81"_ba << u"a"_s + esc(0x81);
        QTest::newRow("lead byte before CR LF") << "\x81\r\n"_ba << esc(0x81) + u"\r\n"_s;
        QTest::newRow("lead byte before a space") << "\x82 x"_ba << esc(0x82) + u" x"_s;
        // 0x7F is the gap in the trail byte range and 0xFD in the next row lies past its end, so
        // neither can complete a pair.
        QTest::newRow("lead byte before 0x7F") << "\x81\x7F"_ba << esc(0x81) + u"\x7F"_s;
        QTest::newRow("lead byte before 0xFD") << "\x81\xFD"_ba << esc(0x81) + u"\uF8F1"_s;
        QTest::newRow("undefined pair") << "\x85\x40"_ba << esc(0x85) + u"@"_s;
        // 0x85 0x81 is no character. Only 0x85 may be given up, as dropping both bytes would
        // destroy the valid pair 0x81 0x40 that follows.
        QTest::newRow("undefined pair before a real one")
            << "\x85\x81\x40"_ba << esc(0x85) + u"\u3000"_s;
        QTest::newRow("lead byte before half-width katakana")
            << "\x85\xB1"_ba << esc(0x85) + u"\uFF71"_s;
        QTest::newRow("two broken lead bytes") << "\xFC\xFC"_ba << esc(0xFC) + esc(0xFC);
        QTest::newRow("broken byte between Japanese text")
            << "\x82\xA0\xEF\x82\xA2"_ba << u"あ"_s + esc(0xEF) + u"い"_s;
    }

    void brokenSequences()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(decodeCp932(bytes), text);
        QString lost;
        QCOMPARE(encodeCp932(text, &lost), bytes);
        QCOMPARE(lost, QString());
    }

    // Every two-byte sequence comes back as it was, except the duplicate codes, which
    // come back exactly as Windows writes them.
    void everyPairRoundTrips()
    {
        int changed = 0;
        // Covers sequences that are no pair too, which decode to two characters or escapes, so the
        // escapes are tested next to many neighbours.
        for (int code = 0; code <= 0xFFFF; ++code) {
            const QByteArray bytes = pairBytes(code);
            const QString text = decodeCp932(bytes);
            QString lost;
            const QByteArray back = encodeCp932(text, &lost);
            if (!lost.isEmpty())
                QFAIL(qPrintable(u"%1 decodes to a character without a code"_s.arg(code, 4, 16)));
            if (back == bytes)
                continue;
            ++changed;
            // A code missing from the table looks up as an empty array, so an unlisted change
            // fails here as well.
            if (back != writtenBack.value(code)) {
                QFAIL(qPrintable(u"%1 came back as %2"_s.arg(code, 4, 16)
                                     .arg(QString::fromLatin1(back.toHex()))));
            }
            QCOMPARE(decodeCp932(back), text);
        }
        // Catches the opposite case: a listed duplicate that came back unchanged would leave the
        // count short.
        QCOMPARE(changed, int(duplicates.size()));
    }

    void duplicatesWrittenAsWindows()
    {
        for (const Duplicate &d : std::as_const(duplicates)) {
            const QString text = decodeCp932(pairBytes(d.code));
            // Also checks the table's character column, which the sweep over pairs does not look
            // at.
            QCOMPARE(text, QString(QChar(d.character)));
            QCOMPARE(encodeCp932(text), d.writtenBack);
        }
    }

    // A duplicate code behind a kept byte: the code Windows writes would join the byte into
    // another character, so another code of the same character is written instead.
    void keptByteBeforeADuplicate_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("written");
        // Plain encoding would give 87 81 E6, which reads back as the character 0x8781 and a stray
        // 0xE6. The expected bytes stay empty because any spelling that decodes to the same text
        // will do.
        QTest::newRow("0x87 and the IBM 0xFA5B: 0x81E6 would make 0x8781")
            << bytesOf({0x87, 0xFA, 0x5B}) << QByteArray();
        QTest::newRow("0x81 and the NEC-selected 0xEEF9: 0x81CA would make 0x8181")
            << bytesOf({0x81, 0xEE, 0xF9}) << QByteArray();
        // 0x85 0x81 is undefined, so the usual code can follow the kept byte without merging with
        // it.
        QTest::newRow("0x85 joins nothing: the code Windows writes")
            << bytesOf({0x85, 0xFA, 0x5B}) << bytesOf({0x85, 0x81, 0xE6});
    }

    void keptByteBeforeADuplicate()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, written);
        const QString text = decodeCp932(bytes);
        // One escape for the kept byte and one character for the duplicate; any other length means
        // the input was split differently than the row intends.
        QCOMPARE(text.size(), 2);
        QCOMPARE(text.front(), esc(quint8(bytes[0])).front());
        const QByteArray back = encodeCp932(text);
        QCOMPARE(decodeCp932(back), text);
        if (!written.isEmpty())
            QCOMPARE(back, written);
    }

    void escapesEncodeToTheirByte()
    {
        // Includes bytes that have a character of their own, such as 0x80 or 0xB1; their escapes
        // must still give the bare byte.
        for (int b = 0x80; b <= 0xFF; ++b)
            QCOMPARE(encodeCp932(esc(b)), bytesOf({b}));
    }

    void unencodable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("lost");
        QTest::newRow("accented letter") << u"caf\u00E9"_s << "caf?"_ba << u"\u00E9"_s;
        QTest::newRow("yen sign is not written as a backslash")
            << u"\u00A5"_s << "?"_ba << u"\u00A5"_s;
        QTest::newRow("overline is not written as a tilde") << u"\u203E"_s << "?"_ba << u"\u203E"_s;
        QTest::newRow("em dash, wave dash and minus are no look-alikes")
            << u"\u2014\u301C\u2212"_s << "???"_ba << u"\u2014\u301C\u2212"_s;
        QTest::newRow("cent, pound, not and double bar are no look-alikes")
            << u"\u00A2\u00A3\u00AC\u2016"_s << "????"_ba << u"\u00A2\u00A3\u00AC\u2016"_s;
        // The surrogate pair counts as one character: one "?" and one entry in the report, not
        // two.
        QTest::newRow("emoji is one character") << u"a😀b"_s << "a?b"_ba << u"😀"_s;
        QTest::newRow("lone high surrogate")
            << u"x"_s + QChar(0xD800) << "x?"_ba << QString(QChar(0xD800));
        // Escapes stand for the bytes from 0x80 up, so this low surrogate is not one and is
        // reported like any lone surrogate.
        QTest::newRow("low surrogate below the escapes")
            << QString(QChar(0xDC41)) << "?"_ba << QString(QChar(0xDC41));
        // The bytes get a "?" for each occurrence, while the report names a character only the
        // first time.
        QTest::newRow("each character reported once, in order")
            << u"\u00A5\u00E9\u00A5\u00E9"_s << "????"_ba << u"\u00A5\u00E9"_s;
    }

    void unencodable()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, lost);
        QString reported;
        QCOMPARE(encodeCp932(text, &reported), bytes);
        QCOMPARE(reported, lost);
        // Leaving out the report must not change the bytes.
        QCOMPARE(encodeCp932(text), bytes);
    }

    // A character is either written as a code that reads back as the very same
    // character or reported; nothing is written as a look-alike.
    void noLookAlikes()
    {
        for (int c = 0x80; c <= 0xFFFF; ++c) {
            // Surrogates are no characters on their own, and some of them are escapes; other tests
            // cover them.
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const QString text{QChar(char16_t(c))};
            QString lost;
            const QByteArray bytes = encodeCp932(text, &lost);
            if (lost.isEmpty()) {
                if (decodeCp932(bytes) != text)
                    QFAIL(qPrintable(u"U+%1 is written as a look-alike"_s.arg(c, 4, 16)));
            } else {
                // A reported character must leave exactly one "?", so a loss cannot go along with
                // a substitute.
                QCOMPARE(bytes, "?"_ba);
                QCOMPARE(lost, text);
            }
        }
    }

    // Runs of random bytes, free of the duplicate codes' lead bytes, come back whole.
    void randomBytesRoundTrip()
    {
        // The fixed seed produces the same bytes on each run, so a failure can be repeated.
        QRandomGenerator random(20240601);
        for (int round = 0; round < 300; ++round) {
            QByteArray bytes(random.bounded(1, 2000), Qt::Uninitialized);
            for (char &b : bytes) {
                int v;
                // Draws again until the byte is none of the four lead bytes. They are kept out of
                // every position, because after a broken sequence any byte may be read as a lead
                // byte.
                do
                    v = random.bounded(256);
                while (v == 0x87 || v == 0xED || v == 0xEE || v == 0xFA);
                b = char(v);
            }
            QCOMPARE(encodeCp932(decodeCp932(bytes)), bytes);
        }
    }
};

static RegisterTest<Cp932Test> registerCp932Test;

#include "tst_cp932.moc"
