#include "argumenttext.h"

#include <QFile>
#include <QStringList>

QString argumentText(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    return arguments.join(u' ');
}
