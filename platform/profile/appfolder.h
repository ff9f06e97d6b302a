#pragma once

#include <QString>

// The absolute folder of the running executable, ending in exactly one '/'.
QString programFolder();

// Where Data.ini lives: the program's folder when it can be written, otherwise the
// per-user configuration folder ($XDG_CONFIG_HOME/tessera/, by default
// ~/.config/tessera/), created when missing. Ends in '/'.
QString settingsFolder();

// settingsFolder() for a program kept in `programFolder`. That folder is used when new
// files can be made in it, whether or not its Data.ini is read-only (a write to that
// file fails, and a failed write is ignored), unless its Data.ini is no file at all (a
// folder). The per-user Data.ini, when it does not exist yet, starts as a copy of the
// program folder's, so that the settings a user already has are the ones read.
QString settingsFolderFor(const QString &programFolder);

// `folder` followed by '/' unless it already ends in one (the root folder does).
QString folderWithSlash(const QString &folder);
