/*
 * Copies the arguments from index 1 on and joins them; none give an empty result.
 */
#include "argumenttext.h"

#include <QByteArrayList>

QByteArray argumentText(int argc, char **argv)
{
    QByteArrayList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    return arguments.join(' ');
}
