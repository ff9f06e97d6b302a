#pragma once

#include <QString>

// The absolute folder of the running executable, ending in exactly one '/'.
QString programFolder();

// Where Data.ini lives: the program's folder when it can be written, otherwise the
// per-user configuration folder ($XDG_CONFIG_HOME/tessera/, by default
// ~/.config/tessera/), created when missing. Ends in '/'.
QString settingsFolder();
