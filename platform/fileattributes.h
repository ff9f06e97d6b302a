#pragma once

#include <QByteArray>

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
