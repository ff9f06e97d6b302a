#pragma once

#include <QByteArray>
#include <QString>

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

    // The path that a name typed by the user or given by Qt stands for: its UTF-8 bytes,
    // as file names are encoded on Linux.
    static FilePath fromText(const QString &text) { return FilePath(text.toUtf8()); }

    // The path that shows as `shown` (see displayName) in a list of files such as the
    // file dialog's. A part of it that does not exist as UTF-8 is the one entry of its
    // folder that shows the same way; with no such entry it is a new name, taken as
    // UTF-8. Empty when several entries of a folder show the same way.
    static FilePath fromDisplayName(const QString &shown);

    const QByteArray &native() const { return m_native; }
    const char *c_str() const { return m_native.constData(); }
    bool isEmpty() const { return m_native.isEmpty(); }

    // The path for reading: UTF-8, with each byte that does not decode shown as U+FFFD.
    QString displayName() const { return QString::fromUtf8(m_native); }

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
