// A second writer of a profile file, as another copy of the program would be: writes
// the keys PREFIX1 to PREFIXCOUNT of section "race", each once, with its number as the
// value. Exits with 1 when a write fails.

#include "platform/profile/profile.h"

#include <QFile>
#include <QString>

#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    const QString file = QFile::decodeName(argv[1]);
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    const int count = std::atoi(argv[3]);
    for (int i = 1; i <= count; ++i) {
        if (!writeProfileString(file, QStringLiteral("race"), prefix + QString::number(i),
                                QString::number(i)))
            return 1;
    }
    return 0;
}
