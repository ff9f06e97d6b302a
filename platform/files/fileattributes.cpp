/*
 * Carries extended attributes, owner and permission bits from an old file to the open file that
 * replaces it, and reads or sets single attributes. The copy reads its source by path without
 * following a final link, and writes through a descriptor. Its helpers leave their error in errno,
 * which the copy turns into a return value.
 */
#include "fileattributes.h"

#include <QByteArrayList>

#include <cerrno>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// The names of the extended attributes of `path`, each ended by a NUL; errno on failure.
bool attributeNames(const QByteArray &path, QByteArray *names)
{
    for (;;) {
        // A size of 0 only asks for the length needed. If the list grows before the second call,
        // that call fails with ERANGE and the loop asks again; if it shrinks, truncate drops the
        // rest.
        const ssize_t size = llistxattr(path.constData(), nullptr, 0);
        if (size < 0)
            return false;
        names->resize(size);
        const ssize_t got = llistxattr(path.constData(), names->data(), size_t(size));
        if (got >= 0) {
            names->truncate(got);
            return true;
        }
        if (errno != ERANGE) // ERANGE: an attribute was added meanwhile
            return false;
    }
}

// The value of the attribute `name`; errno on failure (ENODATA: it went meanwhile).
bool attributeValue(const QByteArray &path, const char *name, QByteArray *value)
{
    for (;;) {
        const ssize_t size = lgetxattr(path.constData(), name, nullptr, 0);
        if (size < 0)
            return false;
        value->resize(size);
        const ssize_t got = lgetxattr(path.constData(), name, value->data(), size_t(size));
        if (got >= 0) {
            value->truncate(got);
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
}

bool managedBySystem(const QByteArray &name)
{
    return name.startsWith("security.") || name.startsWith("trusted.");
}

} // namespace

int copyExtendedAttributes(const QByteArray &from, int to)
{
    QByteArray names;
    if (!attributeNames(from, &names))
        return errno == ENOTSUP ? 0 : errno;
    // Each name ends in a NUL, so the split leaves an empty part at the end: "user.a", "user.b",
    // "".
    for (const QByteArray &name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        QByteArray value;
        if (!attributeValue(from, name.constData(), &value)) {
            if (errno == ENODATA)
                continue;
            return errno;
        }
        if (fsetxattr(to, name.constData(), value.constData(), size_t(value.size()), 0) == 0)
            continue;
        // A refusal is passed over only for names the system manages. Any other failure ends the
        // copy with its code, and the attributes set before it stay.
        const bool refused = errno == EPERM || errno == EACCES || errno == ENOTSUP;
        if (!(refused && managedBySystem(name)))
            return errno;
    }
    return 0;
}

int keepOwnerAndMode(int fd, const struct stat &old)
{
    mode_t mode = old.st_mode & 07777;
    if (old.st_uid != geteuid() || old.st_gid != getegid()) {
        // The second call leaves the owner alone and tries the group only. If that fails too, 0640
        // becomes 0600, 0664 becomes 0644 and 02775 becomes 0755.
        if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, uid_t(-1), old.st_gid) != 0)
            mode = (mode & ~mode_t(S_ISGID | 070)) | (mode & 07) << 3;
    }
    // The mode comes after fchown, because changing the owner or group can clear the set-user-ID
    // and set-group-ID bits.
    return fchmod(fd, mode) == 0 ? 0 : errno;
}

void setExtendedAttribute(int fd, const ExtendedAttribute &attribute)
{
    fsetxattr(fd, attribute.name.constData(), attribute.value.constData(),
              size_t(attribute.value.size()), 0);
}

QByteArray extendedAttribute(int fd, const char *name)
{
    // Attributes of this kind are short; a longer one is no name of an encoding anyway.
    char value[256];
    // A value longer than the buffer fails with ERANGE and so comes back empty, not shortened.
    const ssize_t size = fgetxattr(fd, name, value, sizeof value);
    return size > 0 ? QByteArray(value, size) : QByteArray();
}
