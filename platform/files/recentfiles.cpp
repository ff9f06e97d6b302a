/*
 * Reads the desktop's shared recently-used list and notes a file in it by editing the text, not by
 * rebuilding the XML. A stream reader walks the list once and records where each entry and its
 * inner parts lie; the writing side turns those offsets into a set of edits, applies them from the
 * back to the front and parses the result again before handing it out. Text that no edit touches
 * stays as other programs wrote it. Reading and writing share that parser, so a list it refuses
 * yields no files and is not written to. Around this sits the file work: absolute path, existing
 * list, read, edit, atomic write.
 */
#include "recentfiles.h"

#include "platform/files/atomicfile.h"

#include <QMimeDatabase>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Elements are matched by these URIs and not by their prefixes, since a program may bind any
// prefix to a namespace.
const QString bookmarkNamespace = u"http://www.freedesktop.org/standards/desktop-bookmarks"_s;
const QString mimeNamespace = u"http://www.freedesktop.org/standards/shared-mime-info"_s;
const QString sharedOwner = u"http://freedesktop.org"_s;
const QString applicationName = u"tessera"_s;
const QString applicationExec = u"tessera %u"_s;
// A list larger than this is not ours to rewrite: it is read and left as it is.
constexpr qint64 fileLimit = 8 << 20;

// Declares both namespaces on the root, so that parse finds the prefixes "bookmark" and "mime"
// there and a first entry needs no declarations of its own.
const QString emptyList =
    u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xbel version=\"1.0\"\n"
    "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
    "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
    ">\n"
    "</xbel>\n"_s;

// Where each part of one <bookmark> element is in the text, as offsets of QChars.
struct Entry
{
    qsizetype start = 0;  // its '<'
    qsizetype tagEnd = 0; // after its start tag
    qsizetype end = 0;    // after the whole element
    // For <bookmark ...></bookmark> this equals tagEnd, so -1 is what tells the self-closing form
    // apart.
    qsizetype close = -1; // its end tag; -1 when the element closes itself
    FilePath path;
    // Invalid when none of the entry's three times can be read; such an entry is the first to go
    // when the list is too long.
    QDateTime used;
    // Inside its <info>: ours, where each of the parts that hold our application ends.
    qsizetype applicationStart = -1;
    qsizetype applicationEnd = -1;
    int count = 0;
    qsizetype applicationsClose = -1;
    // The prefix its <applications> is written with, which may differ from the root's. Empty when
    // that element uses a default namespace; an <application> put there then declares a prefix
    // itself.
    QString applicationsPrefix;
    qsizetype metadataClose = -1;
    qsizetype infoClose = -1;
};

// What parse learned from one text. The offsets hold for exactly that text and mean nothing once
// it has been changed.
struct Document
{
    QList<Entry> entries;
    // Where a new entry is inserted; still -1 after reading means the root was never closed, and
    // parse then gives nothing.
    qsizetype rootClose = -1;
    QString bookmarkPrefix; // as the root declares it; empty when it does not
    QString mimePrefix;
};

// Takes a time either as whole seconds since 1970 or in ISO form. A missing attribute is neither,
// and comes out as an invalid time that callers must test for.
QDateTime timeOf(QStringView value)
{
    bool number = false;
    const qint64 seconds = value.toLongLong(&number);
    if (number)
        return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

// The clock gives milliseconds, so three zeros fill up the microseconds: 10:00:00.123 is written
// as 10:00:00.123000Z.
QString timeText(const QDateTime &time)
{
    // GLib's form: microseconds, in UTC.
    return time.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u"000Z"_s;
}

// Finds the offsets of every top-level bookmark, or gives nothing when the text is not well-formed
// XML with an <xbel> root. The reader is fed the QString itself, so its character offsets index
// that string directly. Depth decides what an element is: the root is 1, <bookmark> 2, <info> 3,
// <metadata> 4, <applications> 5 and <application> 6. Bookmarks nested deeper, as in a <folder>,
// are not recorded and so never edited.
std::optional<Document> parse(const QString &text)
{
    QXmlStreamReader xml(text);
    Document document;
    std::optional<Entry> entry;
    int depth = 0;
    int metadataDepth = 0; // of the shared <metadata> in the entry, 0 outside it
    int applicationDepth = 0;
    // The '<' that began the tag just read.
    const auto tagStart = [&] { return text.lastIndexOf(u'<', xml.characterOffset() - 1); };
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            // True for an element in no namespace, as XBEL's own elements are here. A root that
            // puts them in a default namespace is refused below.
            const bool shared = xml.namespaceUri().isEmpty();
            if (depth == 1) {
                if (xml.name() != u"xbel"_s || !shared)
                    return std::nullopt;
                for (const QXmlStreamNamespaceDeclaration &declared : xml.namespaceDeclarations()) {
                    if (declared.namespaceUri() == bookmarkNamespace)
                        document.bookmarkPrefix = declared.prefix().toString();
                    else if (declared.namespaceUri() == mimeNamespace)
                        document.mimePrefix = declared.prefix().toString();
                }
            } else if (depth == 2 && shared && xml.name() == u"bookmark"_s) {
                // Starts afresh, so that no offset of the bookmark before is carried over into
                // this one.
                entry = Entry{};
                entry->start = tagStart();
                entry->tagEnd = xml.characterOffset();
                const QXmlStreamAttributes attributes = xml.attributes();
                entry->path = FilePath::fromFileUri(attributes.value(u"href"_s).toUtf8());
                for (const QString &name : {u"added"_s, u"modified"_s, u"visited"_s}) {
                    const QDateTime time = timeOf(attributes.value(name));
                    // Keeps the latest of the three times. The first valid one is taken as it is,
                    // since there is nothing yet to compare it with.
                    if (time.isValid() && (!entry->used.isValid() || time > entry->used))
                        entry->used = time;
                }
            } else if (entry && depth == 4 && shared && xml.name() == u"metadata"_s &&
                       xml.attributes().value(u"owner"_s) == sharedOwner) {
                // Metadata of another owner leaves this at 0, and whatever it holds is then passed
                // over by the branches below.
                metadataDepth = depth;
            } else if (entry && metadataDepth && depth == metadataDepth + 2 &&
                       xml.namespaceUri() == bookmarkNamespace && xml.name() == u"application"_s &&
                       xml.attributes().value(u"name"_s) == applicationName &&
                       entry->applicationStart < 0) {
                // Only the first application element of ours is recorded; a second one in the same
                // entry stays as it is.
                entry->applicationStart = tagStart();
                // A count that is missing or not a number reads as 0, so the next use is written
                // as 1.
                entry->count = xml.attributes().value(u"count"_s).toInt();
                applicationDepth = depth;
            } else if (entry && metadataDepth && depth == metadataDepth + 1 &&
                       xml.namespaceUri() == bookmarkNamespace && xml.name() == u"applications"_s) {
                entry->applicationsPrefix = xml.prefix().toString();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // An element that closes itself is reported as a start and an end at the same offset,
            // so for its end this finds the '<' of that one tag again.
            const qsizetype closeStart = tagStart();
            if (depth == 1) {
                document.rootClose = closeStart;
            } else if (entry && depth == 2) {
                entry->end = xml.characterOffset();
                // The end lies beyond the start tag only when there is a separate end tag;
                // otherwise close keeps its -1.
                if (entry->end != entry->tagEnd)
                    entry->close = closeStart;
                document.entries << *entry;
                entry.reset();
            } else if (entry && depth == 3 && xml.name() == u"info"_s) {
                entry->infoClose = closeStart;
            } else if (entry && depth == metadataDepth) {
                entry->metadataClose = closeStart;
                metadataDepth = 0;
            } else if (entry && depth == applicationDepth) {
                entry->applicationEnd = xml.characterOffset();
                applicationDepth = 0;
            } else if (entry && metadataDepth && depth == metadataDepth + 1 &&
                       xml.namespaceUri() == bookmarkNamespace && xml.name() == u"applications"_s) {
                entry->applicationsClose = closeStart;
            }
            // Lowered only after the branches above, so that an end tag is seen at the same depth
            // as its start tag.
            --depth;
        }
    }
    if (xml.hasError() || document.rootClose < 0)
        return std::nullopt;
    // The offsets must point where they say, or no edit of the text is safe.
    for (const Entry &e : std::as_const(document.entries)) {
        if (text.at(e.start) != u'<' || text.at(e.tagEnd - 1) != u'>' || text.at(e.end - 1) != u'>')
            return std::nullopt;
    }
    return document;
}

// The text as UTF-8 XML, or nothing when it is not: another encoding would not survive
// being read and written back.
std::optional<QString> textOf(QByteArrayView xbel)
{
    if (!QUtf8StringView(xbel).isValidUtf8())
        return std::nullopt;
    return QString::fromUtf8(xbel);
}

// `name`, qualified with the prefix given, or with a prefix of its own declared beside it.
QString qualified(const QString &prefix, const QString &name, const QString &space,
                  const QString &fallback, QString *declaration)
{
    // An empty prefix means the namespace is not bound where the element will stand. The fallback
    // is then used, and *declaration receives the xmlns attribute that the caller must put into
    // the same tag, since without it the name would be unbound and the result would not parse.
    if (!prefix.isEmpty())
        return prefix + u':' + name;
    if (declaration)
        *declaration = u" xmlns:%1=\"%2\""_s.arg(fallback, space);
    return fallback + u':' + name;
}

// One replacement: `removed` QChars at `at` give way to `inserted`, and 0 removed makes it a plain
// insertion. Offsets refer to the text before any edit, so edits must not overlap.
struct Edit
{
    qsizetype at;
    qsizetype removed;
    QString inserted;
};

// The start tag `tag` with the attribute `name` set to `value`.
QString withAttribute(QString tag, const QString &name, const QString &value)
{
    // The white space demanded before the name keeps "modified" from matching the tail of a longer
    // name such as "x:modified". Either kind of quote is accepted.
    const QRegularExpression existing(u"(\\s)"_s + name + u"\\s*=\\s*(\"[^\"]*\"|'[^']*')"_s);
    const QString attribute = name + u"=\""_s + value + u'"';
    const QRegularExpressionMatch match = existing.match(tag);
    // The match begins with that white space, which stays: hence one character later and one
    // fewer. `value` goes in unescaped, so it must hold no quotes or markup; the callers pass time
    // stamps.
    if (match.hasMatch())
        return tag.replace(match.capturedStart(0) + 1, match.capturedLength(0) - 1, attribute);
    // A new attribute goes before the "/>" or the ">", whichever ends the tag.
    const qsizetype end = tag.endsWith(u"/>"_s) ? tag.size() - 2 : tag.size() - 1;
    return tag.insert(end, u' ' + attribute);
}

// Where an entry starts counting the white space before it, so that removing it leaves
// no empty line.
qsizetype withSpaceBefore(const QString &text, qsizetype start)
{
    qsizetype at = start;
    while (at > 0 && (text.at(at - 1) == u' ' || text.at(at - 1) == u'\t'))
        --at;
    if (at > 0 && text.at(at - 1) == u'\n')
        --at;
    // For "\n  <bookmark" this is the offset of the line break, three characters before the '<'.
    // It stops there, so it never reaches into the entry before.
    return at;
}

// Goes by the name and the first 512 bytes. O_NONBLOCK keeps the open from waiting for a writer
// when the path is a named pipe.
QString mimeTypeOf(const FilePath &path)
{
    static const QMimeDatabase types;
    QByteArray head(512, '\0');
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    ssize_t got = -1;
    if (fd >= 0) {
        got = ::read(fd, head.data(), head.size());
        ::close(fd);
    }
    // A failed open or read leaves -1, which becomes an empty head, so that only the name is left
    // to go by.
    head.truncate(std::max<ssize_t>(got, 0));
    return types.mimeTypeForFileNameAndData(QString::fromUtf8(path.fileName()), head).name();
}

// `path` as an absolute path with its "." parts and doubled slashes gone.
FilePath absolute(const FilePath &path)
{
    // In the folder /home/u, "./a//b" becomes "/home/u/a/b". Parts that are ".." stay, since
    // dropping them together with the part before would lead elsewhere when that part is a
    // symbolic link. Empty when the working folder cannot be found.
    QByteArray native = path.native();
    if (!native.startsWith('/')) {
        char *here = getcwd(nullptr, 0);
        if (!here)
            return {};
        native = QByteArray(here) + '/' + native;
        free(here);
    }
    QByteArrayList parts;
    for (const QByteArray &part : native.split('/')) {
        if (!part.isEmpty() && part != ".")
            parts << part;
    }
    return FilePath('/' + parts.join('/'));
}

} // namespace

QList<RecentFile> parseRecentFiles(QByteArrayView xbel)
{
    QList<RecentFile> files;
    const std::optional<QString> text = textOf(xbel);
    const std::optional<Document> document = text ? parse(*text) : std::nullopt;
    if (!document)
        return files;
    for (const Entry &entry : document->entries) {
        const QByteArray &native = entry.path.native();
        // Such an entry names no local file: a path here has to start at the root, and no system
        // path can hold a NUL byte.
        if (!native.startsWith('/') || native.contains('\0'))
            continue;
        files << RecentFile{entry.path, entry.used};
    }
    std::stable_sort(files.begin(), files.end(),
                     [](const RecentFile &a, const RecentFile &b) { return a.used > b.used; });
    // The list is sorted by now, so the first entry met for a path is its most recent one and
    // later ones are dropped.
    QList<RecentFile> once;
    for (const RecentFile &file : std::as_const(files)) {
        if (std::none_of(once.cbegin(), once.cend(),
                         [&](const RecentFile &f) { return f.path == file.path; }))
            once << file;
    }
    return once;
}

QList<RecentFile> recentFiles(const UserFolders &folders)
{
    // A list that cannot be read counts as empty bytes; these do not parse, so the caller gets no
    // files and not an error.
    return parseRecentFiles(readSmallFile(folders.dataHome.child("recently-used.xbel"), fileLimit)
                                .value_or(QByteArray()));
}

std::optional<QByteArray> notedRecentFile(QByteArrayView xbel, const FilePath &path,
                                          const QString &mimeType, const QDateTime &now, int limit)
{
    // White space alone counts as empty too, so a list file that was only just created gets the
    // skeleton of a new list.
    std::optional<QString> text = xbel.trimmed().isEmpty() ? emptyList : textOf(xbel);
    const std::optional<Document> document = text ? parse(*text) : std::nullopt;
    if (!document)
        return std::nullopt;
    const QString stamp = timeText(now);
    QList<Edit> edits;

    const auto applicationElement = [&](int count, const QString &prefix) {
        QString declared;
        const QString name =
            qualified(prefix, u"application"_s, bookmarkNamespace, u"bookmark"_s, &declared);
        // One arg call fills in every place at once, so that a '%' within an inserted value is not
        // taken for another place marker.
        return u"<%1%2 name=\"%3\" exec=\"%4\" modified=\"%5\" count=\"%6\"/>"_s.arg(
            name, declared, applicationName, applicationExec, stamp, QString::number(count));
    };
    const auto applicationsElement = [&](const QString &indent) {
        QString declared;
        const QString name = qualified(document->bookmarkPrefix, u"applications"_s,
                                       bookmarkNamespace, u"bookmark"_s, &declared);
        // When <applications> had to declare "bookmark" itself, the <application> inside it uses
        // that prefix and does not declare it a second time.
        const QString prefix = declared.isEmpty() ? document->bookmarkPrefix : u"bookmark"_s;
        return u"<%1%2>\n%3  %4\n%3</%1>"_s.arg(name, declared, indent,
                                                applicationElement(1, prefix));
    };
    // `indent` is the white space of the line that <metadata> starts on. With 6 spaces,
    // <applications> lands at 8 and <application> at 10.
    const auto metadataElement = [&](const QString &indent) {
        QString declared;
        const QString type =
            qualified(document->mimePrefix, u"mime-type"_s, mimeNamespace, u"mime"_s, &declared);
        return u"<metadata owner=\"%1\">\n%2  <%3%4 type=\"%5\"/>\n%2  %6\n%2</metadata>"_s.arg(
            sharedOwner, indent, type, declared, mimeType.toHtmlEscaped(),
            applicationsElement(indent + u"  "_s));
    };

    // Compares whole paths byte by byte, so `path` has to be absolute and in the form absolute()
    // gives. Of several entries for one file the first is updated and the rest count as others.
    const auto noted = std::find_if(document->entries.cbegin(), document->entries.cend(),
                                    [&](const Entry &e) { return e.path == path; });
    if (noted != document->entries.cend()) {
        // Our own application entry counts one more use; another program's entry for the
        // file gets ours beside its own.
        const Entry &e = *noted;
        // The innermost part that already exists is used, and only the levels missing below it are
        // built. Each branch thus adds the least to what other programs wrote.
        if (e.applicationStart >= 0) {
            edits << Edit{e.applicationStart, e.applicationEnd - e.applicationStart,
                          applicationElement(e.count + 1, e.applicationsPrefix)};
        } else if (e.applicationsClose >= 0) {
            // The end tag's own indentation already stands before this offset: two spaces more
            // indent the new element, and the line break with 8 spaces puts the end tag back on a
            // line of its own.
            edits << Edit{e.applicationsClose, 0,
                          u"  "_s + applicationElement(1, e.applicationsPrefix) + u"\n        "_s};
        } else if (e.metadataClose >= 0) {
            edits << Edit{e.metadataClose, 0,
                          u"  "_s + applicationsElement(u"        "_s) + u"\n      "_s};
        } else if (e.infoClose >= 0) {
            edits << Edit{e.infoClose, 0, u"  "_s + metadataElement(u"      "_s) + u"\n    "_s};
        } else if (e.close >= 0) {
            edits << Edit{e.close, 0,
                          u"\n    <info>\n      "_s + metadataElement(u"      "_s) +
                              u"\n    </info>\n  "_s};
        }
        // Only these two times change; `added` keeps telling when the file first came into the
        // list.
        QString tag = withAttribute(text->mid(e.start, e.tagEnd - e.start), u"modified"_s, stamp);
        tag = withAttribute(tag, u"visited"_s, stamp);
        if (e.close < 0 && e.applicationStart < 0) {
            // <bookmark …/> gets a body and an end tag.
            tag.chop(2);
            // The body goes into the same edit as the start tag, as a second edit at the end of
            // that tag would have to touch the same "/>".
            tag += u">\n    <info>\n      "_s + metadataElement(u"      "_s) +
                   u"\n    </info>\n  </bookmark>"_s;
        }
        edits << Edit{e.start, e.tagEnd - e.start, tag};
    } else {
        // The URI may hold sequences such as "%20", which a chain of separate arg calls would read
        // as place markers; a single call with all three values leaves them alone.
        const QString entry =
            u"  <bookmark href=\"%1\" added=\"%2\" modified=\"%2\" visited=\"%2\">\n"
            "    <info>\n"
            "      %3\n"
            "    </info>\n"
            "  </bookmark>\n"_s.arg(QString::fromLatin1(path.fileUri()).toHtmlEscaped(), stamp,
                                    metadataElement(u"      "_s));
        const qsizetype at = document->rootClose;
        // When the root's end tag shares its line with something else, a line break goes first so
        // that the entry starts on a line of its own.
        const bool lineStart = at == 0 || text->at(at - 1) == u'\n';
        edits << Edit{at, 0, (lineStart ? QString() : u"\n"_s) + entry};
    }

    // The least recently used entries go while the list is longer than its limit.
    QList<const Entry *> others;
    for (const Entry &e : document->entries) {
        if (noted == document->entries.cend() || &e != &*noted)
            others << &e;
    }
    // Entries without a readable time come first and so go first, then the oldest. Equal times
    // keep the order of the list.
    std::stable_sort(others.begin(), others.end(), [](const Entry *a, const Entry *b) {
        if (a->used.isValid() != b->used.isValid())
            return !a->used.isValid();
        return a->used < b->used;
    });
    // The noted file is the one added here. With 500 others and a limit of 500 the total is 501
    // and one entry goes. A limit below 1 counts as 1, which keeps the index within `others` and
    // the noted file in the list.
    const qsizetype total = others.size() + 1;
    for (qsizetype i = 0; i < total - std::max(limit, 1); ++i) {
        const qsizetype from = withSpaceBefore(*text, others.at(i)->start);
        edits << Edit{from, others.at(i)->end - from, QString()};
    }

    // From the back to the front: an edit moves only the text behind it, so the offsets of those
    // still to come remain right.
    std::stable_sort(edits.begin(), edits.end(),
                     [](const Edit &a, const Edit &b) { return a.at > b.at; });
    QString result = *text;
    for (const Edit &edit : std::as_const(edits))
        result.replace(edit.at, edit.removed, edit.inserted);
    // What goes out must read back as a list, with the file in it.
    if (!parse(result))
        return std::nullopt;
    return result.toUtf8();
}

// True only when the updated list has been written. The list must exist before it is read: a new
// one reads as empty, and notedRecentFile then starts it from the skeleton.
bool noteRecentFileIn(const UserFolders &folders, const FilePath &file, const QDateTime &now)
{
    const FilePath path = absolute(file);
    if (path.isEmpty())
        return false;
    const FilePath list = folders.dataHome.child("recently-used.xbel");
    // A new list is the user's alone, as GTK keeps it.
    createPrivateFolders(folders.dataHome);
    if (!createPrivateFile(list))
        return false;
    const std::optional<QByteArray> old = readSmallFile(list, fileLimit);
    if (!old)
        return false;
    const std::optional<QByteArray> noted = notedRecentFile(*old, path, mimeTypeOf(path), now);
    // Nothing is written when the old text was refused, so a file that is not such a list keeps
    // its content.
    return noted && !writeFileAtomically(list, *noted).failed();
}

void noteRecentFile(const FilePath &path)
{
    // The result is dropped: failing to note a file is not reported to whoever opened or saved it.
    noteRecentFileIn(UserFolders::fromEnvironment(), path, QDateTime::currentDateTimeUtc());
}
