/*
 * Converts paths between raw bytes, text, display names and file URIs, takes them apart, and asks
 * the file system about them. The bytes are what counts: a display name that holds a replacement
 * character is turned back by searching its folder for the entry that shows the same way.
 * Conversions that find no single answer return an empty path. Identities and stamps are taken
 * after following links, so they describe the file a path leads to.
 */
#include "filepath.h"

#include "platform/encodings/utf8.h"

#include <QStringDecoder>
#include <QStringList>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr QChar substitute = QChar::ReplacementCharacter;

// The one entry of `folder` that shows as `shown`; its UTF-8 bytes when no entry shows
// so; nothing when several do, as none of them can be told to be the one meant.
std::optional<QByteArray> entryShownAs(const QByteArray &folder, const QString &shown)
{
    const QByteArray utf8 = shown.toUtf8();
    // Only a name that does not decode shows a substitute, or one that holds it as a
    // character: both are looked for, so that two that show alike are told apart.
    if (!shown.contains(substitute))
        return utf8;
    // An empty folder is the start of a relative path, so the current folder is searched.
    DIR *listing = opendir(folder.isEmpty() ? "." : folder.constData());
    if (!listing)
        return utf8;
    QByteArray found;
    int matches = 0;
    while (const dirent *entry = readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (FilePath::shownName(name) == shown) {
            found = name;
            ++matches;
        }
    }
    closedir(listing);
    // Names "a" + 0x82 and "a" + 0x83 both show as "a" and one substitute, so neither may be
    // picked.
    if (matches > 1)
        return std::nullopt;
    return matches == 1 ? found : utf8;
}

} // namespace

FilePath FilePath::fromText(const QString &text)
{
    return FilePath(encodeUtf8(text));
}

QString FilePath::text() const
{
    return decodeUtf8(m_native);
}

namespace {

// `path` followed by the entries that the parts of `shown` stand for, one folder at a time.
FilePath resolveShown(QByteArray path, const QString &shown)
{
    // "/tmp/a" splits into "", "tmp" and "a"; the empty first part adds nothing and the slash
    // after it keeps the path absolute. The path grows by real bytes, so each later part is looked
    // up in the folder actually found.
    const QStringList parts = shown.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            path += '/';
        const std::optional<QByteArray> entry = entryShownAs(path, parts.at(i));
        if (!entry)
            return {};
        path += *entry;
    }
    return FilePath(path);
}

} // namespace

QString FilePath::shownName(QByteArrayView bytes)
{
    // Stateless makes a sequence cut short at the end of the name show as an error at once, where
    // a stateful decoder would wait for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    return decoder(bytes);
}

FilePath FilePath::fromDisplayName(const QString &shown)
{
    if (!shown.contains(substitute))
        return fromText(shown);
    return resolveShown(QByteArray(), shown);
}

FilePath FilePath::childShownAs(const QString &shown) const
{
    // The slash is added before resolving, so that the first part is searched for in this folder;
    // "/" gets no second one.
    return resolveShown(m_native.endsWith('/') ? m_native : m_native + '/', shown);
}

FilePath FilePath::fromFileUri(QByteArrayView uri)
{
    constexpr QByteArrayView scheme = "file://";
    // The length is checked first, because first() must not be asked for more bytes than there
    // are.
    if (uri.size() < scheme.size() ||
        QByteArrayView(uri.first(scheme.size())).compare(scheme, Qt::CaseInsensitive) != 0)
        return {};
    QByteArrayView rest = uri.sliced(scheme.size());
    const qsizetype slash = rest.indexOf('/');
    if (slash < 0)
        return {};
    const QByteArrayView host = rest.first(slash);
    if (!host.isEmpty() && host.compare("localhost", Qt::CaseInsensitive) != 0)
        return {};
    return FilePath(QByteArray::fromPercentEncoding(rest.sliced(slash).toByteArray()));
}

QByteArray FilePath::fileUri() const
{
    // The characters RFC 3986 allows in a path as they are; every other byte encoded.
    return "file://" + m_native.toPercentEncoding("/!$&'()*+,;=:@~");
}

FilePath FilePath::folder() const
{
    // "/a/b" gives "/a", "/a" gives "/" and "a" gives ".".
    const qsizetype slash = m_native.lastIndexOf('/');
    if (slash < 0)
        return FilePath(QByteArrayLiteral("."));
    if (slash == 0)
        return FilePath(QByteArrayLiteral("/"));
    return FilePath(m_native.left(slash));
}

QByteArray FilePath::fileName() const
{
    // Without a slash lastIndexOf gives -1, so mid(0) returns the whole name.
    return m_native.mid(m_native.lastIndexOf('/') + 1);
}

FilePath FilePath::child(const QByteArray &name) const
{
    return FilePath(m_native.endsWith('/') ? m_native + name : m_native + '/' + name);
}

std::optional<FileIdentity> identityOf(const FilePath &path)
{
    struct stat st;
    if (path.isEmpty() || stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

std::optional<FileStamp> stampOf(const FilePath &path)
{
    struct stat st;
    if (path.isEmpty() || stat(path.c_str(), &st) != 0)
        return std::nullopt;
    // Seconds and nanoseconds become one number, 2 s and 5 ns being 2000000005, so that two
    // changes within one second can differ.
    return FileStamp{{st.st_dev, st.st_ino},
                     qint64(st.st_size),
                     qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

QList<FilePath> localFilesOfUriList(QByteArrayView list)
{
    QList<FilePath> files;
    for (QByteArrayView line : QByteArray(list.toByteArray()).split('\n')) {
        // Lines of a URI list end in CR LF; the split leaves the CR, which trimming removes.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (FilePath file = FilePath::fromFileUri(line); !file.isEmpty())
            files << std::move(file);
    }
    return files;
}

bool fileExists(const FilePath &path, Links links)
{
    struct stat st;
    return (links == Links::Followed ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) == 0;
}

bool readFileBytes(const FilePath &path, std::optional<QByteArray> *bytes)
{
    // Cleared first, so a missing file and a failed read both leave nothing here; only the return
    // value tells them apart.
    bytes->reset();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT;
    struct stat st;
    bool read = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    QByteArray content;
    char buffer[65536];
    while (read) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // Zero is the end of the file and a success; a negative result is an error, and the
            // part read so far is not handed out.
            read = got == 0;
            break;
        }
        content.append(buffer, got);
    }
    ::close(fd);
    if (read)
        *bytes = content;
    return read;
}
