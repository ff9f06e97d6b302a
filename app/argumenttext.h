#pragma once

#include <QString>

// The command line after the program's name as one text: the arguments joined by single
// spaces, read from argv before QApplication removes the options it takes for its own.
QString argumentText(int argc, char **argv);
