#pragma once

#include <QKeySequence>
#include <QString>

#include <vector>

class QMenuBar;

// One entry of the document window's menu tree: a menu (with items), a command, or a
// separator (caption "-"). Object names are the names the code and the tests use.
struct MenuEntry
{
    const char *name;
    QString caption;
    std::vector<MenuEntry> items = {};
    QKeySequence shortcut = {};
};

const std::vector<MenuEntry> &documentMenus();

// Fills `bar` with the menus; every QMenu and QAction gets its entry's object name.
void buildMenus(QMenuBar *bar);
