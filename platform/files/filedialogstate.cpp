/*
 * Keeps the file dialog's settings in a small text file. Loading starts from the defaults and
 * replaces only what it finds, so an unknown key or a line without an equals sign changes nothing.
 * Saving writes every key anew in the form that loading expects.
 */
#include "filedialogstate.h"

#include "platform/files/atomicfile.h"

#include <QByteArrayList>

#include <algorithm>

namespace {

FilePath stateFile(const UserFolders &folders)
{
    return folders.stateHome.child("tessera/filedialog");
}

} // namespace

FileDialogState FileDialogState::load(const UserFolders &folders)
{
    FileDialogState state;
    const std::optional<QByteArray> text = readSmallFile(stateFile(folders), 64 * 1024);
    if (!text)
        return state;
    // One "key=value" a line; the folder's bytes percent-encoded, so any name fits.
    for (const QByteArray &line : text->split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals);
        // Numbers are forced into range further down: "sort=9" gives column 3, and "sort=x" gives
        // 0.
        const QByteArray value = line.mid(equals + 1);
        if (key == "folder" && value.startsWith('/'))
            state.folder = FilePath(QByteArray::fromPercentEncoding(value));
        else if (key == "hidden")
            state.hiddenShown = value == "1";
        else if (key == "sort")
            state.sortColumn = std::clamp(value.toInt(), 0, 3);
        else if (key == "descending")
            state.sortDescending = value == "1";
    }
    // A stored %00 decodes to a NUL, where c_str() would end: "/home%00x" would open "/home" while
    // native() held more.
    if (state.folder.native().contains('\0'))
        state.folder = {};
    return state;
}

bool FileDialogState::save(const UserFolders &folders) const
{
    const FilePath file = stateFile(folders);
    // The folders come first, as a file cannot be made in a folder that is not there.
    createPrivateFolders(file.folder());
    if (!createPrivateFile(file))
        return false;
    // Slashes stay as they are, which the check for a leading one in load relies on; a newline in
    // a name becomes %0A and cannot split the line.
    const QByteArray text = "folder=" + folder.native().toPercentEncoding("/") +
                            "\nhidden=" + (hiddenShown ? "1" : "0") +
                            "\nsort=" + QByteArray::number(sortColumn) +
                            "\ndescending=" + (sortDescending ? "1" : "0") + '\n';
    return !writeFileAtomically(file, text).failed();
}
