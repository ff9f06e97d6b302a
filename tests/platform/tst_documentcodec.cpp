/*
 * Checks the document codec in both directions with table-driven Qt tests: bytes must give an
 * expected encoding and text, and that text must give the same bytes back. decodeDetected() picks
 * the encoding itself, while decodeDocumentAs() is told which one to use. A byte that forms no
 * character is expected in the text as an escape from esc(), and encodeDocument() must turn it
 * back into that byte, or the round trips fail. The unencodable rows start from text instead and
 * check the '?' replacements and the report of lost characters.
 */
#include "testhelpers.h"

#include "platform/encodings/cp932.h"
#include "platform/encodings/documentcodec.h"
#include "platform/encodings/encodingdetector.h"
#include "tests/support/testregistry.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Makes the enum known to Qt's meta-type system, which carries the column values to QFETCH.
Q_DECLARE_METATYPE(DocumentEncoding)

namespace {

// Builds the text expected for bytes that stay undecoded, one esc() character per byte. A plain
// literal passed here ends at its first NUL, because QByteArrayView measures it that way.
QString kept(QByteArrayView bytes)
{
    QString text;
    // Where char is signed, 0xFF arrives as -1; the cast to uint8_t makes it 255 again before
    // esc() sees it.
    for (char b : bytes)
        text += esc(uint8_t(b));
    return text;
}

} // namespace

class DocumentCodecTest : public QObject
{
    Q_OBJECT

private slots:
    // Which encoding a file is read in, and that writing the text back in it gives the
    // file's bytes again.
    void decode_data()
    {
        // Values streamed into a row must follow the order and exact types of these columns; Qt
        // Test checks the type as the row is filled.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("cutAtLimit");
        QTest::addColumn<DocumentEncoding>("encoding");
        QTest::addColumn<QString>("text");
        const auto cp932 = DocumentEncoding::Cp932;
        const auto utf8 = DocumentEncoding::Utf8;
        const auto bom = DocumentEncoding::Utf8WithBom;
        const auto eucJp = DocumentEncoding::EucJp;
        const auto iso = DocumentEncoding::Iso2022Jp;

        // Neither this row nor the next has a byte above 0x7F to judge by, so CP932 is the
        // expected default.
        QTest::newRow("empty file is CP932") << ""_ba << false << cp932 << QString();
        QTest::newRow("pure ASCII is CP932") << "a\r\nb"_ba << false << cp932 << u"a\r\nb"_s;
        // The second byte of 表 is 0x5C, a backslash in ASCII, so a trail byte must not be read on
        // its own.
        QTest::newRow("CP932 text") << "\x82\xA0\x95\x5C"_ba << false << cp932 << u"あ表"_s;
        QTest::newRow("CP932 with mixed line ends and a broken lead byte")
            << "\x82\xA0\r\n\x88\xA4\n\x82\r"_ba << false << cp932
            << u"あ\r\n愛\n"_s + esc(0x82) + u"\r"_s;
        // C3 A9 alone would be é in UTF-8, but B0 cannot start a sequence; CP932 reads all three
        // bytes as katakana.
        QTest::newRow("CP932 half-width katakana that start as valid UTF-8")
            << "abc \xC3\xA9\xB0"_ba << false << cp932 << u"abc ﾃｩｰ"_s;
        QTest::newRow("UTF-8 mark alone") << "\xEF\xBB\xBF"_ba << false << bom << QString();
        // The literal is split because a hex escape takes all the hex digits after it: \xBFa would
        // be a single escape.
        QTest::newRow("UTF-8 mark keeps broken bytes")
            << "\xEF\xBB\xBF"
               "a\xFF\xE3\x81"
               "b\xC0\xAF"_ba
            << false << bom << u"a"_s + kept("\xFF\xE3\x81") + u"b"_s + kept("\xC0\xAF");
        QTest::newRow("UTF-8 mark decides over CP932")
            << "\xEF\xBB\xBF\x82\xA0"_ba << false << bom << kept("\x82\xA0");
        QTest::newRow("UTF-8 Japanese without mark")
            << "\xE6\x97\xA5\xE6\x9C\xAC\r\n\xE3\x81\x8B\n"_ba << false << utf8
            << u"日本\r\nか\n"_s;
        QTest::newRow("four-byte UTF-8") << "\xF0\x9F\x98\x80"_ba << false << utf8 << u"😀"_s;
        QTest::newRow("UTF-8 with a byte that forms no character stays UTF-8")
            << "\xE3\x81\x82\xFF"_ba << false << utf8 << u"あ"_s + esc(0xFF);
        // The expected text comes from decodeCp932() itself, so the row tests the choice of
        // encoding and not the CP932 table.
        QTest::newRow("three-byte overlong form is no UTF-8")
            << "\xE0\x80\xAF"_ba << false << cp932 << decodeCp932("\xE0\x80\xAF"_ba);
        // F4 90 80 80 works out to 0x110000, one past the last code point.
        QTest::newRow("code point above U+10FFFF is no UTF-8")
            << "\xF4\x90\x80\x80"_ba << false << cp932 << decodeCp932("\xF4\x90\x80\x80"_ba);
        // The limit took the third byte of the last character. With cutAtLimit set, such an
        // unfinished tail does not count against UTF-8, and its two bytes are kept as escapes.
        QTest::newRow("sequence cut by the limit stays UTF-8")
            << "\xE3\x81\x82\xE3\x81"_ba << true << utf8 << u"あ"_s + kept("\xE3\x81");
        QTest::newRow("cut four-byte sequence")
            << "\xE3\x81\x82\xF0\x9F\x98"_ba << true << utf8 << u"あ"_s + kept("\xF0\x9F\x98");
        QTest::newRow("cut sequence without the limit is CP932")
            << "\xE3\x81\x82\xE3\x81"_ba << false << cp932
            << decodeCp932("\xE3\x81\x82\xE3\x81"_ba);
        // The unfinished tail is excused but is no evidence either: without one complete
        // multi-byte character the answer stays CP932.
        QTest::newRow("a cut sequence alone does not make UTF-8")
            << "ab\xE3\x81"_ba << true << cp932 << decodeCp932("ab\xE3\x81"_ba);
        // The limit excuses only the tail. Here E3 is followed by 0x41 in the middle of the bytes,
        // which no cut explains.
        QTest::newRow("a broken sequence before the cut is CP932")
            << "\xE3\x81\x82\xE3\x41\xE3"_ba << true << cp932
            << decodeCp932("\xE3\x81\x82\xE3\x41\xE3"_ba);
        // The _ba suffix takes the literal's full length, so the NUL bytes inside it survive.
        QTest::newRow("UTF-16LE mark") << "\xFF\xFE\x42\x30\r\0\n\0b\0\n\0"_ba << false
                                       << DocumentEncoding::Utf16LE << u"あ\r\nb\n"_s;
        QTest::newRow("UTF-16BE mark")
            << "\xFE\xFF\xD8\x3D\xDE\x00\0\r"_ba << false << DocumentEncoding::Utf16BE << u"😀\r"_s;
        // The odd last byte is half a unit, so it is expected as an escape and not as the letter
        // B.
        QTest::newRow("UTF-16 mark and an odd number of bytes")
            << "\xFF\xFE\x41\0\x42"_ba << false << DocumentEncoding::Utf16LE << u"A"_s + esc(0x42);
        QTest::newRow("EUC-JP with mixed line ends")
            << "\xC6\xFC\xCB\xDC\xB8\xEC\r\n\xA4\xAB\xA4\xCA\n"_ba << false << eucJp
            << u"日本語\r\nかな\n"_s;
        // 8E introduces one half-width katakana byte and 8F a two-byte JIS X 0212 code: 8E B6 is
        // ｶ, 8F B0 A1 is 丂.
        QTest::newRow("EUC-JP half-width katakana and JIS X 0212")
            << "\xB4\xC1\xBB\xFA\x8E\xB6\x8E\xC5\x8F\xB0\xA1"_ba << false << eucJp << u"漢字ｶﾅ丂"_s;
        QTest::newRow("EUC-JP cut in a three-byte code by the limit")
            << "\xC6\xFC\xCB\xDC\x8F\xB0"_ba << true << eucJp << u"日本"_s + kept("\x8F\xB0");
        // CP932 would read BF B7 as ｿｷ. One pair is enough for EUC-JP here, but not in the ﾒﾓ row
        // below.
        QTest::newRow("two EUC-JP bytes of a common kanji beside ASCII")
            << "a \xBF\xB7"_ba << false << eucJp << u"a 新"_s;
        QTest::newRow("ISO-2022-JP") << "\x1B$BF|K\\\x1B(Babc\r\n\x1B$B$+$J\x1B(B\n"_ba << false
                                     << iso << u"日本abc\r\nかな\n"_s;
        // The encoder closes kanji text with ESC ( B. Read as 本, the last pair would gain that
        // switch on writing, so its bytes are kept as escapes instead.
        QTest::newRow("ISO-2022-JP that never returns to ASCII")
            << "a\x1B$BF|K\\"_ba << false << iso << u"a日"_s + kept("K\\");
        // Bytes that more than one encoding reads: the reading that real text makes likely.
        QTest::newRow("half-width ﾃｽﾄﾃﾞｽ, not the rare kanji 箪鎮渊")
            << "\xC3\xBD\xC4\xC3\xDE\xBD"_ba << false << cp932 << u"ﾃｽﾄﾃﾞｽ"_s;
        // The same four bytes are 鏡凝 when EUC-JP is named from outside, as the user.charset tests
        // do.
        QTest::newRow("half-width ｶﾀｶﾅ, not 鏡凝")
            << "\xB6\xC0\xB6\xC5"_ba << false << cp932 << u"ｶﾀｶﾅ"_s;
        QTest::newRow("half-width ﾌｧｲﾙ, not 箕荷")
            << "\xCC\xA7\xB2\xD9"_ba << false << cp932 << u"ﾌｧｲﾙ"_s;
        QTest::newRow("half-width ﾃﾞｰﾀ, not 筑粟")
            << "\xC3\xDE\xB0\xC0"_ba << false << cp932 << u"ﾃﾞｰﾀ"_s;
        QTest::newRow("half-width ｾｰﾌﾞ, not 尚勿")
            << "\xBE\xB0\xCC\xDE"_ba << false << cp932 << u"ｾｰﾌﾞ"_s;
        QTest::newRow("half-width ﾒﾓ, not 厶") << "\xD2\xD3"_ba << false << cp932 << u"ﾒﾓ"_s;
        // Differs from the ﾃｩｰ row only by the missing B0, which makes the bytes valid UTF-8 to
        // the end.
        QTest::newRow("valid UTF-8 with an accented letter is é, not the EUC-JP kanji 辿")
            << "abc \xC3\xA9"_ba << false << utf8 << u"abc é"_s;
        QTest::newRow("UTF-8 with one bad byte stays UTF-8")
            << "\xE3\x81\x82\xE9\x87\x91\n\xFF\n"_ba << false << utf8
            << u"あ金\n"_s + esc(0xFF) + u"\n"_s;
        QTest::newRow("EUC-JP with one bad byte stays EUC-JP")
            << encodeDocument(u"ファイルを作成しました。\n"_s, eucJp) + "\xFF"_ba << false << eucJp
            << u"ファイルを作成しました。\n"_s + esc(0xFF);
        QTest::newRow("UTF-8 © is no kanji 息")
            << "Copyright \xC2\xA9 2024 Example Corp."_ba << false << utf8
            << u"Copyright © 2024 Example Corp."_s;
        QTest::newRow("Spanish UTF-8 is no Versi坦n")
            << "Versi\xC3\xB3n 2.0 del programa"_ba << false << utf8
            << u"Versión 2.0 del programa"_s;
        QTest::newRow("ISO-2022-JP with an eight-bit byte stays ISO-2022-JP")
            << "\x1B$BF|K\\8l\x1B(B \xFF\r\n"_ba << false << iso
            << u"日本語 "_s + esc(0xFF) + u"\r\n"_s;
        // ESC [ switches no character set, so it is no sign of ISO-2022-JP, and the escape stays
        // an ordinary character.
        QTest::newRow("seven-bit text with a stray escape is CP932")
            << "a\x1B[0m"_ba << false << cp932 << u"a\x1B[0m"_s;
    }

    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, cutAtLimit);
        QFETCH(DocumentEncoding, encoding);
        QFETCH(QString, text);
        const DecodedDocument decoded = decodeDetected(bytes, cutAtLimit);
        QCOMPARE(decoded.encoding, encoding);
        QCOMPARE(decoded.text, text);
        QString lost;
        // Writes back in the detected encoding, which also carries whether there was a byte order
        // mark, since the mark is not in the text.
        QCOMPARE(encodeDocument(decoded.text, decoded.encoding, &lost), bytes);
        QCOMPARE(lost, QString());
    }

    // ED A0 80 has the shape of UTF-8 for U+D800, a surrogate, which UTF-8 does not allow. It
    // stands outside decode() because that test also compares the bytes written back.
    void encodedSurrogateIsNoUtf8()
    {
        // Its CP932 reading starts with a duplicate code, so only the text is compared.
        const DecodedDocument decoded = decodeDetected("\xED\xA0\x80"_ba, false);
        QCOMPARE(decoded.encoding, DocumentEncoding::Cp932);
        QCOMPARE(decoded.text, decodeCp932("\xED\xA0\x80"_ba));
    }

    // Any bytes read in a given encoding come back byte for byte: line ends of every kind,
    // bytes that form no character, escape sequences the encoder would not write.
    void roundTrip_data()
    {
        QTest::addColumn<DocumentEncoding>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const auto le = DocumentEncoding::Utf16LE;
        const auto be = DocumentEncoding::Utf16BE;
        const auto eucJp = DocumentEncoding::EucJp;
        const auto iso = DocumentEncoding::Iso2022Jp;

        // Unit 0xDC41 is expected as two escapes. An escape is itself a low surrogate, 0x82 being
        // U+DC82, so a bare U+DC41 would be written as the single byte 0x41.
        QTest::newRow("UTF-16LE lone surrogates")
            << le << "\xFF\xFE\x3D\xD8\r\0\x41\xDC\n\0"_ba
            << kept("\x3D\xD8") + u"\r"_s + kept("\x41\xDC") + u"\n"_s;
        // Left as itself, the second 0xD83D would form a valid pair with the escape of the last
        // byte and the two would become one character.
        QTest::newRow("UTF-16LE lone high surrogates before an odd last byte")
            << le << "\xFF\xFE\x3D\xD8\x3D\xD8\x41"_ba << kept("\x3D\xD8\x3D\xD8\x41");
        // U+DE00 lies outside the escapes, U+DC00 to U+DCFF, so it can stand in the text
        // unchanged.
        QTest::newRow("UTF-16BE lone low surrogate")
            << be << "\xFE\xFF\xDE\x00"_ba << QString(QChar(0xDE00));
        QTest::newRow("UTF-16BE a mark alone and an odd byte")
            << be << "\xFE\xFF\x0D"_ba << kept("\x0D");
        // 0x8E cannot pair with 0x41, so it alone is escaped and A stays a letter. A9 A1 has the
        // form of a pair but no character, so both bytes are kept.
        QTest::newRow("EUC-JP stray and broken bytes")
            << eucJp << "\xC6\xFC\xFF\r\x8E\x41\n\xA9\xA1\r\n\x8F\xA1"_ba
            << u"日"_s + esc(0xFF) + u"\r"_s + esc(0x8E) + u"A\n"_s + kept("\xA9\xA1") + u"\r\n"_s +
                   kept("\x8F\xA1");
        // A plain line end would make the encoder return to ASCII first and add switches the file
        // did not have.
        QTest::newRow("ISO-2022-JP line ends inside JIS X 0208")
            << iso << "\x1B$BF|\r\nK\\\x1B(B\n"_ba << u"日"_s + kept("\r\n") + u"本\n"_s;
        // In the Roman set 0x5C is ¥. The switches to katakana and JIS X 0212 and the last ESC ( J
        // leave nothing in the text, so the encoder must write those three by itself.
        QTest::newRow("ISO-2022-JP Roman, katakana, 1978 kanji and JIS X 0212")
            << iso << "\x1B(Ja\\\x1B(I6E\x1B$@F|\x1B$(D0!\x1B(J\r\n"_ba
            << kept("\x1B(J") + u"a¥ｶﾅ"_s + kept("\x1B$@") + u"日丂\r\n"_s;
        QTest::newRow("ISO-2022-JP switches the encoder would not write")
            << iso << "\x1B(Ba\x1B$B\x1B$BF|\x1B$(BK\\\x1B(B\x1B(B"_ba
            << kept("\x1B(B") + u"a"_s + kept("\x1B$B\x1B$B") + u"日"_s + kept("\x1B$(B") +
                   u"本"_s + kept("\x1B(B\x1B(B");
        // For the unknown switch only the ESC byte is escaped and $A stays text. After ESC $ B a
        // single $ is half a pair, so everything from that switch on is kept as bytes.
        QTest::newRow("ISO-2022-JP unknown escape, eight-bit bytes, a cut pair")
            << iso << "\x1B$A\xA4\x1B$B$\x1B(B"_ba
            << esc(0x1B) + u"$A"_s + esc(0xA4) + kept("\x1B$B$\x1B(B");
    }

    void roundTrip()
    {
        QFETCH(DocumentEncoding, encoding);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        const QString decoded = decodeDocumentAs(bytes, encoding);
        QCOMPARE(decoded, text);
        QString lost;
        QCOMPARE(encodeDocument(decoded, encoding, &lost), bytes);
        QCOMPARE(lost, QString());
    }

    // A file cut at the limit inside a character, or one that never leaves JIS X 0208, at
    // the full length: read in its encoding and written back unchanged.
    void longFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<DocumentEncoding>("encoding");
        const QByteArray line = "\xC6\xFC\xCB\xDC\xB8\xEC\xA4\xCE\xCA\xB8\xBE\xCF\xA1\xA3\r\n"_ba;
        QTest::newRow("EUC-JP cut in a character")
            << line.repeated(57000 / line.size() + 1).left(57000) << DocumentEncoding::EucJp;
        // The switch takes 3 bytes and leaves 56997 for pairs, an odd number, so the last pair
        // loses its second byte.
        QTest::newRow("ISO-2022-JP that never returns")
            << ("\x1B$B"_ba + "F|K\\"_ba.repeated(57000 / 4)).left(57000)
            << DocumentEncoding::Iso2022Jp;
    }

    void longFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(DocumentEncoding, encoding);
        // Passing true says the bytes were cut at the limit. The text is not compared, only the
        // encoding and the bytes written back.
        const DecodedDocument decoded = decodeDetected(bytes, true);
        QCOMPARE(decoded.encoding, encoding);
        QCOMPARE(encodeDocument(decoded.text, encoding), bytes);
    }

    void unencodable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<DocumentEncoding>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("lost");
        // 😀 is two UTF-16 units but gives one '?', and the report holds the characters in text
        // order.
        QTest::newRow("CP932 reports what it cannot hold")
            << u"é😀"_s << DocumentEncoding::Cp932 << "??"_ba << u"é😀"_s;
        QTest::newRow("UTF-8 holds every character")
            << u"é😀"_s << DocumentEncoding::Utf8 << "\xC3\xA9\xF0\x9F\x98\x80"_ba << QString();
        QTest::newRow("UTF-8 cannot hold a lone high surrogate")
            << u"a"_s + QChar(0xD83D) << DocumentEncoding::Utf8WithBom
            << "\xEF\xBB\xBF"
               "a?"_ba
            << QString(QChar(0xD83D));
        // Escapes go out as raw bytes even where the result is not valid UTF-8, and they do not
        // count as lost.
        QTest::newRow("UTF-8 writes escapes as their bytes")
            << esc(0x80) + esc(0xFF) << DocumentEncoding::Utf8 << "\x80\xFF"_ba << QString();
        QTest::newRow("UTF-16 holds a lone surrogate")
            << u"a"_s + QChar(0xDE00) << DocumentEncoding::Utf16BE << "\xFE\xFF\0a\xDE\0"_ba
            << QString();
        QTest::newRow("EUC-JP reports what it cannot hold, each once")
            << u"한a😀한"_s << DocumentEncoding::EucJp << "?a??"_ba << u"한😀"_s;
        QTest::newRow("EUC-JP writes the kept bytes of ISO-2022-JP switches")
            << kept("\x1B$B") + esc(0xA4) << DocumentEncoding::EucJp << "\x1B$B\xA4"_ba
            << QString();
        QTest::newRow("UTF-8 writes the kept bytes of ISO-2022-JP switches")
            << kept("\x1B(J") << DocumentEncoding::Utf8 << "\x1B(J"_ba << QString();
        // The '?' needs a switch to ASCII before it: inside JIS X 0208 it would be taken as half
        // of a pair.
        QTest::newRow("ISO-2022-JP writes '?' in ASCII")
            << u"日한本"_s << DocumentEncoding::Iso2022Jp << "\x1B$BF|\x1B(B?\x1B$BK\\\x1B(B"_ba
            << u"한"_s;
        // A plain ESC would be read back as the start of a switch, so it is replaced. The escaped
        // form, esc(0x1B), can be written.
        QTest::newRow("ISO-2022-JP cannot hold an escape character")
            << u"a\x1B"_s << DocumentEncoding::Iso2022Jp << "a?"_ba << u"\x1B"_s;
    }

    void unencodable()
    {
        QFETCH(QString, text);
        QFETCH(DocumentEncoding, encoding);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, lost);
        QString reported;
        QCOMPARE(encodeDocument(text, encoding, &reported), bytes);
        QCOMPARE(reported, lost);
    }
};

// A static object, so its constructor runs at program start without a call from this code.
static RegisterTest<DocumentCodecTest> registerDocumentCodecTest;

#include "tst_documentcodec.moc"
