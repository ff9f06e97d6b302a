/*
 * Gathers the folders to offer from the user's own lists and the mount table. Each parser takes
 * bytes, skips the entries it cannot use and returns the rest, so a missing or damaged list costs
 * only its own entries. userPlaces() reads the files, feeds the parsers and merges their results
 * in a fixed order. Paths pass through trimmed() on the way, as the merge finds duplicates by
 * comparing them.
 */
#include "userplaces.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Bytes: 1 MiB for a list and 4 MiB for the mount table. A larger file counts as an empty one.
constexpr qint64 listLimit = 1 << 20;
constexpr qint64 mountTableLimit = 4 << 20;

// The order the peers' dialogs show the user folders in; others follow in the file's order.
const QByteArrayList userFolderOrder = {"DESKTOP",  "DOCUMENTS", "DOWNLOAD",    "MUSIC",
                                        "PICTURES", "VIDEOS",    "PUBLICSHARE", "TEMPLATES"};

// A local folder that a URI leads to; nothing for other URIs and for paths that no file
// system can hold.
std::optional<FilePath> localFolderOf(QByteArrayView uri)
{
    const FilePath path = FilePath::fromFileUri(uri);
    if (!path.native().startsWith('/') || path.native().contains('\0'))
        return std::nullopt;
    return path;
}

// The value of a line `NAME="…"`, with its backslash escapes undone.
std::optional<QByteArray> quotedValue(QByteArrayView text)
{
    text = text.trimmed();
    // The size test matters for a lone quote, which both starts and ends with one and would leave
    // a length of -1 to slice.
    if (text.size() < 2 || !text.startsWith('"') || !text.endsWith('"'))
        return std::nullopt;
    text = text.sliced(1, text.size() - 2);
    QByteArray value;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size())
            ++i;
        value += text[i];
    }
    return value;
}

bool isFolder(const FilePath &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The path without a final '/', so that two spellings of one folder compare equal.
FilePath trimmed(const FilePath &path)
{
    QByteArray native = path.native();
    // Stops at one byte, so that "/" stays the root instead of becoming empty.
    while (native.size() > 1 && native.endsWith('/'))
        native.chop(1);
    return FilePath(native);
}

// The bytes a mount table stands for: "\ooo" is the byte of that octal number.
QByteArray unescapedMountField(QByteArrayView field)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < field.size(); ++i) {
        const auto isOctal = [&](qsizetype at) {
            return at < field.size() && field[at] >= '0' && field[at] <= '7';
        };
        // For \040 the sum is 0 * 64 + 4 * 8 + 0 = 32, a space. A backslash without three octal
        // digits after it, even at the end of the field, is copied unchanged.
        if (field[i] == '\\' && isOctal(i + 1) && isOctal(i + 2) && isOctal(i + 3)) {
            bytes +=
                char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            bytes += field[i];
        }
    }
    return bytes;
}

} // namespace

QList<Place> parseUserDirs(QByteArrayView text, const FilePath &home)
{
    QList<Place> places;
    // The list that split() returns lives as long as the loop, which keeps the views into its
    // lines valid.
    for (const QByteArrayView line : QByteArray(text.toByteArray()).split('\n')) {
        const QByteArrayView trimmedLine = line.trimmed();
        const qsizetype equals = trimmedLine.indexOf('=');
        if (trimmedLine.startsWith('#') || equals < 0)
            continue;
        const QByteArrayView key = trimmedLine.first(equals).trimmed();
        // "XDG_" and "_DIR" take 8 bytes. The size test also rejects "XDG_DIR", where the two
        // overlap in 7 bytes and the slice below would get a negative length.
        if (!key.startsWith("XDG_") || !key.endsWith("_DIR") || key.size() <= 8)
            continue;
        const std::optional<QByteArray> value = quotedValue(trimmedLine.sliced(equals + 1));
        if (!value)
            continue;
        QByteArray path;
        if (*value == "$HOME" || *value == "$HOME/")
            continue;
        // mid(5) drops "$HOME" and keeps the slash, so "$HOME/Music" adds "/Music" to home.
        if (value->startsWith("$HOME/"))
            path = home.native() + value->mid(5);
        else if (value->startsWith('/'))
            path = *value;
        else
            continue;
        // Catches home written in another way, as its absolute path or with more slashes.
        if (trimmed(FilePath(path)) == trimmed(home))
            continue;
        places << Place{Place::Kind::UserFolder, trimmed(FilePath(path)), QString(),
                        key.sliced(4, key.size() - 8).toByteArray()};
    }
    return places;
}

QList<Place> parseGtkBookmarks(QByteArrayView text)
{
    QList<Place> places;
    for (const QByteArrayView line : QByteArray(text.toByteArray()).split('\n')) {
        const qsizetype space = line.indexOf(' ');
        // The first space ends the URI, and what follows is the label, which may hold spaces
        // itself. Without a space the whole line is the URI.
        const QByteArrayView uri = space < 0 ? line.trimmed() : line.first(space);
        const std::optional<FilePath> path = localFolderOf(uri);
        if (!path)
            continue;
        const QString label =
            space < 0 ? QString() : QString::fromUtf8(line.sliced(space + 1)).trimmed();
        places << Place{Place::Kind::Bookmark, trimmed(*path), label, {}};
    }
    return places;
}

QList<Place> parseKdePlaces(QByteArrayView xbel)
{
    QList<Place> places;
    QXmlStreamReader xml(xbel.toByteArray());
    // The bookmark being read, empty outside one and for one that leads to no local folder, so
    // that titles and hidden marks found then are passed over. It is added only at its end tag,
    // when both are known. After an XML error atEnd() is true, and the bookmarks completed before
    // it are kept.
    std::optional<Place> place;
    bool hidden = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"bookmark"_s) {
                const std::optional<FilePath> path =
                    localFolderOf(xml.attributes().value(u"href"_s).toUtf8());
                place.reset();
                hidden = false;
                if (path)
                    place = Place{Place::Kind::Bookmark, trimmed(*path), QString(), {}};
            } else if (place && xml.name() == u"title"_s) {
                place->label =
                    xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            } else if (place && xml.name() == u"IsHidden"_s) {
                hidden = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed() ==
                         u"true"_s;
            }
        } else if (token == QXmlStreamReader::EndElement && xml.name() == u"bookmark"_s) {
            if (place && !hidden)
                places << *place;
            place.reset();
        }
    }
    return places;
}

QList<FilePath> parseRemovableMounts(QByteArrayView table)
{
    QList<FilePath> mounts;
    for (const QByteArrayView line : QByteArray(table.toByteArray()).split('\n')) {
        const QList<QByteArray> fields = QByteArray(line.toByteArray()).split(' ');
        // The mount point is the second field; a blank line has only one.
        if (fields.size() < 2)
            continue;
        const FilePath point = trimmed(FilePath(unescapedMountField(fields.at(1))));
        const QByteArray &native = point.native();
        // The slash that ends each prefix keeps out a mount on /media itself or on a folder such
        // as /mediaserver.
        const bool removable = (native.startsWith("/media/") && native.size() > 7) ||
                               (native.startsWith("/run/media/") && native.size() > 11);
        // A folder mounted over has several lines in the table and is listed once. An escape may
        // have produced a NUL byte, which no path can hold.
        if (removable && !native.contains('\0') && !mounts.contains(point))
            mounts << point;
    }
    return mounts;
}

QList<Place> userPlaces(const UserFolders &folders, const FilePath &mountTable)
{
    const FilePath home = trimmed(folders.home);
    const FilePath root(QByteArrayLiteral("/"));
    QList<Place> places{{Place::Kind::Home, home, QString(), {}}};

    QList<Place> userFolders = parseUserDirs(
        readSmallFile(folders.configHome.child("user-dirs.dirs"), listLimit).value_or(QByteArray()),
        home);
    // A name outside the fixed order ranks 8, after TEMPLATES at 7. The sort has to be stable for
    // such names to keep the order of the file.
    std::stable_sort(userFolders.begin(), userFolders.end(), [](const Place &a, const Place &b) {
        const auto rank = [](const Place &p) {
            const qsizetype at = userFolderOrder.indexOf(p.userFolder);
            return at < 0 ? userFolderOrder.size() : at;
        };
        return rank(a) < rank(b);
    });
    for (const Place &folder : std::as_const(userFolders)) {
        if (isFolder(folder.path))
            places << folder;
    }

    // The order of adding decides which duplicate wins below: a GTK bookmark comes before a KDE
    // one, and both before a volume, so a bookmarked volume keeps its bookmark's label.
    QList<Place> others =
        parseGtkBookmarks(readSmallFile(folders.configHome.child("gtk-3.0/bookmarks"), listLimit)
                              .value_or(QByteArray()));
    others << parseKdePlaces(readSmallFile(folders.dataHome.child("user-places.xbel"), listLimit)
                                 .value_or(QByteArray()));
    for (const FilePath &volume :
         parseRemovableMounts(readSmallFile(mountTable, mountTableLimit).value_or(QByteArray())))
        others << Place{Place::Kind::Volume, volume, QString(), {}};
    others << Place{Place::Kind::Root, root, QString(), {}};

    for (const Place &place : std::as_const(others)) {
        // Looks at all that was added so far, home and user folders included. Where home is "/"
        // itself, the root is already known and gets no second entry.
        const bool known = std::any_of(places.cbegin(), places.cend(),
                                       [&](const Place &p) { return p.path == place.path; });
        // The root goes last, wherever a bookmark named it.
        if (!known && (place.path != root || place.kind == Place::Kind::Root))
            places << place;
    }
    return places;
}
