// Saves version N of the kill test's document to PATH, as the editor saves a document:
// savechild PATH N [named]. The kill test kills it at random moments. With "named", the
// save runs as on a file system that cannot make unnamed files, so its temporary file
// has a name from the start.

#include "savedversions.h"

#include "platform/files/atomicfile.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
bool unnamedRefused = false;
}

// Stands in for the C library's open, which the saving code calls: refuses O_TMPFILE
// as such a file system does, and opens everything else.
extern "C" int open(const char *path, int flags, ...)
{
    if (unnamedRefused && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    return int(syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

int main(int argc, char **argv)
{
    if (argc < 3 || argc > 4)
        return 2;
    unnamedRefused = argc == 4 && std::strcmp(argv[3], "named") == 0;
    const FileError error =
        writeFileAtomically(FilePath(argv[1]), savedVersion(std::atoi(argv[2])));
    if (error.failed()) {
        std::fprintf(stderr, "step %d failed on %s: %s\n", int(error.operation), error.path.c_str(),
                     std::strerror(error.code));
        return 1;
    }
    return 0;
}
