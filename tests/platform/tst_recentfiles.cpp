/*
 * Checks parsing, updating and saving of the recent list by building whole XBEL documents as bytes
 * and comparing them exactly. The fixtures and the helpers below assemble both the input and the
 * expected output, so a change in whitespace or attribute order in the writer fails here. Parsing
 * and updating are tested in memory with a fixed time; the last test writes a real list in a
 * temporary folder and has a Python script read it back.
 */
#include "tests/support/testregistry.h"

#include "platform/files/recentfiles.h"
#include "tests/support/testfiles.h"

#include <QProcess>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The two constants are one instant and must change together. The text has six fraction digits
// while QDateTime holds milliseconds, so 456 ms is written as .456000.
const QDateTime now = QDateTime(QDate(2027, 1, 3), QTime(10, 20, 30, 456), Qt::UTC);
const QString nowText = u"2027-01-03T10:20:30.456000Z"_s;

// Two entries as GLib writes them for other programs: one of an image viewer with a name
// that is not UTF-8 and a title beyond the BMP, one of a browser; and an older form of
// time.
const QByteArray viewerEntry =
    "  <bookmark href=\"file:///home/u/%93%FA%96%7B.png\" added=\"2026-12-01T08:00:00.123456Z\" "
    "modified=\"2026-12-01T08:00:00.123456Z\" visited=\"2026-12-01T08:00:00.123456Z\">\n"
    "    <title>写真 😀 &amp; 絵</title>\n"
    "    <info>\n"
    "      <metadata owner=\"http://freedesktop.org\">\n"
    "        <mime:mime-type type=\"image/png\"/>\n"
    "        <bookmark:applications>\n"
    "          <bookmark:application name=\"Image Viewer\" exec=\"&apos;eog %u&apos;\" "
    "modified=\"2026-12-01T08:00:00.123456Z\" count=\"2\"/>\n"
    "        </bookmark:applications>\n"
    "      </metadata>\n"
    "    </info>\n"
    "  </bookmark>\n"_ba;
// Its times are plain seconds since the epoch (1767225600 is 2026-01-01T00:00:00Z), and its href
// is not a local file, so parsing has to leave it out while updating has to keep it.
const QByteArray browserEntry =
    "  <bookmark href=\"https://example.org/page\" added=\"1767225600\" modified=\"1767225600\" "
    "visited=\"1767225600\">\n"
    "    <info>\n"
    "      <metadata owner=\"http://freedesktop.org\">\n"
    "        <mime:mime-type type=\"text/html\"/>\n"
    "        <bookmark:applications>\n"
    "          <bookmark:application name=\"Browser\" exec=\"browser %u\" "
    "modified=\"1767225600\" count=\"1\"/>\n"
    "        </bookmark:applications>\n"
    "      </metadata>\n"
    "    </info>\n"
    "  </bookmark>\n"_ba;
// Also the expected start of a list made from nothing, so line breaks and indentation count.
const QByteArray header =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xbel version=\"1.0\"\n"
    "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
    "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
    ">\n"_ba;

QByteArray list(const QByteArray &entries)
{
    return header + entries + "</xbel>\n";
}

// An entry of tessera's for `href`, used `count` times, last at `time`.
QByteArray ourEntry(const QByteArray &href, const QByteArray &time, int count)
{
    // One time fills all four places: added, modified and visited of the bookmark, and modified of
    // the application. A case where they differ has to patch the result, as withAdded does.
    return "  <bookmark href=\"" + href + "\" added=\"" + time + "\" modified=\"" + time +
           "\" visited=\"" + time +
           "\">\n"
           "    <info>\n"
           "      <metadata owner=\"http://freedesktop.org\">\n"
           "        <mime:mime-type type=\"text/plain\"/>\n"
           "        <bookmark:applications>\n"
           "          <bookmark:application name=\"tessera\" exec=\"tessera %u\" modified=\"" +
           time + "\" count=\"" + QByteArray::number(count) +
           "\"/>\n"
           "        </bookmark:applications>\n"
           "      </metadata>\n"
           "    </info>\n"
           "  </bookmark>\n";
}

// `entry`, noted now, with the time it was first added.
QByteArray withAdded(QByteArray entry, const QByteArray &added)
{
    // Matching on the attribute name leaves the other three times alone. The entry must have been
    // built with nowStamp(), otherwise nothing matches and it comes back unchanged.
    return entry.replace("added=\"" + nowText.toLatin1(), "added=\"" + added);
}

QByteArray nowStamp()
{
    return nowText.toLatin1();
}

// Finds a Python with PyGObject and GTK 3 to read a list as GTK programs do, or says why
// there is none.
const char readBack[] = R"(
import sys
try:
    import gi
    gi.require_version('Gtk', '3.0')
    from gi.repository import Gtk
except (ImportError, ValueError) as e:
    print('PyGObject with GTK 3 is missing (python3-gi, gir1.2-gtk-3.0):', e)
    sys.exit(77)
# GTK's RecentManager reads the list with GLib's own GBookmarkFile parser.
items = Gtk.RecentManager(filename=sys.argv[1]).get_items()
for item in sorted(items, key=lambda i: i.get_uri()):
    info = item.get_application_info('tessera') if item.has_application('tessera') else None
    print(item.get_uri(), item.get_mime_type(), info[0] if info else '-', info[1] if info else 0)
)";

} // namespace

// The freedesktop recently-used list, read and written as GLib does, other programs'
// entries kept byte for byte.
class RecentFilesTest : public QObject
{
    Q_OBJECT
private slots:
    // Five entries give three files: the https one is dropped, and a.txt, listed twice, appears
    // once with its later time. The input is not in time order, so the sorting is tested too.
    void readsTheLocalFilesNewestFirst()
    {
        const QByteArray text =
            list(viewerEntry + browserEntry +
                 ourEntry("file:///home/u/a.txt", "2026-12-24T00:00:00.000000Z", 1) +
                 ourEntry("file:///home/u/old.txt", "1700000000", 3) +
                 ourEntry("file:///home/u/a.txt", "2026-01-01T00:00:00.000000Z", 1));
        const QList<RecentFile> files = parseRecentFiles(text);
        QByteArrayList paths;
        for (const RecentFile &file : files)
            paths << file.path.native();
        // Compared as bytes because %93%FA%96%7B decodes to a name that is not UTF-8 and would not
        // survive a trip through QString.
        QCOMPARE(paths, (QByteArrayList{"/home/u/a.txt", "/home/u/\x93\xfa\x96\x7b.png",
                                        "/home/u/old.txt"}));
        QCOMPARE(files.first().used, QDateTime(QDate(2026, 12, 24), QTime(0, 0), Qt::UTC));
        // The entry says .123456; the microseconds beyond 123 ms are cut off.
        QCOMPARE(files.at(1).used, QDateTime(QDate(2026, 12, 1), QTime(8, 0, 0, 123), Qt::UTC));
        QCOMPARE(files.last().used, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        // A list that breaks off gives no files at all, not even the bookmark already begun.
        QVERIFY(parseRecentFiles("<xbel><bookmark href=\"file:///a\">"_ba).isEmpty());
    }

    void notingKeepsEveryOtherEntry_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after"); // empty: the list is not to be written

        const QByteArray path = "file:///home/u/%93%FA%96%7B.txt";
        const QByteArray stamp = nowStamp();
        // Empty input counts as a list yet to be made, unlike the malformed inputs further down,
        // which are refused.
        QTest::newRow("a new list") << QByteArray() << list(ourEntry(path, stamp, 1));
        QTest::newRow("another program's list")
            << list(viewerEntry + browserEntry)
            << list(viewerEntry + browserEntry + ourEntry(path, stamp, 1));
        // The entry stays in its place between the others and keeps its added time; its count goes
        // from 4 to 5 and the remaining times become now.
        QTest::newRow("the file noted again")
            << list(viewerEntry + ourEntry(path, "2026-01-01T00:00:00.000000Z", 4) + browserEntry)
            << list(viewerEntry +
                    withAdded(ourEntry(path, stamp, 5), "2026-01-01T00:00:00.000000Z") +
                    browserEntry);

        // Another program's entry for the very file: its part stays, ours joins it.
        const QByteArray theirs =
            "  <bookmark href=\"" + path +
            "\" added=\"2026-01-01T00:00:00Z\" modified=\"2026-01-01T00:00:00Z\">\n"
            "    <info>\n"
            "      <metadata owner=\"http://freedesktop.org\">\n"
            "        <mime:mime-type type=\"text/x-other\"/>\n"
            "        <bookmark:applications>\n"
            "          <bookmark:application name=\"gedit\" exec=\"gedit %u\" "
            "modified=\"2026-01-01T00:00:00Z\" count=\"7\"/>\n"
            "        </bookmark:applications>\n"
            "      </metadata>\n"
            "    </info>\n"
            "  </bookmark>\n";
        // Only an application line is added to a foreign entry, with a count starting at 1. The
        // text/x-other type stays, although the file is noted as text/plain.
        const QByteArray ours = "          <bookmark:application name=\"tessera\" "
                                "exec=\"tessera %u\" modified=\"" +
                                stamp + "\" count=\"1\"/>\n";
        // The closing > in the pattern confines the first replacement to the bookmark tag, since
        // the application's modified is followed by count. The bookmark had no visited time and
        // gains one.
        QTest::newRow("another program's entry for the file")
            << list(theirs)
            << list(QByteArray(theirs)
                        .replace("modified=\"2026-01-01T00:00:00Z\">",
                                 "modified=\"" + stamp + "\" visited=\"" + stamp + "\">")
                        .replace("count=\"7\"/>\n", "count=\"7\"/>\n" + ours));
        // The self-closing element has to be opened up to hold the info block. Its added time
        // keeps its form without a fraction.
        QTest::newRow("an entry with nothing inside")
            << list("  <bookmark href=\"" + path + "\" added=\"2026-01-01T00:00:00Z\"/>\n")
            << list(withAdded(ourEntry(path, stamp, 1), "2026-01-01T00:00:00Z"));
        // From here on the input cannot be taken over faithfully, so no new list is returned and
        // the user's existing one is not overwritten.
        QTest::newRow("not XML") << "<xbel><bookmark"_ba << QByteArray();
        QTest::newRow("another root") << "<?xml version=\"1.0\"?><html></html>"_ba << QByteArray();
        QTest::newRow("bytes that are not UTF-8")
            << list(viewerEntry).replace("写真", "\x8e\xca\x90\x5e") << QByteArray();
    }
    void notingKeepsEveryOtherEntry()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        // The path goes in as raw bytes and must be percent-encoded just as in the rows' href, or
        // the existing entry would not be found and a second one would be appended.
        const std::optional<QByteArray> noted = notedRecentFile(
            before, FilePath("/home/u/\x93\xfa\x96\x7b.txt"_ba), u"text/plain"_s, now);
        // Comes before the contents are compared, so a refusal where a list was expected fails
        // here instead of passing unnoticed.
        QCOMPARE(noted.has_value(), !after.isEmpty());
        if (noted)
            QCOMPARE(*noted, after);
    }

    // A full list lets its least recently used entries go, and only them.
    void keepsTheListWithinItsLimit()
    {
        // With a limit of 3, adding /c to three entries makes four, so /b from 2025 goes. It
        // stands before /a in the list, and the survivors keep their order, which shows that the
        // time decides and not the position.
        const QByteArray older = ourEntry("file:///a", "2026-01-01T00:00:00.000000Z", 1);
        const QByteArray oldest = ourEntry("file:///b", "2025-01-01T00:00:00.000000Z", 1);
        const QByteArray before = list(viewerEntry + oldest + older);
        const std::optional<QByteArray> noted =
            notedRecentFile(before, FilePath("/c"_ba), u"text/plain"_s, now, 3);
        QVERIFY(noted);
        QCOMPARE(*noted, list(viewerEntry + older + ourEntry("file:///c", nowStamp(), 1)));
        // Noting a file already listed adds no entry, so a full list loses nothing.
        const std::optional<QByteArray> again =
            notedRecentFile(*noted, FilePath("/a"_ba), u"text/plain"_s, now, 3);
        QVERIFY(again);
        QCOMPARE(parseRecentFiles(*again).size(), 3);
    }

    // What tessera writes reads back in GTK, through GLib's own parser; the list is the
    // user's alone, as GTK keeps it.
    void gtkReadsWhatIsWritten()
    {
        TemporaryFolder top;
        const QByteArray root = QFile::encodeName(top.path());
        // The list is expected under the third folder, share, which the test does not create
        // itself.
        const UserFolders folders{FilePath(root), {}, FilePath(root + "/share"), {}};
        for (const QByteArray name : {"/\x93\xfa\x96\x7b.txt"_ba, "/b.txt"_ba})
            writeFile(QFile::decodeName(root + name), "text\n");
        QVERIFY(noteRecentFileIn(folders, FilePath(root + "/\x93\xfa\x96\x7b.txt"), now));
        QVERIFY(noteRecentFileIn(folders, FilePath(root + "/b.txt"), now));
        // The /./ names the first file again, so this must raise that entry's count to 2 rather
        // than add a third entry.
        QVERIFY(noteRecentFileIn(folders, FilePath(root + "/./\x93\xfa\x96\x7b.txt"), now));
        const QByteArray file = root + "/share/recently-used.xbel";
        struct stat st;
        QVERIFY(stat(file.constData(), &st) == 0);
        // The mask drops the file type bits, leaving the permissions: read and write for the
        // owner, nothing for others.
        QCOMPARE(st.st_mode & 0777, 0600u);

        QProcess python;
        // The system's Python is tried first, as one found through PATH may be a separate
        // installation without the gi module.
        for (const QString program : {u"/usr/bin/python3"_s, u"python3"_s}) {
            python.start(program,
                         {u"-c"_s, QString::fromLatin1(readBack), QFile::decodeName(file)});
            if (python.waitForStarted())
                break;
        }
        // Also false when neither program could be started.
        QVERIFY2(python.waitForFinished(60000), "python3 did not finish");
        const QByteArray out = python.readAllStandardOutput();
        // 77 is the script's own exit code for missing modules, and its output then holds the
        // reason. This has to be checked before the comparison with 0, which would turn the skip
        // into a failure.
        if (python.exitCode() == 77)
            QSKIP(out.trimmed().constData());
        QCOMPARE(python.exitCode(), 0);
        // The script sorts by URI, and % comes before b, so the first file leads. GTK puts the URI
        // in place of %u in the command, which is why each line holds it twice, followed by the
        // count.
        const QByteArray uri = FilePath(root).fileUri();
        QCOMPARE(out, uri + "/%93%FA%96%7B.txt text/plain tessera " + uri +
                          "/%93%FA%96%7B.txt 2\n" + uri + "/b.txt text/plain tessera " + uri +
                          "/b.txt 1\n");
    }
};

// Constructed during static initialization, before main runs. The moc file is included after the
// class because Q_OBJECT is used in a source file and the generated code needs the full
// definition.
static RegisterTest<RecentFilesTest> registerRecentFilesTest;

#include "tst_recentfiles.moc"
