// Saves version N of the kill test's document to PATH, as the editor saves a document:
// savechild PATH N. The kill test kills it at random moments.

#include "savedversions.h"

#include "platform/atomicfile.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    QString error;
    if (!writeFileAtomically(QFile::decodeName(argv[1]), savedVersion(std::atoi(argv[2])),
                             &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
