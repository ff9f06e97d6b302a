#pragma once

#include <QString>

// The absolute folder of the running executable, ending in exactly one '/'.
QString programFolder();

// Where Data.ini lives: the program's folder when it can be written, otherwise the
// per-user configuration folder ($XDG_CONFIG_HOME/tessera/, by default
// ~/.config/tessera/), created when missing. Ends in '/'.
QString settingsFolder();

// settingsFolder() for a program kept in `programFolder`. That folder is used when new
// files can be made in it and its Data.ini, if there is one, can be replaced: a
// Data.ini that cannot be written would lose every setting the program stores, so the
// settings then go to the per-user folder instead.
QString settingsFolderFor(const QString &programFolder);

// `folder` followed by '/' unless it already ends in one (the root folder does).
QString folderWithSlash(const QString &folder);
