#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <sys/stat.h>

// Carrying a file's attributes over to the new file that replaces it. Each returns 0 or
// the error code.

// Copies the extended attributes of the file at `from` to the open file `to`, the POSIX
// ACL (system.posix_acl_access) among them. Attributes that the system itself manages
// (security.*, trusted.*) are skipped where the writer may not set them.
int copyExtendedAttributes(const QByteArray &from, int to);

// Gives the open file `fd` the owner and permission bits of `old`. The owner can be kept
// only by a privileged user; when the group cannot be kept either, the group's bits
// become those of everyone else, so that the file's group (the writer's) gets no more
// than the rest of the world would. Done after copyExtendedAttributes, so that these bits
// also set the mask of an ACL.
int keepOwnerAndMode(int fd, const struct stat &old);

// An extended attribute that a writer gives the file it writes.
struct ExtendedAttribute
{
    QByteArray name;
    QByteArray value;
};

// Gives the open file `fd` the attribute. Where the file system keeps no extended
// attributes, or refuses this one, the file is simply without it: nothing is reported.
void setExtendedAttribute(int fd, const ExtendedAttribute &attribute);

// The value of the extended attribute `name` of the open file `fd`; empty when it has none
// or the file system keeps none.
QByteArray extendedAttribute(int fd, const char *name);
