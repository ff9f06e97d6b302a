#include "atomicfile.h"

#include "platform/files/fileattributes.h"
#include "platform/files/inplacewrite.h"
#include "platform/files/temporaryfile.h"
#include "platform/files/writeall.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Links are followed this deep at most, as the system itself does.
constexpr int maxLinkDepth = 40;

// The file that writing to `path` really changes: the end of its chain of links (which
// need not exist yet). Empty with `*errorCode` set when a link cannot be read or the
// chain is too long.
FilePath resolveLinks(FilePath path, int *errorCode)
{
    for (int depth = 0; depth < maxLinkDepth; ++depth) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        QByteArray target(st.st_size > 0 ? st.st_size + 1 : 4096, Qt::Uninitialized);
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n < 0) {
            *errorCode = errno;
            return {};
        }
        target.truncate(n);
        path = target.startsWith('/') ? FilePath(target) : path.folder().child(target);
    }
    *errorCode = ELOOP;
    return {};
}

// Why an existing file may not be replaced, or 0 when it may. A file without any write
// permission counts as read-only even for a user whom the system would let through
// (root), as a read-only file does on Windows.
int replaceRefusal(const struct stat &st, const FilePath &path)
{
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (!S_ISREG(st.st_mode))
        return FileError::notRegularFile;
    if (access(path.c_str(), W_OK) != 0)
        return errno;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return EACCES;
    return 0;
}

enum class Outcome { Done, CannotCreate, CannotLink };

// Writes `bytes` into a new temporary file of `kind` beside `target` and renames it over
// `target`. `old` is the status of the file replaced, null when there is none.
Outcome replaceThrough(TemporaryFile::Kind kind, const FilePath &target, QByteArrayView bytes,
                       const struct stat *old, const ExtendedAttribute *attribute, FileError *error)
{
    // While it is written the new file is the writer's alone; it gets the old file's
    // permissions only once it holds the whole text.
    TemporaryFile temporary;
    if (!temporary.create(target, kind, old ? 0600 : 0666)) {
        *error = {FileOperation::Create, errno, target};
        return Outcome::CannotCreate;
    }
    const int fd = temporary.fd();
    auto fail = [&](FileOperation operation, int code) {
        *error = {operation, code, target};
        return Outcome::Done;
    };
    if (!writeAll(fd, bytes))
        return fail(FileOperation::Write, errno);
    if (old) {
        if (const int code = copyExtendedAttributes(target.native(), fd))
            return fail(FileOperation::KeepAttributes, code);
        if (const int code = keepOwnerAndMode(fd, *old))
            return fail(FileOperation::KeepAttributes, code);
    }
    if (attribute)
        setExtendedAttribute(fd, *attribute);
    if (!syncFile(fd))
        return fail(FileOperation::Sync, errno);
    bool linking = false;
    if (!temporary.replace(target, &linking)) {
        if (linking && errno != ENOSPC && errno != EDQUOT)
            return Outcome::CannotLink;
        return fail(linking ? FileOperation::Create : FileOperation::Replace, errno);
    }
    // The file is replaced; what fails from here leaves the rename unsure to survive a
    // crash of the system, which the caller hears of as a failed write.
    if (!temporary.close())
        return fail(FileOperation::Write, errno);
    if (const int code = syncFolder(target.folder().c_str()))
        *error = {FileOperation::SyncFolder, code, target.folder()};
    return Outcome::Done;
}

} // namespace

FileError writeFileAtomically(const FilePath &path, QByteArrayView bytes,
                              const ExtendedAttribute *attribute)
{
    if (path.isEmpty())
        return {FileOperation::Open, ENOENT, path};
    int errorCode = 0;
    const FilePath target = resolveLinks(path, &errorCode);
    if (target.isEmpty())
        return {FileOperation::FollowLink, errorCode, path};

    struct stat old;
    const bool exists = stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        return {FileOperation::Inspect, errno, target};
    if (exists) {
        if (const int refusal = replaceRefusal(old, target))
            return {FileOperation::Open, refusal, target};
        // A rename would part the file from its other names.
        if (old.st_nlink > 1)
            return writeInPlace(target, bytes, attribute);
    }

    removeStaleTemporaries(target.folder());
    FileError error;
    const struct stat *replaced = exists ? &old : nullptr;
    Outcome outcome =
        replaceThrough(TemporaryFile::Kind::Unnamed, target, bytes, replaced, attribute, &error);
    const bool unnamedUnsupported = outcome == Outcome::CannotCreate && error.code == EOPNOTSUPP;
    if (outcome == Outcome::CannotLink || unnamedUnsupported) {
        error = {};
        outcome =
            replaceThrough(TemporaryFile::Kind::Named, target, bytes, replaced, attribute, &error);
    }
    // A folder that takes no new file still lets an existing file be written in place.
    if (outcome == Outcome::CannotCreate && exists)
        return writeInPlace(target, bytes, attribute);
    return error;
}
