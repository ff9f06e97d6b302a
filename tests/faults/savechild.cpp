// Saves version N of the kill test's document to PATH, as the editor saves a document:
// savechild PATH N. The kill test kills it at random moments.

#include "savedversions.h"

#include "platform/atomicfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const FileError error =
        writeFileAtomically(FilePath(argv[1]), savedVersion(std::atoi(argv[2])));
    if (error.failed()) {
        std::fprintf(stderr, "step %d failed on %s: %s\n", int(error.operation), error.path.c_str(),
                     std::strerror(error.code));
        return 1;
    }
    return 0;
}
