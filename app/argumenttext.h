#pragma once

#include <QByteArray>

// The command line after the program's name as one text: the arguments joined by single
// spaces, read from argv before QApplication removes the options it takes for its own.
// The bytes are kept as they are, since the text names a file.
QByteArray argumentText(int argc, char **argv);
