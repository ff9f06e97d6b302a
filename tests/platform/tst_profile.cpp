/*
 * Pins down, to the byte, how values are read from and written to an INI file that other programs
 * may be writing too. init() and cleanup() run around each table row, so a row starts with an
 * empty temporary folder and with `ini` naming a file that does not exist yet. Most tests put
 * exact bytes there, call readProfileString() or writeProfileString(), and compare the value or
 * the whole file. The last groups add a held lock, helper processes that write at the same time,
 * and permissions tried as another user; those undo their setup before they check.
 */
#include "lockholder.h"
#include "testhelpers.h"

#include "platform/encodings/cp932.h"
#include "platform/profile/profile.h"
#include "tests/support/otheruser.h"
#include "tests/support/testregistry.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// GetIniValue's buffer: 254 bytes and a NUL.
constexpr int iniBuffer = 255;
// Differs from the values stored by the tests, so a result equal to it means that the key was not
// found, as opposed to found with an empty value.
const QString fallback = u"<default>"_s;

QByteArray repeated(char c, int count)
{
    return QByteArray(count, c);
}

// `text` as a UTF-16LE file with its byte order mark.
QByteArray utf16File(const QString &text)
{
    QByteArray bytes = "\xFF\xFE"_ba;
    // Goes by UTF-16 code units, low byte first, so a character beyond U+FFFF is written as its
    // two surrogates: 😀 is D83D DE00 and becomes the bytes 3D D8 00 DE. An odd surrogate or a NUL
    // in `text` is written just the same.
    for (QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

// Whether `bytes` are CP932 text (every byte part of a character) whose every line ends
// in CR LF; an empty file counts, as the file is missing before the first write.
bool isCp932WithCrLf(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return true;
    // A code unit from U+DC80 to U+DCFF in the decoded text is taken as a byte that belongs to no
    // character, such as half of one cut by an unfinished write.
    const QString text = decodeCp932(bytes);
    for (QChar c : text) {
        if (c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF)
            return false;
    }
    // The equal counts rule out a lone CR or LF: "a\r\nb\n" has two LF but one pair. They would
    // still accept "a=1\r\nb=", so the test of the ending is what catches a last line that is only
    // partly written.
    return bytes.endsWith("\r\n") && bytes.count('\r') == bytes.count("\r\n") &&
           bytes.count('\n') == bytes.count("\r\n");
}

// The keys of section "race" that the writers a and b of a race (tests/platform/
// profilewriter.cpp) wrote, a1 to a`writes` and b1 to b`writes`, and `file` lacks.
QStringList lostRaceValues(const QString &file, int writes)
{
    QStringList lost;
    for (const QString &prefix : {u"a"_s, u"b"_s}) {
        for (int i = 1; i <= writes; ++i) {
            const QString key = prefix + QString::number(i);
            // Each value is the number in its key, so a7 must hold 7. A key with another key's
            // value counts as lost just like a missing one.
            if (readProfileString(file, u"race"_s, key, fallback, iniBuffer) != QString::number(i))
                lost << key;
        }
    }
    return lost;
}

ino_t inodeOf(const QString &path)
{
    // Follows symbolic links, and gives 0 when the path cannot be reached. A file replaced by a
    // renamed copy has another inode even when its bytes are the same, which comparing contents
    // cannot show.
    struct stat st;
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

// The slots go from reading to writing, then to writers taking turns, to places that cannot be
// written and to files of arbitrary bytes. A slot without a `_data` partner runs once. Helpers
// that are not slots, such as randomBytes(), are not run as tests.
class ProfileTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    QString ini;

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        // A failure in init() keeps Qt Test from running the row's test, so no test works with a
        // path in a folder that was never made.
        QVERIFY(dir->isValid());
        ini = dir->filePath(u"Data.ini"_s);
    }

    // Destroying the QTemporaryDir deletes the folder with all it holds, so a lock file or link
    // left by one row cannot reach the next.
    void cleanup() { dir.reset(); }

    // ---- reading -------------------------------------------------------------------

    void read_data()
    {
        // `file` holds raw bytes, while the names and the value are decoded text. A row expects
        // `fallback` where the lookup has to fail and QString() where the key exists with an empty
        // value; the two must not be mixed up.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");

        // Names
        QTest::newRow("ASCII letter case is ignored")
            << "[SevColor]\r\nFLG=1\r\n"_ba << u"sevcolor"_s << u"Flg"_s << u"1"_s;
        // The two letters differ only by case in Unicode, so a case-insensitive QString comparison
        // would find this section. Only ASCII letters may fold.
        QTest::newRow("full-width letters are not folded")
            << encodeCp932(u"[ａ]\r\nk=1\r\n") << u"Ａ"_s << u"k"_s << fallback;
        QTest::newRow("full-width letters of the same case match")
            << encodeCp932(u"[ａ]\r\nk=1\r\n") << u"ａ"_s << u"k"_s << u"1"_s;
        QTest::newRow("Greek letters are not folded")
            << encodeCp932(u"[α]\r\nk=1\r\n") << u"Α"_s << u"k"_s << fallback;
        QTest::newRow("Cyrillic letters are not folded")
            << encodeCp932(u"[a]\r\nд=1\r\n") << u"a"_s << u"Д"_s << fallback;
        QTest::newRow("second bytes that look like letters are not folded")
            << "[a]\r\n\x83\x41=1\r\n"_ba << u"a"_s << u"ャ"_s << fallback;
        QTest::newRow("blanks around the asked names are dropped")
            << "[a]\r\nk=1\r\n"_ba << u" a\t"_s << u" k "_s << u"1"_s;

        // Blanks
        QTest::newRow("blanks around = and the line are dropped")
            << "[a]\r\n \t k \t= \t v \t\r\n"_ba << u"a"_s << u"k"_s << u"v"_s;
        // Ctrl+Z is dropped at both ends of a value, not only at the end of the file.
        QTest::newRow("Ctrl+Z counts as a blank")
            << "[a]\r\nk=\x1Av\x1A\r\n"_ba << u"a"_s << u"k"_s << u"v"_s;
        // QString::trimmed() would remove U+3000 as white space, so the reader cannot rely on it
        // for dropping blanks.
        QTest::newRow("ideographic space is no blank")
            << "[a]\r\nk=\x81\x40v\x81\x40\r\n"_ba << u"a"_s << u"k"_s << u"\u3000v\u3000"_s;
        QTest::newRow("blanks inside the value stay")
            << "[a]\r\nk=a \t b\r\n"_ba << u"a"_s << u"k"_s << u"a \t b"_s;

        // Quotes
        QTest::newRow("double quotes are removed")
            << "[a]\r\nk=\"v\"\r\n"_ba << u"a"_s << u"k"_s << u"v"_s;
        QTest::newRow("single quotes are removed")
            << "[a]\r\nk='v'\r\n"_ba << u"a"_s << u"k"_s << u"v"_s;
        // Blanks around the value go first, then one pair of quotes, and what was inside is not
        // trimmed again. That order is what lets the writer protect leading and trailing blanks
        // with quotes.
        QTest::newRow("quotes keep the blanks inside")
            << "[a]\r\nk=\" v \"\r\n"_ba << u"a"_s << u"k"_s << u" v "_s;
        QTest::newRow("quotes after blanks are removed")
            << "[a]\r\nk = \"v\" \r\n"_ba << u"a"_s << u"k"_s << u"v"_s;
        QTest::newRow("only one pair is removed")
            << "[a]\r\nk=\"\"v\"\"\r\n"_ba << u"a"_s << u"k"_s << u"\"v\""_s;
        QTest::newRow("unlike quotes stay")
            << "[a]\r\nk=\"v'\r\n"_ba << u"a"_s << u"k"_s << u"\"v'"_s;
        // The first and the last character are the same one here, so testing that both are quotes
        // is not enough; a pair needs at least two characters.
        QTest::newRow("a lone quote stays") << "[a]\r\nk=\"\r\n"_ba << u"a"_s << u"k"_s << u"\""_s;
        QTest::newRow("quotes inside stay")
            << "[a]\r\nk=a\"b\"\r\n"_ba << u"a"_s << u"k"_s << u"a\"b\""_s;

        // Present, empty and missing
        QTest::newRow("an empty value is no missing key")
            << "[a]\r\ne =\r\n"_ba << u"a"_s << u"e"_s << QString();
        QTest::newRow("missing key") << "[a]\r\nk=1\r\n"_ba << u"a"_s << u"x"_s << fallback;
        QTest::newRow("missing section") << "[a]\r\nk=1\r\n"_ba << u"b"_s << u"k"_s << fallback;
        QTest::newRow("a key of the next section is not found")
            << "[a]\r\nx=1\r\n[b]\r\nk=2\r\n"_ba << u"a"_s << u"k"_s << fallback;
        QTest::newRow("keys before the first section belong to none")
            << "k=1\r\n[a]\r\n"_ba << u"a"_s << u"k"_s << fallback;
        // The file does hold a line whose name is empty, and asking for the empty name must still
        // not match it.
        QTest::newRow("an empty key is never found")
            << "[a]\r\n=1\r\n"_ba << u"a"_s << QString() << fallback;

        // Duplicates
        QTest::newRow("only the first of two sections is searched")
            << "[a]\r\nx=1\r\n[A]\r\nk=2\r\n"_ba << u"a"_s << u"k"_s << fallback;
        QTest::newRow("the first of two keys wins")
            << "[a]\r\nk=1\r\nK=2\r\n"_ba << u"a"_s << u"k"_s << u"1"_s;

        // Lines
        QTest::newRow("a line without = is a key without a value")
            << "[a]\r\nk\r\n"_ba << u"a"_s << u"k"_s << fallback;
        // The first line with the name ends the search even though it has no value. Skipping it
        // and going on would give 1.
        QTest::newRow("a line without = hides a later value of its key")
            << "[a]\r\n K \r\nk=1\r\n"_ba << u"a"_s << u"k"_s << fallback;
        QTest::newRow("a line without = names no other key")
            << "[a]\r\nx\r\nk=1\r\n"_ba << u"a"_s << u"k"_s << u"1"_s;
        // The _ba and _s literals carry their length, so the NUL and what follows it are part of
        // the data. Built from a plain char pointer, the array would end at the NUL.
        QTest::newRow("NUL ends a key name")
            << "[a]\r\nk\0x=1\r\n"_ba << u"a"_s << u"k"_s << u"1"_s;
        QTest::newRow("what follows the NUL is no part of the name")
            << "[a]\r\nk\0x=1\r\n"_ba << u"a"_s << u"kx"_s << fallback;
        QTest::newRow("NUL ends the name of a line without =")
            << "[a]\r\nk\0x\r\nk=1\r\n"_ba << u"a"_s << u"k"_s << fallback;
        QTest::newRow("a ; line is an ordinary key")
            << "[a]\r\n;k=1\r\n"_ba << u"a"_s << u";k"_s << u"1"_s;
        QTest::newRow("a # line is an ordinary key")
            << "[a]\r\n#k=1\r\n"_ba << u"a"_s << u"#k"_s << u"1"_s;
        QTest::newRow("a ; in the value is kept")
            << "[a]\r\nk=1 ; c\r\n"_ba << u"a"_s << u"k"_s << u"1 ; c"_s;
        QTest::newRow("the value holds later equals signs")
            << "[a]\r\nk=b=c\r\n"_ba << u"a"_s << u"k"_s << u"b=c"_s;
        QTest::newRow("CR line ends") << "[a]\rx=1\rk=2\r"_ba << u"a"_s << u"k"_s << u"2"_s;
        QTest::newRow("LF line ends") << "[a]\nx=1\nk=2\n"_ba << u"a"_s << u"k"_s << u"2"_s;
        QTest::newRow("mixed line ends") << "[a]\r\nx=1\ny=2\rk=3"_ba << u"a"_s << u"k"_s << u"3"_s;
        QTest::newRow("no final line end") << "[a]\r\nk=1"_ba << u"a"_s << u"k"_s << u"1"_s;
        // The mark stands on a line of its own here and directly behind the value in the next row;
        // neither may show up in a value.
        QTest::newRow("final Ctrl+Z") << "[a]\r\nk=1\r\n\x1A"_ba << u"a"_s << u"k"_s << u"1"_s;
        QTest::newRow("final Ctrl+Z on the last line")
            << "[a]\r\nk=1\x1A"_ba << u"a"_s << u"k"_s << u"1"_s;
        QTest::newRow("NUL ends the value")
            << "[a]\r\nk=ab\0cd\r\n"_ba << u"a"_s << u"k"_s << u"ab"_s;
        // The value is cut to "ab with its opening quote, and as the closing quote is gone with
        // the rest, there is no pair left to remove.
        QTest::newRow("NUL inside double quotes cuts before they are stripped")
            << "[a]\r\nk=\"ab\0c\"\r\n"_ba << u"a"_s << u"k"_s << u"\"ab"_s;
        QTest::newRow("NUL inside single quotes cuts before they are stripped")
            << "[a]\r\nk=' ab\0c'\r\n"_ba << u"a"_s << u"k"_s << u"' ab"_s;
        QTest::newRow("quotes closed before the NUL are stripped")
            << "[a]\r\nk=\"ab\"\0c\"\r\n"_ba << u"a"_s << u"k"_s << u"ab"_s;
        // Together with the rows above, this fixes the order: trim blanks, cut at the NUL, remove
        // quotes. The blank is not at the end when blanks are trimmed, since the NUL still follows
        // it. After the cut the value ends in that blank and not in a quote, so the quotes stay.
        QTest::newRow("a blank before the NUL keeps the quotes")
            << "[a]\r\nk=\"ab\" \0\r\n"_ba << u"a"_s << u"k"_s << u"\"ab\" "_s;
        QTest::newRow("NUL bytes on other lines")
            << "\0\0\r\n[a]\r\n\0=\0\r\nk=1\r\n"_ba << u"a"_s << u"k"_s << u"1"_s;

        // Headers
        QTest::newRow("second byte ] inside a section name")
            << "[\x83\x5D]\r\nk=1\r\n"_ba << u"ゾ"_s << u"k"_s << u"1"_s;
        // Second bytes can equal ASCII punctuation: 表 is 95 5C and ソ is 83 5C, both ending in the
        // code of a backslash. Names therefore have to be scanned by character, not by byte.
        QTest::newRow("second byte \\ inside names")
            << "[\x95\x5C\x8E\xA6]\r\n\x83\x5C=1\r\n"_ba << u"表示"_s << u"ソ"_s << u"1"_s;
        // 0x81 takes the ] as its second byte, so the line has no closing bracket and no = either.
        // It counts as a key without a value, and k still belongs to [a].
        QTest::newRow("a lead byte before ] makes no header")
            << "[a]\r\n[\x81]\r\nk=1\r\n"_ba << u"a"_s << u"k"_s << u"1"_s;
        QTest::newRow("blanks around and inside the brackets")
            << " \t[ a ] \r\nk=1\r\n"_ba << u"a"_s << u"k"_s << u"1"_s;
        QTest::newRow("text after the bracket is ignored")
            << "[a] ; note\r\nk=1\r\n"_ba << u"a"_s << u"k"_s << u"1"_s;
        QTest::newRow("[ without ] is no header")
            << "[a]\r\n[b\r\nk=1\r\n"_ba << u"a"_s << u"k"_s << u"1"_s;
        QTest::newRow("NUL ends a section name")
            << "[s\0]\r\nk=1\r\n"_ba << u"s"_s << u"k"_s << u"1"_s;
        QTest::newRow("what follows the NUL is no part of the section name")
            << "[s\0x]\r\nk=1\r\n"_ba << u"s"_s << u"k"_s << u"1"_s;
        QTest::newRow("a section name cut by a NUL is not the whole name")
            << "[s\0x]\r\nk=1\r\n"_ba << u"sx"_s << u"k"_s << fallback;
        // The cut name s makes this the first section s, and the search does not go on to the
        // second one, which does hold k.
        QTest::newRow("a section cut by a NUL hides a later one of its name")
            << "[s\0]\r\nx=1\r\n[s]\r\nk=2\r\n"_ba << u"s"_s << u"k"_s << fallback;

        // Encodings
        QTest::newRow("a file with the UTF-8 mark is UTF-8")
            << "\xEF\xBB\xBF[\xC3\xA9]\r\nk=\xE3\x81\x82\xF0\x9F\x98\x80\r\n"_ba << u"é"_s << u"k"_s
            << u"あ😀"_s;
        // The value would be é in UTF-8. In CP932 a byte from A1 to DF is one half-width katakana,
        // U+FF61 plus its distance from A1, so C3 gives U+FF83 and A9 gives U+FF69.
        QTest::newRow("a file without the mark is CP932")
            << "[a]\r\nk=\xC3\xA9\r\n"_ba << u"a"_s << u"k"_s << u"\uFF83\uFF69"_s;
        QTest::newRow("a file with the UTF-16LE mark is UTF-16LE")
            << utf16File(u"[é]\r\nk=あ😀\r\n"_s) << u"é"_s << u"K"_s << u"あ😀"_s;
        QTest::newRow("UTF-16LE with LF line ends and a NUL in the value")
            << utf16File(u"[a]\nx=1\nk= v\0w\n"_s) << u"a"_s << u"k"_s << u"v"_s;
        QTest::newRow("UTF-16LE: NUL ends a section name")
            << utf16File(u"[s\0x]\r\nk=\"v\0\"\r\n"_s) << u"s"_s << u"k"_s << u"\"v"_s;
        QTest::newRow("UTF-16LE: a line without = is a key without a value")
            << utf16File(u"[a]\rk\rk=1\r"_s) << u"a"_s << u"k"_s << fallback;
        // Half a code unit is left over at the end of the file; the value must come out as if that
        // byte were not there.
        QTest::newRow("UTF-16LE: a last odd byte is no character")
            << utf16File(u"[a]\r\nk=v"_s) + "w"_ba << u"a"_s << u"k"_s << u"v"_s;
        // Bytes FF FE decide the encoding only as the first two of the file. Here a blank stands
        // before them, so the rest has to be read byte by byte.
        QTest::newRow("the UTF-16LE mark not at the start is CP932")
            << " \xFF\xFE[a]\r\n[b]\r\nk=1\r\n"_ba << u"b"_s << u"k"_s << u"1"_s;
        // 0x82 needs a second byte and a line end is none, so at the end of a value the byte is
        // dropped instead of being kept.
        QTest::newRow("a lead byte that ends the value is left out")
            << "[a]\nk=x\x82\nz=1\n"_ba << u"a"_s << u"k"_s << u"x"_s;
        QTest::newRow("a lead byte with its second byte ends the value whole")
            << "[a]\nk=x\x82\xA0\n"_ba << u"a"_s << u"k"_s << u"xあ"_s;
        // In front of more text a lead byte without a second one is kept, as the code unit that
        // esc() gives for it; 0xFF has the mapping U+F8F3. Compare the lead byte at the end of a
        // value above, which is dropped.
        QTest::newRow("broken bytes in a value are kept")
            << "[a]\r\nk=\x81 \xFF\r\n"_ba << u"a"_s << u"k"_s << esc(0x81) + u" \uF8F3"_s;
    }

    void read()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        writeBytes(ini, file);
        QCOMPARE(readProfileString(ini, section, key, fallback, iniBuffer), value);
    }

    // A value longer than the buffer gives its first bufferSize - 1 bytes.
    void readCut_data()
    {
        // The sizes below follow from one rule: a buffer of n bytes holds n - 1 bytes of text, and
        // a character of two bytes goes in whole or not at all.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("bufferSize");
        QTest::addColumn<QString>("value");
        const QByteArray a = "\x82\xA0"_ba; // あ
        QTest::newRow("300 bytes give the first 254") << "[s]\r\nk=" + repeated('x', 300) + "\r\n"
                                                      << iniBuffer << QString(254, u'x');
        // あ takes two bytes in CP932 and would need bytes 254 and 255, one more than fits, so it
        // is left out whole.
        QTest::newRow("a character across byte 254 is left out")
            << "[s]\r\nk=" + repeated('x', 253) + a + "\r\n"
            << iniBuffer << QString(253, u'x');
        QTest::newRow("a character across byte 254 after single-byte kana is left out")
            << "[s]\r\nk=" + repeated('\xB1', 253) + a + "\r\n"
            << iniBuffer << QString(253, u'\uFF71');
        // After 252 single bytes, the pair 81 81 (＝) fills bytes 253 and 254. Judging the last
        // byte by its value alone would take it for a lead byte and drop it, so pairs have to be
        // counted from the start.
        QTest::newRow("a second byte that looks like a lead byte at byte 254 stays")
            << "[s]\r\nk=" + repeated('x', 252) + "\x81\x81" + a + "\r\n"
            << iniBuffer << QString(252, u'x') + u"\uFF1D"_s;
        QTest::newRow("a character ending at byte 254 is whole")
            << "[s]\r\nk=" + repeated('x', 252) + a + a + "\r\n"
            << iniBuffer << QString(252, u'x') + u"あ"_s;
        QTest::newRow("254 bytes exactly")
            << "[s]\r\nk=" + repeated('x', 254) << iniBuffer << QString(254, u'x');
        // With its quotes the value is 256 bytes long. Cutting first would leave the opening quote
        // in place and lose characters that fit.
        QTest::newRow("quotes are removed before the cut")
            << "[s]\r\nk=\"" + repeated('x', 254) + "\"\r\n"
            << iniBuffer << QString(254, u'x');
        QTest::newRow("a line of many kilobytes")
            << "[s]\r\nk=" + repeated('y', 200000) + "\r\nz=1\r\n"
            << iniBuffer << QString(254, u'y');
        // The one byte goes to the closing NUL. The key exists, so the result is an empty value
        // and not the default.
        QTest::newRow("a buffer of one byte holds nothing")
            << "[s]\r\nk=v\r\n"_ba << 1 << QString();
        QTest::newRow("no buffer at all") << "[s]\r\nk=v\r\n"_ba << 0 << QString();
        // The limit is counted in the CP932 length whatever the file's encoding: あ is three bytes
        // in this file but two in CP932, and 253 + 2 is over 254.
        QTest::newRow("UTF-8 file: the character that does not fit is dropped")
            << "\xEF\xBB\xBF[s]\r\nk=" + repeated('x', 253) + "\xE3\x81\x82\r\n"
            << iniBuffer << QString(253, u'x');
        QByteArray utf8Kana;
        for (int i = 0; i < 127; ++i)
            utf8Kana += "\xE3\x81\x82";
        // 127 characters are 381 bytes in the file but exactly 254 in CP932, so none is cut off. A
        // limit on the file's own bytes would keep only 84 of them.
        QTest::newRow("UTF-8 file: bytes are counted in CP932")
            << "\xEF\xBB\xBF[s]\r\nk=" + utf8Kana + "\r\n"
            << iniBuffer << QString(127, u'あ');
        QTest::newRow("UTF-16LE file: the character that does not fit is dropped")
            << utf16File(u"[s]\r\nk="_s + QString(253, u'x') + u"あ\r\n"_s) << iniBuffer
            << QString(253, u'x');
    }

    void readCut()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, bufferSize);
        QFETCH(QString, value);
        writeBytes(ini, file);
        QCOMPARE(readProfileString(ini, u"s"_s, u"k"_s, fallback, bufferSize), value);
    }

    // Whatever sits at the file's place, reading gives the default and never fails.
    void readGivesDefault_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing file") << u"missing"_s;
        QTest::newRow("empty file") << u"empty"_s;
        QTest::newRow("folder") << u"folder"_s;
        QTest::newRow("binary file") << u"binary"_s;
        QTest::newRow("missing folder") << u"no folder"_s;
        QTest::newRow("unreadable file") << u"unreadable"_s;
    }

    void readGivesDefault()
    {
        QFETCH(QString, kind);
        QString path = ini;
        if (kind == u"empty")
            writeBytes(ini, QByteArray());
        else if (kind == u"folder")
            QVERIFY(QDir().mkdir(ini));
        else if (kind == u"no folder")
            path = dir->filePath(u"missing/Data.ini"_s);
        else if (kind == u"binary")
            writeBytes(ini, randomBytes(1 << 16));
        // Lives until the end of the test, so both reads below are made as the other user.
        std::optional<AsOtherUser> user;
        if (kind == u"unreadable") {
            // The file holds both keys that are asked for below, so a read that got past the
            // permissions would give 1 and not the default. Ownership and folder access have to be
            // arranged before the user is switched.
            writeBytes(ini, "[sevColor]\r\nflg=1\r\n[s]\r\nk=1\r\n"_ba);
            QVERIFY(QFile::setPermissions(ini, QFile::WriteOwner));
            giveToOtherUser(ini);
            openToOthers(dir->path());
            user.emplace(); // for whom the permissions count
        }
        QCOMPARE(readProfileString(path, u"sevColor"_s, u"flg"_s, fallback, iniBuffer), fallback);
        // The default is subject to the buffer as well: 300 characters come back as the first 254.
        QCOMPARE(readProfileString(path, u"s"_s, u"k"_s, QString(300, u'd'), iniBuffer),
                 QString(254, u'd'));
    }

    // Every read goes to the file: a change made behind the reader's back is seen.
    void readSeesEveryChange()
    {
        writeBytes(ini, "[a]\r\nk=1\r\n"_ba);
        QCOMPARE(readProfileString(ini, u"a"_s, u"k"_s, fallback, iniBuffer), u"1"_s);
        // The new content has the same length and comes right after the old, so a cache that
        // compared sizes or coarse file times would still answer 1.
        writeBytes(ini, "[a]\r\nk=2\r\n"_ba);
        QCOMPARE(readProfileString(ini, u"a"_s, u"k"_s, fallback, iniBuffer), u"2"_s);
    }

    // ---- writing -------------------------------------------------------------------

    void write_data()
    {
        // `exists` tells a missing file from an empty one, which an empty `before` alone could
        // not. `after` is the whole expected file, so a row also proves that no other line
        // changed.
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        QTest::newRow("a missing file is created in CP932")
            << false << QByteArray() << u"a"_s << u"k"_s << u"あ"_s << "[a]\r\nk=\x82\xA0\r\n"_ba;
        QTest::newRow("an empty file gets the section")
            << true << ""_ba << u"a"_s << u"k"_s << u"v"_s << "[a]\r\nk=v\r\n"_ba;

        // New keys
        QTest::newRow("new key after the section's last line")
            << true << "[a]\r\nx=1\r\n[b]\r\ny=2\r\n"_ba << u"a"_s << u"k"_s << u"v"_s
            << "[a]\r\nx=1\r\nk=v\r\n[b]\r\ny=2\r\n"_ba;
        // The key goes behind the last line that is not blank, so the blank lines stay as the gap
        // before the next section. A line of spaces counts as blank, too.
        QTest::newRow("new key before the blank lines that close the section")
            << true << "[a]\r\nx=1\r\n\r\n \r\n[b]\r\n"_ba << u"a"_s << u"k"_s << u"v"_s
            << "[a]\r\nx=1\r\nk=v\r\n\r\n \r\n[b]\r\n"_ba;
        QTest::newRow("new key after a ; line that ends the section")
            << true << "[a]\r\nx=1\r\n;c\r\n[b]\r\n"_ba << u"a"_s << u"k"_s << u"v"_s
            << "[a]\r\nx=1\r\n;c\r\nk=v\r\n[b]\r\n"_ba;
        QTest::newRow("new key right after a bare header")
            << true << "[a]\r\n[b]\r\n"_ba << u"a"_s << u"k"_s << u"v"_s
            << "[a]\r\nk=v\r\n[b]\r\n"_ba;
        QTest::newRow("new key after a last line without line end")
            << true << "[a]\r\nx=1"_ba << u"a"_s << u"k"_s << u"v"_s << "[a]\r\nx=1\r\nk=v\r\n"_ba;
        // An added line ends in CR LF whatever the file uses, and existing lines are not brought
        // into line with it.
        QTest::newRow("new key in an LF file leaves the other lines alone")
            << true << "[a]\nx=1\n[b]\n"_ba << u"a"_s << u"k"_s << u"v"_s
            << "[a]\nx=1\nk=v\r\n[b]\n"_ba;
        QTest::newRow("new key into the first of two sections")
            << true << "[a]\r\nx=1\r\n[a]\r\nk=2\r\n"_ba << u"a"_s << u"k"_s << u"v"_s
            << "[a]\r\nx=1\r\nk=v\r\n[a]\r\nk=2\r\n"_ba;
        // The closing Ctrl+Z stays the last byte; text added behind it would follow the end mark.
        QTest::newRow("new key before the final Ctrl+Z")
            << true << "[a]\r\nx=1\r\n\x1A"_ba << u"a"_s << u"k"_s << u"v"_s
            << "[a]\r\nx=1\r\nk=v\r\n\x1A"_ba;
        QTest::newRow("section found in another letter case")
            << true << "[A]\r\n"_ba << u"a"_s << u"k"_s << u"v"_s << "[A]\r\nk=v\r\n"_ba;

        // New sections
        QTest::newRow("new section at the end") << true << "[a]\r\nx=1\r\n"_ba << u"b"_s << u"k"_s
                                                << u"v"_s << "[a]\r\nx=1\r\n[b]\r\nk=v\r\n"_ba;
        QTest::newRow("new section after a last line without line end")
            << true << "[a]\r\nx=1"_ba << u"b"_s << u"k"_s << u"v"_s
            << "[a]\r\nx=1\r\n[b]\r\nk=v\r\n"_ba;
        QTest::newRow("new section after blank lines at the end")
            << true << "[a]\r\n\r\n"_ba << u"b"_s << u"k"_s << u"v"_s
            << "[a]\r\n\r\n[b]\r\nk=v\r\n"_ba;
        // The mark stands directly behind the last value, so the missing line end and the new
        // section both go between the value and the mark.
        QTest::newRow("new section before the final Ctrl+Z")
            << true << "[a]\r\nx=1\x1A"_ba << u"b"_s << u"k"_s << u"v"_s
            << "[a]\r\nx=1\r\n[b]\r\nk=v\r\n\x1A"_ba;

        // Replaced values
        QTest::newRow("value replaced in place")
            << true << "[a]\r\nx=1\r\nk=old\r\ny=2\r\n"_ba << u"a"_s << u"k"_s << u"v"_s
            << "[a]\r\nx=1\r\nk=v\r\ny=2\r\n"_ba;
        // Whatever stands before the value, here "  K = ", is copied as it is. The rest of the
        // line up to its line end is replaced, and the trailing blanks go with it.
        QTest::newRow("the key's line keeps its blanks and spelling")
            << true << "[a]\r\n  K = old  \r\n"_ba << u"a"_s << u"k"_s << u"v"_s
            << "[a]\r\n  K = v\r\n"_ba;
        QTest::newRow("the key's line keeps its line end")
            << true << "[a]\nk=old\ny=2\n"_ba << u"a"_s << u"k"_s << u"v"_s << "[a]\nk=v\ny=2\n"_ba;
        QTest::newRow("a last line without line end stays so")
            << true << "[a]\r\nk=old"_ba << u"a"_s << u"k"_s << u"v"_s << "[a]\r\nk=v"_ba;
        QTest::newRow("a quoted value is replaced whole")
            << true << "[a]\r\nk=\"old\"\r\n"_ba << u"a"_s << u"k"_s << u"v"_s
            << "[a]\r\nk=v\r\n"_ba;
        QTest::newRow("an empty value is filled")
            << true << "[a]\r\nk=\r\n"_ba << u"a"_s << u"k"_s << u"v"_s << "[a]\r\nk=v\r\n"_ba;
        QTest::newRow("a value is emptied")
            << true << "[a]\r\nk=old\r\n"_ba << u"a"_s << u"k"_s << QString() << "[a]\r\nk=\r\n"_ba;
        QTest::newRow("only the first of two keys changes")
            << true << "[a]\r\nk=1\r\nk=2\r\n"_ba << u"a"_s << u"k"_s << u"v"_s
            << "[a]\r\nk=v\r\nk=2\r\n"_ba;

        // Lines that Windows reads as keys of their own
        QTest::newRow("a line without = gets the value, not the later key")
            << true << "[a]\r\nk\r\nk=1\r\n"_ba << u"a"_s << u"k"_s << u"2"_s
            << "[a]\r\nk=2\r\nk=1\r\n"_ba;
        // The name keeps its leading blanks and its spelling, and = follows directly: "  K \t"
        // becomes "  K=2". The LF of the line stays as well.
        QTest::newRow("a line without = loses its trailing blanks")
            << true << "[a]\n  K \t\n"_ba << u"a"_s << u"k"_s << u"2"_s << "[a]\n  K=2\n"_ba;
        QTest::newRow("a line without = gets an empty value")
            << true << "[a]\r\nk\r\n"_ba << u"a"_s << u"k"_s << QString() << "[a]\r\nk=\r\n"_ba;
        // The bytes behind the NUL are not part of the name for a lookup, yet rewriting the line
        // must not drop them.
        QTest::newRow("a name cut by a NUL keeps its bytes")
            << true << "[a]\r\nk\0x=1\r\n"_ba << u"a"_s << u"k"_s << u"2"_s
            << "[a]\r\nk\0x=2\r\n"_ba;
        QTest::newRow("a new key goes into a section cut by a NUL")
            << true << "[s\0]\r\nx=1\r\n[t]\r\n"_ba << u"s"_s << u"k"_s << u"v"_s
            << "[s\0]\r\nx=1\r\nk=v\r\n[t]\r\n"_ba;
        QTest::newRow("a value is replaced in a section cut by a NUL")
            << true << "[s\0x]\r\nk=1\r\n[s]\r\nk=2\r\n"_ba << u"s"_s << u"k"_s << u"v"_s
            << "[s\0x]\r\nk=v\r\n[s]\r\nk=2\r\n"_ba;
        // This value reads as a quote and v, since the NUL cuts off the rest. The bytes behind the
        // NUL still belong to the old value and have to go with it, or they would stay behind the
        // new one.
        QTest::newRow("a value whose quotes a NUL cuts is replaced")
            << true << "[a]\r\nk=\"v\0\"\r\n"_ba << u"a"_s << u"k"_s << u"v"_s
            << "[a]\r\nk=v\r\n"_ba;
        QTest::newRow("a line without = and with a NUL gets the value")
            << true << "[a]\r\nk\0x\r\n"_ba << u"a"_s << u"k"_s << u"2"_s << "[a]\r\nk\0x=2\r\n"_ba;

        // Values that need care
        QTest::newRow("leading blanks are kept inside quotes")
            << false << QByteArray() << u"a"_s << u"k"_s << u"  text"_s
            << "[a]\r\nk=\"  text\"\r\n"_ba;
        // The writer adds quotes where the reader would otherwise take something away: blanks at
        // either end, or a pair of quotes that belongs to the value.
        QTest::newRow("a trailing tab is kept inside quotes")
            << false << QByteArray() << u"a"_s << u"k"_s << u"x\t"_s << "[a]\r\nk=\"x\t\"\r\n"_ba;
        QTest::newRow("surrounding single quotes are kept inside double quotes")
            << false << QByteArray() << u"a"_s << u"k"_s << u"'x'"_s << "[a]\r\nk=\"'x'\"\r\n"_ba;
        // The reader removes one pair, so a value with its own pair needs a second: \"\"x\"\" in
        // the file reads back as \"x\".
        QTest::newRow("surrounding double quotes get another pair")
            << false << QByteArray() << u"a"_s << u"k"_s << u"\"x\""_s
            << "[a]\r\nk=\"\"x\"\"\r\n"_ba;
        // CR LF counts as one break and gives one space, not two. Lone CR and lone LF give one
        // each.
        QTest::newRow("line breaks become spaces")
            << false << QByteArray() << u"a"_s << u"k"_s << u"a\r\nb\rc\nd"_s
            << "[a]\r\nk=a b c d\r\n"_ba;
        QTest::newRow("a line break cannot open a section")
            << true << "[a]\r\n"_ba << u"a"_s << u"k"_s << u"x\r\n[b]\r\ny=1"_s
            << "[a]\r\nk=x [b] y=1\r\n"_ba;
        // Line breaks have to be turned into spaces before the writer decides about quotes; the
        // other way round, the space that comes from the break would be lost on reading.
        QTest::newRow("a final line break is a trailing blank")
            << false << QByteArray() << u"a"_s << u"k"_s << u"x\n"_s << "[a]\r\nk=\"x \"\r\n"_ba;

        // Encodings and odd bytes
        QTest::newRow("a UTF-8 file stays UTF-8 with its mark")
            << true << "\xEF\xBB\xBF[a]\r\n"_ba << u"a"_s << u"k"_s << u"é😀"_s
            << "\xEF\xBB\xBF[a]\r\nk=\xC3\xA9\xF0\x9F\x98\x80\r\n"_ba;
        // é has no CP932 code, so this name is accepted only because the mark makes the file
        // UTF-8.
        QTest::newRow("a new section in a UTF-8 file")
            << true << "\xEF\xBB\xBF"_ba << u"é"_s << u"k"_s << u"v"_s
            << "\xEF\xBB\xBF[\xC3\xA9]\r\nk=v\r\n"_ba;
        QTest::newRow("broken bytes and NULs on other lines are kept")
            << true << "\x81\r\n[a]\r\n\xFF\0\r\n"_ba << u"a"_s << u"k"_s << u"v"_s
            << "\x81\r\n[a]\r\n\xFF\0\r\nk=v\r\n"_ba;
        // The ! (0x21) is no second byte, so 0x82 stays on its own and reads back as it was. The
        // refused values below show what happens when the next byte does join it.
        QTest::newRow("a kept lead byte inside the value is written back as it was")
            << true << "[a]\r\n"_ba << u"a"_s << u"k"_s << u"x"_s + esc(0x82) + u"!"_s
            << "[a]\r\nk=x\x82!\r\n"_ba;

        // UTF-16LE files stay UTF-16LE, mark and line ends kept
        QTest::newRow("a new key in a UTF-16LE file with LF line ends")
            << true << utf16File(u"[a]\nx=1\n[b]\n"_s) << u"a"_s << u"k"_s << u"é😀"_s
            << utf16File(u"[a]\nx=1\nk=é😀\r\n[b]\n"_s);
        // The last line is ended with CR LF too, although the file uses CR; the CR that was
        // already there stays.
        QTest::newRow("a new section in a UTF-16LE file with CR line ends")
            << true << utf16File(u"[a]\rx=1"_s) << u"表"_s << u"k"_s << u" v"_s
            << utf16File(u"[a]\rx=1\r\n[表]\r\nk=\" v\"\r\n"_s);
        QTest::newRow("a value replaced in a UTF-16LE file")
            << true << utf16File(u"[a]\r\nk = old \r\ny=2\x1A"_s) << u"a"_s << u"k"_s << u"v"_s
            << utf16File(u"[a]\r\nk = v\r\ny=2\x1A"_s);
        QTest::newRow("a UTF-16LE file that is only its mark")
            << true << utf16File(QString()) << u"a"_s << u"k"_s << u"v"_s
            << utf16File(u"[a]\r\nk=v\r\n"_s);
        // New text goes in front of the leftover byte. Put behind it, every later code unit would
        // be shifted by one byte and become unreadable.
        QTest::newRow("an odd last byte stays behind the UTF-16LE text")
            << true << utf16File(u"[a]\r\n"_s) + "z"_ba << u"a"_s << u"k"_s << u"v"_s
            << utf16File(u"[a]\r\nk=v\r\n"_s) + "z"_ba;
    }

    void write()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        if (exists)
            writeBytes(ini, before);
        QVERIFY(writeProfileString(ini, section, key, value));
        QCOMPARE(readBytes(ini), after);
        // With Data.ini alone in the folder, the write has left neither a lock file nor a
        // temporary copy behind.
        QCOMPARE(entriesOf(dir->path()), QStringList{u"Data.ini"_s});
    }

    // Writing what is already stored does not touch the file.
    void writeSameValue_data()
    {
        // The check for an unchanged value has to compare what a read would give, not bytes:
        // quotes, blanks, letter case, NULs and line breaks all differ between a file and the
        // value asked for in these rows.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("same value") << "[a]\r\nk=v\n"_ba << u"k"_s << u"v"_s;
        QTest::newRow("same value, quoted and spaced in the file")
            << "[a]\r\nk = \"v\" \n"_ba << u"k"_s << u"v"_s;
        QTest::newRow("same value under another letter case")
            << "[a]\r\nK=v\n"_ba << u"k"_s << u"v"_s;
        QTest::newRow("same value once line breaks are spaces")
            << "[a]\r\nk=x y\n"_ba << u"k"_s << u"x\r\ny"_s;
        // The file's value reads as \"ab because of the NUL. As that is what is being written, the
        // longer bytes in the file stay.
        QTest::newRow("same value, quotes cut by a NUL")
            << "[a]\r\nk=\"ab\0c\"\n"_ba << u"k"_s << u"\"ab"_s;
        QTest::newRow("same value, in a section cut by a NUL")
            << "[a\0b]\r\nk=v\n[a]\r\nk=w\n"_ba << u"k"_s << u"v"_s;
        // 纊 has two codes in CP932, ED 40 and FA 5C. Encoding the new value and comparing bytes
        // may therefore see a change where the text is the same.
        QTest::newRow("same value written as a duplicate code")
            << "[a]\r\nk=\xED\x40\n"_ba << u"k"_s << u"纊"_s;
    }

    void writeSameValue()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(QString, value);
        writeBytes(ini, file);
        const ino_t inode = inodeOf(ini);
        // Read-only, so that any attempt to write would fail.
        QVERIFY(QFile::setPermissions(ini, QFile::ReadOwner));
        QVERIFY(writeProfileString(ini, u"a"_s, key, value));
        // Read-only permissions on a file do not keep it from being replaced by a renamed copy, as
        // that needs rights to the folder only. The unchanged inode rules that out.
        QCOMPARE(inodeOf(ini), inode);
        QCOMPARE(readBytes(ini), file);
    }

    // Whatever the program writes reads back exactly, through a new line or a replaced one.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("empty") << QString();
        QTest::newRow("plain") << u"plain"_s;
        QTest::newRow("leading blanks") << u"  text"_s;
        QTest::newRow("trailing blanks") << u"text  "_s;
        QTest::newRow("leading tab") << u"\tx"_s;
        QTest::newRow("only a space") << u" "_s;
        QTest::newRow("only Ctrl+Z") << u"\x1A"_s;
        QTest::newRow("single-quoted") << u"'x'"_s;
        QTest::newRow("double-quoted") << u"\"x\""_s;
        QTest::newRow("unlike quotes") << u"\"x'"_s;
        QTest::newRow("one double quote") << u"\""_s;
        QTest::newRow("one single quote") << u"'"_s;
        QTest::newRow("two double quotes") << u"\"\""_s;
        QTest::newRow("equals sign") << u"a=b"_s;
        QTest::newRow("looks like a header") << u"[b]"_s;
        QTest::newRow("looks like a comment") << u";c"_s;
        QTest::newRow("Japanese with an ideographic space") << u"\u3000あいう\u3000"_s;
        QTest::newRow("second bytes \\ and ]") << u"ソ表ゾ"_s;
        QTest::newRow("a kept lead byte before a blank") << esc(0x81) + u" x"_s;
        QTest::newRow("a kept lead byte before text") << esc(0x85) + u"x"_s;
        QTest::newRow("a duplicate-code character") << u"纊"_s;
    }

    void roundTrip()
    {
        QFETCH(QString, value);
        // The buffer is far larger than any value in the table, so a difference cannot come from
        // cutting. The lambda reads the file anew at each call.
        auto stored = [this] { return readProfileString(ini, u"a"_s, u"k"_s, fallback, 4096); };
        QVERIFY(writeProfileString(ini, u"a"_s, u"k"_s, value));
        QCOMPARE(stored(), value);
        // Without another value in between, the next write would find its value already stored and
        // change nothing, and the way that replaces a line would go untested.
        QVERIFY(writeProfileString(ini, u"a"_s, u"k"_s, u"other"_s));
        QVERIFY(writeProfileString(ini, u"a"_s, u"k"_s, value));
        QCOMPARE(stored(), value);
        // A value that ran into its line end, or opened a section, would damage the line that
        // follows. So a second key is added behind it and both are read.
        QVERIFY(writeProfileString(ini, u"a"_s, u"next"_s, u"1"_s));
        QCOMPARE(stored(), value);
        QCOMPARE(readProfileString(ini, u"a"_s, u"next"_s, fallback, 4096), u"1"_s);
    }

    // Names that could not be read back, or would break the file, are not written.
    void refusedNames_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        // A line k=x=v would be read as the key k with the value x=v, so the name could never be
        // found again.
        QTest::newRow("key with =") << u"a"_s << u"k=x"_s;
        QTest::newRow("empty key") << u"a"_s << QString();
        QTest::newRow("key of blanks") << u"a"_s << u" \t"_s;
        // Written out, the line would begin with a complete header and open a section b.
        QTest::newRow("key that opens a header") << u"a"_s << u"[b]"_s;
        QTest::newRow("key with a line break") << u"a"_s << u"k\nx"_s;
        QTest::newRow("section with ]") << u"a]b"_s << u"k"_s;
        QTest::newRow("empty section") << QString() << u"k"_s;
        QTest::newRow("section with a line break") << u"a\r\n[b"_s << u"k"_s;
        QTest::newRow("section without a CP932 code") << u"😀"_s << u"k"_s;
        QTest::newRow("key without a CP932 code") << u"a"_s << u"\u00E9"_s;
        // The header is closed by ], which is 0x5D and can be the second byte of a two-byte
        // character. Behind 0xE0 it would be read as part of the name, and the header would have
        // no end.
        QTest::newRow("section whose kept lead byte would swallow the ]")
            << u"a"_s + esc(0xE0) << u"k"_s;
        QTest::newRow("section that ends in a lone lead byte") << u"a"_s + esc(0x85) << u"k"_s;
        QTest::newRow("key that ends in a lone lead byte") << u"a"_s << u"k"_s + esc(0x85);
    }

    void refusedNames()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QVERIFY(!writeProfileString(ini, section, key, u"v"_s));
        // Refusal has to come before anything is created: a refused name leaves no empty file
        // behind. The second half repeats the call with an existing file, whose bytes must stay.
        QVERIFY(!QFileInfo::exists(ini));
        const QByteArray before = "[a]\r\nk=1\r\n"_ba;
        writeBytes(ini, before);
        QVERIFY(!writeProfileString(ini, section, key, u"v"_s));
        QCOMPARE(readBytes(ini), before);
    }

    // Values that would not read back as they are written are refused, the file untouched.
    void refusedValues_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("value");
        // The same value can be refused in one encoding and accepted in another, so each row
        // brings the file that decides the encoding.
        const QByteArray cp932 = "[a]\r\nk=1\r\n"_ba;
        const QByteArray utf8 = "\xEF\xBB\xBF[a]\r\nk=1\r\n"_ba;
        QTest::newRow("character without a CP932 code") << cp932 << u"caf\u00E9"_s;
        QTest::newRow("emoji in CP932") << cp932 << u"x😀"_s;
        // The half-width ｱ is the single byte B1, and 82 B1 is the two-byte character こ. The two
        // would read back as one other character.
        QTest::newRow("kept lead byte that joins the next character")
            << cp932 << esc(0x82) + u"\uFF71"_s;
        // Windows would pair the byte with the line end and lose the next line.
        QTest::newRow("lone lead byte at the end, CR LF file") << cp932 << u"x"_s + esc(0x82);
        QTest::newRow("lone lead byte at the end, LF file")
            << "[a]\nk=1\nz=2\n"_ba << u"x"_s + esc(0x82);
        QTest::newRow("lone lead byte at the end, CR file")
            << "[a]\rk=1\rz=2\r"_ba << u"x"_s + esc(0xFC);
        // The leading blank forces quotes, so the lead byte would stand directly before the
        // closing quote and not before the line end.
        QTest::newRow("lone lead byte before the closing quote") << cp932 << u" x"_s + esc(0x82);
        QTest::newRow("lone lead byte alone") << cp932 << esc(0x81);
        QTest::newRow("lone surrogate in UTF-16LE") << utf16File(u"[a]\r\nk=1\r\n"_s) << esc(0x82);
        QTest::newRow("lone surrogate in UTF-8") << utf8 << u"x"_s + QChar(0xD800);
        // C3 and A9 are kept bytes one by one, but written next to each other they form é in UTF-8
        // and would read back as that.
        QTest::newRow("kept bytes that join into UTF-8") << utf8 << esc(0xC3) + esc(0xA9);
    }

    void refusedValues()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, value);
        writeBytes(ini, file);
        QVERIFY(!writeProfileString(ini, u"a"_s, u"k"_s, value));
        // The first call would replace the line of k and this one would add a line. Both ways have
        // to refuse, as the unchanged file then proves.
        QVERIFY(!writeProfileString(ini, u"a"_s, u"new"_s, value));
        QCOMPARE(readBytes(ini), file);
    }

    // What the writer would refuse, asked before writing.
    void charactersNotKept_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("notKept");
        const QByteArray cp932 = "[a]\r\n"_ba;
        const QByteArray utf16 = utf16File(u"[a]\r\n"_s);
        QTest::newRow("CP932 keeps Japanese") << cp932 << u"表ｱ～\u3000"_s << QString();
        // The answer lists characters in the order they first occur, without repeats, and keeps 😀
        // whole although it is two code units.
        QTest::newRow("CP932: characters without a code, each once")
            << cp932 << u"é😀xé"_s << u"é😀"_s;
        QTest::newRow("CP932: a lone lead byte at the end")
            << cp932 << u"x"_s + esc(0x82) << esc(0x82);
        // A null array stands for no file at all; the test writes the file only when the array is
        // not null.
        QTest::newRow("a missing file is CP932") << QByteArray() << u"é"_s << u"é"_s;
        QTest::newRow("UTF-16LE keeps what CP932 cannot") << utf16 << u"é😀"_s << QString();
        QTest::newRow("UTF-16LE: an unpaired surrogate")
            << utf16 << u"x"_s + QChar(0xD83D) << QString(QChar(0xD83D));
        QTest::newRow("UTF-8 keeps what CP932 cannot")
            << "\xEF\xBB\xBF[a]\r\n"_ba << u"é😀"_s << QString();
        // Breaks are replaced by spaces on writing, so they are not reported, although they do not
        // read back as they were.
        QTest::newRow("line breaks are no obstacle") << cp932 << u"a\r\nb"_s << QString();
    }

    void charactersNotKept()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, value);
        QFETCH(QString, notKept);
        if (!file.isNull())
            writeBytes(ini, file);
        QCOMPARE(profileCharactersNotKept(ini, value), notKept);
        // Ties the two functions together: the write must succeed exactly when nothing was
        // reported. A change to what one of them accepts has to be made in the other as well.
        QCOMPARE(writeProfileString(ini, u"a"_s, u"k"_s, value), notKept.isEmpty());
    }

    // ---- writers taking turns -------------------------------------------------------

    // A lock that cannot be had in time, or not at all, holds up no write; and the lock
    // file is never followed out of the folder, nor made anywhere else.
    void writeGoesAheadWithoutTheLock_data()
    {
        // `kind` chooses what stands at the lock's path before the write. `lockAfter` is the kind
        // of entry expected there afterwards, or none.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("lockAfter"); // what stands at the lock's path after
        QTest::newRow("a hung holder") << u"held"_s << u"file"_s;
        QTest::newRow("no lock file can be made") << u"folder"_s << u"folder"_s;
        QTest::newRow("a lock file left by a killed writer") << u"left"_s << u"none"_s;
        QTest::newRow("a lock file that is a dangling link") << u"dangling"_s << u"link"_s;
        QTest::newRow("a lock file that is a link to a file") << u"link"_s << u"link"_s;
    }

    void writeGoesAheadWithoutTheLock()
    {
        QFETCH(QString, kind);
        QFETCH(QString, lockAfter);
        const QString lockPath = dir->filePath(u".Data.ini.lock"_s);
        // A separate folder for the link targets, so that a file created by following the link
        // shows up in its listing.
        const QString outside = dir->filePath(u"outside"_s);
        QVERIFY(QDir().mkdir(outside));
        const QString target = outside + u"/target"_s;
        writeBytes(ini, "[a]\r\nk=1\r\n"_ba);
        std::optional<LockHolder> holder;
        if (kind == u"held") {
            holder.emplace(lockPath);
            QVERIFY(holder->holding());
        } else if (kind == u"folder") {
            QVERIFY(QDir().mkdir(lockPath));
        } else if (kind == u"left") {
            // The file is there but nobody holds it, so the mere presence of a lock file must not
            // count as a lock. The writer takes it over and removes it when done, hence none
            // afterwards.
            writeBytes(lockPath, QByteArray());
        } else {
            if (kind == u"link")
                writeBytes(target, "another file"_ba);
            // The target is relative and is resolved from the folder of the link. For the dangling
            // kind nothing exists there, and a plain open with creation would make the file in the
            // other folder.
            QVERIFY(QFile::link(u"outside/target"_s, lockPath));
        }
        const QStringList outsideBefore = entriesOf(outside);
        const bool written = writeProfileString(ini, u"a"_s, u"k"_s, u"2"_s);
        // The lock is held during the whole write above and let go only now. The result is checked
        // afterwards, so a failed write does not return before this.
        holder.reset();
        QVERIFY(written);
        QCOMPARE(readBytes(ini), "[a]\r\nk=2\r\n"_ba);
        // The lock file goes with the writer that held it, and only with that one.
        const QFileInfo lock(lockPath);
        // The link test has to come first, because isDir() and exists() look at the target: a
        // dangling link would otherwise count as none, and a link to a file as a file.
        const QString found = lock.isSymLink() ? u"link"_s
                              : lock.isDir()   ? u"folder"_s
                              : lock.exists()  ? u"file"_s
                                               : u"none"_s;
        QCOMPARE(found, lockAfter);
        QCOMPARE(entriesOf(outside), outsideBefore);
        if (kind == u"link")
            QCOMPARE(readBytes(target), "another file"_ba);
    }

    // A holder that hung and then let go: this program's writes wait for the other
    // writers again, so that every value of both is kept.
    void writersTakeTurnsAgainOnceAHungHolderLetsGo()
    {
        {
            // Held until the end of the inner block. The write in between has to go ahead without
            // the lock.
            const LockHolder hung(dir->filePath(u".Data.ini.lock"_s));
            QVERIFY(hung.holding());
            QVERIFY(writeProfileString(ini, u"race"_s, u"hung"_s, u"1"_s));
        }
        constexpr int writes = 1000;
        QProcess other;
        other.start(QStringLiteral(PROFILEWRITER), {ini, u"b"_s, QString::number(writes)});
        QVERIFY(other.waitForStarted());
        QStringList lost;
        // These writes come from the same process that has just gone ahead without the lock. If it
        // went on doing so, its writes could overwrite those of the other process, and some values
        // would be missing below.
        for (int i = 1; i <= writes; ++i) {
            // A write that reports failure is noted as lost right away, next to the values that
            // the file turns out to lack at the end.
            if (!writeProfileString(ini, u"race"_s, u"a"_s + QString::number(i),
                                    QString::number(i)))
                lost << u"a"_s + QString::number(i);
        }
        QVERIFY(other.waitForFinished());
        QCOMPARE(other.exitCode(), 0);
        QCOMPARE(lost + lostRaceValues(ini, writes), QStringList());
    }

    // Two programs writing the same file at once: every write is kept, and the file is
    // whole CP932 with CR LF line ends whenever it is looked at.
    void twoWritersKeepEveryValue()
    {
        constexpr int writes = 1000;
        QProcess first;
        QProcess second;
        // Both processes write to the same section under different prefixes, so a writer that put
        // back an old copy of the file would wipe out the other's keys.
        first.start(QStringLiteral(PROFILEWRITER), {ini, u"a"_s, QString::number(writes)});
        second.start(QStringLiteral(PROFILEWRITER), {ini, u"b"_s, QString::number(writes)});
        QVERIFY(first.waitForStarted() && second.waitForStarted());
        int looks = 0;
        // Keeps the first bad state seen and lets the loop go on, since a check that failed inside
        // the loop would leave the test while both processes still run. The comparison below then
        // prints the bytes.
        QByteArray broken;
        while (first.state() != QProcess::NotRunning || second.state() != QProcess::NotRunning) {
            const QByteArray now = readBytes(ini);
            ++looks;
            if (broken.isEmpty() && !isCp932WithCrLf(now))
                broken = now;
            // No event loop runs here, so these calls are also what lets state() notice that a
            // process has ended. Each waits a millisecond at most, which keeps the looks at the
            // file frequent.
            first.waitForFinished(1);
            second.waitForFinished(1);
        }
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(broken, QByteArray());
        // With a single look or none, the check for broken states would have proved next to
        // nothing.
        QVERIFY(looks > 1);
        QCOMPARE(lostRaceValues(ini, writes), QStringList());
        // After 2000 writes by two processes no lock file or temporary copy may remain.
        QCOMPARE(entriesOf(dir->path()), QStringList{u"Data.ini"_s});
    }

    // ---- where the file cannot be written -----------------------------------------

    void writeFails_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing folder") << u"missing folder"_s;
        QTest::newRow("folder path under a regular file") << u"under a file"_s;
        QTest::newRow("Data.ini is a folder") << u"folder"_s;
        QTest::newRow("read-only Data.ini") << u"read-only"_s;
        QTest::newRow("Data.ini that cannot be read") << u"unreadable"_s;
    }

    void writeFails()
    {
        QFETCH(QString, kind);
        QString path = ini;
        const QByteArray before = "[a]\r\nk=1\r\n"_ba;
        if (kind == u"missing folder") {
            path = dir->filePath(u"missing/Data.ini"_s);
        } else if (kind == u"under a file") {
            // A regular file takes the place of the folder, so the path cannot be opened, and no
            // missing folder could be created for it either.
            writeBytes(dir->filePath(u"file"_s), "x"_ba);
            path = dir->filePath(u"file/Data.ini"_s);
        } else if (kind == u"folder") {
            QVERIFY(QDir().mkdir(ini));
        } else if (kind == u"read-only") {
            writeBytes(ini, before);
            QVERIFY(QFile::setPermissions(ini, QFile::ReadOwner | QFile::ReadGroup));
        }
        std::optional<AsOtherUser> user;
        if (kind == u"unreadable") {
            // Writing must not take a file it cannot read for a missing one.
            writeBytes(ini, before);
            QVERIFY(QFile::setPermissions(ini, QFile::WriteOwner));
            giveToOtherUser(ini);
            openToOthers(dir->path());
        }
        // Listed after the setup and while the test still runs as its own user, so a difference
        // later can come only from the write.
        const QStringList entries = entriesOf(QFileInfo(path).absolutePath());
        if (kind == u"unreadable")
            user.emplace(); // for whom the permissions count
        const bool written = writeProfileString(path, u"a"_s, u"k"_s, u"2"_s);
        // The result is kept in a variable until the user and the permissions are back. A failing
        // check returns at once, and the checks below have to read the folder and the file as the
        // test's own user.
        user.reset();
        QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Left out when Data.ini is a folder: these permissions have no execute bit, without which
        // a folder cannot be entered.
        if (QFileInfo(ini).isFile())
            QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(!written);
        // A failed write must clean up after itself, lock file and temporary copy included.
        QCOMPARE(entriesOf(QFileInfo(path).absolutePath()), entries);
        if (QFileInfo(ini).isFile())
            QCOMPARE(readBytes(ini), before);
        // The writer may report a missing folder but must not create it.
        QVERIFY(!QFileInfo::exists(dir->filePath(u"missing"_s)));
    }

    // A folder that takes no new file (nor a lock file) still lets its writable Data.ini
    // be written, in place.
    void writesInPlaceInAFolderThatTakesNoFile()
    {
        writeBytes(ini, "[a]\r\nk=1\r\n[b]\r\nj=1\r\n"_ba);
        giveToOtherUser(ini);
        giveToOtherUser(dir->path());
        // Reading and entering stay allowed and writing does not, so no entry can be added to the
        // folder, while the file itself, owned by the same user, can still be opened for writing.
        QVERIFY(QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::ExeOwner |
                                                       QFile::ReadOther | QFile::ExeOther));
        const QStringList entries = entriesOf(dir->path());
        std::optional<AsOtherUser> user;
        user.emplace(); // for whom the folder's permissions count
        const bool written = writeProfileString(ini, u"a"_s, u"k"_s, u"2"_s);
        user.reset();
        // Gives the folder its write permission back, which removing the entries in cleanup()
        // depends on.
        QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(written);
        // Writing in place goes over the old bytes, so the section behind the changed line is
        // compared as well.
        QCOMPARE(readBytes(ini), "[a]\r\nk=2\r\n[b]\r\nj=1\r\n"_ba);
        QCOMPARE(entriesOf(dir->path()), entries);
    }

    void symlinkedFile()
    {
        const QString target = dir->filePath(u"real.ini"_s);
        writeBytes(target, "[a]\r\nk=1\r\n"_ba);
        QVERIFY(QFile::link(u"real.ini"_s, ini));
        QCOMPARE(readProfileString(ini, u"a"_s, u"k"_s, fallback, iniBuffer), u"1"_s);
        QVERIFY(writeProfileString(ini, u"a"_s, u"k"_s, u"2"_s));
        // Renaming a new file over the path would turn the link into a regular file and leave
        // real.ini with its old value. The write has to go to the target.
        QVERIFY(QFileInfo(ini).isSymLink());
        QCOMPARE(readBytes(target), "[a]\r\nk=2\r\n"_ba);
    }

    // ---- files of any bytes --------------------------------------------------------

    void oddFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("random bytes") << randomBytes(1 << 16);
        QTest::newRow("only NULs") << QByteArray(4096, '\0');
        // No line end and no ] in the whole file: the added header must still start on a line of
        // its own, with the old bytes in front unchanged.
        QTest::newRow("one line of a megabyte") << repeated('[', 1 << 20);
        QTest::newRow("a megabyte of line ends") << repeated('\n', 1 << 20);
        // The odd count leaves one lead byte over after 2048 pairs. It stands right before the
        // added text and must not take a byte of it as its second.
        QTest::newRow("lead bytes only") << repeated('\x81', 4097);
    }

    // Reading gives the default; writing adds the section and keeps every byte before it.
    void oddFiles()
    {
        QFETCH(QByteArray, file);
        writeBytes(ini, file);
        QCOMPARE(readProfileString(ini, u"tessera"_s, u"k"_s, fallback, iniBuffer), fallback);
        QVERIFY(writeProfileString(ini, u"tessera"_s, u"k"_s, u"v"_s));
        const QByteArray after = readBytes(ini);
        // Checks the two ends and leaves open what lies between them, since a line end is needed
        // there when the file has none.
        QVERIFY(after.startsWith(file));
        QVERIFY(after.endsWith("[tessera]\r\nk=v\r\n"));
        QCOMPARE(readProfileString(ini, u"tessera"_s, u"k"_s, fallback, iniBuffer), u"v"_s);
    }

private:
    static QByteArray randomBytes(int size)
    {
        // A fixed seed gives the same bytes in each run, so a failure can be repeated.
        QRandomGenerator random(7);
        QByteArray bytes(size, Qt::Uninitialized);
        for (char &b : bytes)
            b = char(random.bounded(256));
        bytes.back() = 'x'; // no final Ctrl+Z, so that the old bytes stay in front
        return bytes;
    }
};

static RegisterTest<ProfileTest> registerProfileTest;

#include "tst_profile.moc"
