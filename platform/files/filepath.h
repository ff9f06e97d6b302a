#pragma once

#include <QByteArray>
#include <QString>

#include <QList>

#include <optional>
#include <sys/types.h>

// A file's path as the system knows it: bytes, which need not be valid UTF-8 (names
// unpacked from old Japanese archives are Shift_JIS). The bytes are kept exactly; text is
// made of them only for showing.
class FilePath
{
public:
    FilePath() = default;
    explicit FilePath(QByteArray native) : m_native(std::move(native)) {}

    // The path that a text stands for: its UTF-8 bytes, as file names are encoded on
    // Linux, with each U+DC00 + byte that text() made of an undecodable byte given back
    // as that byte, so fromText(p.text()) == p for every path.
    static FilePath fromText(const QString &text);

    // The path that shows as `shown` (see displayName) in a list of files such as the
    // file dialog's. A part of it that does not exist as UTF-8 is the one entry of its
    // folder that shows the same way; with no such entry it is a new name, taken as
    // UTF-8. Empty when several entries of a folder show the same way.
    static FilePath fromDisplayName(const QString &shown);
    // The same for a name or relative path `shown` below this folder.
    FilePath childShownAs(const QString &shown) const;

    const QByteArray &native() const { return m_native; }
    const char *c_str() const { return m_native.constData(); }
    bool isEmpty() const { return m_native.isEmpty(); }

    // The path for reading: UTF-8, with each byte that does not decode shown as U+FFFD.
    QString displayName() const { return shownName(m_native); }
    // A name or path as the file dialog and the status line show it: its UTF-8, each byte
    // that does not decode shown as U+FFFD, and a byte order mark at its start kept as
    // the character it is (QString::fromUtf8 would drop it), so that a name shows the
    // same alone and inside a path.
    static QString shownName(QByteArrayView bytes);
    // The path as text that gives back exactly these bytes (see fromText), for code that
    // keeps paths as text; never for showing.
    QString text() const;

    // The local file a file:// URI names (host empty or localhost), its percent-encoded
    // bytes decoded as they are; empty for any other URI.
    static FilePath fromFileUri(QByteArrayView uri);
    // The file:// URI of an absolute path, its bytes percent-encoded where a URI needs it.
    QByteArray fileUri() const;

    // The folder that holds the file ("." for a bare name) and the file's own name.
    FilePath folder() const;
    QByteArray fileName() const;
    // `name` in this folder.
    FilePath child(const QByteArray &name) const;

    friend bool operator==(const FilePath &, const FilePath &) = default;

private:
    QByteArray m_native;
};

// Which file a path leads to (after its links), so that two paths of one file compare
// equal and a file replaced since compares unequal.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;

    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

std::optional<FileIdentity> identityOf(const FilePath &path);

// The local files of a text/uri-list (RFC 2483: one URI a line, "#" lines comments), as
// a file manager drags them; other URIs are left out.
QList<FilePath> localFilesOfUriList(QByteArrayView list);

// A file as it stood: which file, how long and when last changed, so that a change made
// by another program since shows.
struct FileStamp
{
    FileIdentity identity;
    qint64 size = 0;
    qint64 modifiedNs = 0; // the last change of its contents, in nanoseconds

    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

// The stamp of the file at `path` (after its links), or nothing when there is none.
std::optional<FileStamp> stampOf(const FilePath &path);

// Whether something is at `path`: what its links lead to (Links::Followed), or the entry
// itself, a link that leads nowhere too (Links::Kept), as a new entry of that name would
// find it taken.
enum class Links { Followed, Kept };
bool fileExists(const FilePath &path, Links links);

// The whole file at `path` in `bytes`, or nothing there when it is missing; false when it
// exists but cannot be read as a plain file (a folder, a device, no permission).
bool readFileBytes(const FilePath &path, std::optional<QByteArray> *bytes);
