#include "testhelpers.h"

#include "platform/cp932.h"
#include "platform/documentcodec.h"
#include "tests/support/testregistry.h"

#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(DocumentEncoding)

class DocumentCodecTest : public QObject
{
    Q_OBJECT

private slots:
    // How a file is read, and that writing the text back in the same encoding gives the
    // file's bytes again.
    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("cutAtLimit");
        QTest::addColumn<DocumentEncoding>("encoding");
        QTest::addColumn<QString>("text");
        const auto cp932 = DocumentEncoding::Cp932;
        const auto utf8 = DocumentEncoding::Utf8;
        const auto bom = DocumentEncoding::Utf8WithBom;

        QTest::newRow("empty file is CP932") << ""_ba << false << cp932 << QString();
        QTest::newRow("pure ASCII is CP932") << "a\r\nb"_ba << false << cp932 << u"a\r\nb"_s;
        QTest::newRow("CP932 text") << "\x82\xA0\x95\x5C"_ba << false << cp932 << u"あ表"_s;
        QTest::newRow("mark alone") << "\xEF\xBB\xBF"_ba << false << bom << QString();
        QTest::newRow("mark and ASCII") << "\xEF\xBB\xBF"
                                           "ab"_ba
                                        << false << bom << u"ab"_s;
        QTest::newRow("mark keeps broken bytes")
            << "\xEF\xBB\xBF"
               "a\xFF\xE3\x81"
               "b\xC0\xAF"_ba
            << false << bom
            << u"a"_s + esc(0xFF) + esc(0xE3) + esc(0x81) + u"b"_s + esc(0xC0) + esc(0xAF);
        QTest::newRow("multi-byte UTF-8 without mark")
            << "x\xE3\x81\x82\xC3\xA9"_ba << false << utf8 << u"xあé"_s;
        QTest::newRow("four-byte UTF-8") << "\xF0\x9F\x98\x80"_ba << false << utf8 << u"😀"_s;
        QTest::newRow("invalid UTF-8 is CP932")
            << "\xE3\x81\x82\xFF"_ba << false << cp932 << decodeCp932("\xE3\x81\x82\xFF"_ba);
        QTest::newRow("overlong form is no UTF-8")
            << "\xC0\xAF"_ba << false << cp932 << u"\uFF80\uFF6F"_s;
        QTest::newRow("three-byte overlong form is no UTF-8")
            << "\xE0\x80\xAF"_ba << false << cp932 << decodeCp932("\xE0\x80\xAF"_ba);
        QTest::newRow("code point above U+10FFFF is no UTF-8")
            << "\xF4\x90\x80\x80"_ba << false << cp932 << decodeCp932("\xF4\x90\x80\x80"_ba);
        QTest::newRow("sequence cut by the limit stays UTF-8")
            << "\xE3\x81\x82\xE3\x81"_ba << true << utf8 << u"あ"_s + esc(0xE3) + esc(0x81);
        QTest::newRow("cut four-byte sequence") << "\xC3\xA9\xF0\x9F\x98"_ba << true << utf8
                                                << u"é"_s + esc(0xF0) + esc(0x9F) + esc(0x98);
        QTest::newRow("cut sequence without the limit is CP932")
            << "\xE3\x81\x82\xE3\x81"_ba << false << cp932
            << decodeCp932("\xE3\x81\x82\xE3\x81"_ba);
        QTest::newRow("a cut sequence alone does not make UTF-8")
            << "ab\xE3\x81"_ba << true << cp932 << decodeCp932("ab\xE3\x81"_ba);
        QTest::newRow("a broken sequence before the cut is CP932")
            << "\xE3\x81\x82\xE3\x41\xE3"_ba << true << cp932
            << decodeCp932("\xE3\x81\x82\xE3\x41\xE3"_ba);
    }

    void encodedSurrogateIsNoUtf8()
    {
        // Its CP932 reading starts with a duplicate code, so only the text is compared.
        const DecodedDocument decoded = decodeDocument("\xED\xA0\x80"_ba, false);
        QCOMPARE(decoded.encoding, DocumentEncoding::Cp932);
        QCOMPARE(decoded.text, decodeCp932("\xED\xA0\x80"_ba));
    }

    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, cutAtLimit);
        QFETCH(DocumentEncoding, encoding);
        QFETCH(QString, text);
        const DecodedDocument decoded = decodeDocument(bytes, cutAtLimit);
        QCOMPARE(decoded.encoding, encoding);
        QCOMPARE(decoded.text, text);
        QString lost;
        QCOMPARE(encodeDocument(decoded.text, decoded.encoding, &lost), bytes);
        QCOMPARE(lost, QString());
    }

    void unencodable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<DocumentEncoding>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("lost");
        QTest::newRow("CP932 reports what it cannot hold")
            << u"é😀"_s << DocumentEncoding::Cp932 << "??"_ba << u"é😀"_s;
        QTest::newRow("UTF-8 holds every character")
            << u"é😀"_s << DocumentEncoding::Utf8 << "\xC3\xA9\xF0\x9F\x98\x80"_ba << QString();
        QTest::newRow("UTF-8 cannot hold a lone high surrogate")
            << u"a"_s + QChar(0xD83D) << DocumentEncoding::Utf8WithBom
            << "\xEF\xBB\xBF"
               "a?"_ba
            << QString(QChar(0xD83D));
        QTest::newRow("UTF-8 writes escapes as their bytes")
            << esc(0x80) + esc(0xFF) << DocumentEncoding::Utf8 << "\x80\xFF"_ba << QString();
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

static RegisterTest<DocumentCodecTest> registerDocumentCodecTest;

#include "tst_documentcodec.moc"
