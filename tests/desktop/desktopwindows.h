#pragma once

#include "common/questionbox.h"
#include "settings/ini.h"
#include "tests/support/fakeeditbox.h"

#include <QMessageBox>
#include <QMetaType>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

// What a window is built from: the document it writes into and its own Data.ini.
struct Fixture
{
    QTemporaryDir folder;
    Ini ini{folder.path()};
    FakeEditBox box;
    AskFunction ask = [](QWidget *, const Question &) { return QMessageBox::No; };
};

using WindowFactory = std::function<std::unique_ptr<QWidget>(Fixture &)>;
Q_DECLARE_METATYPE(WindowFactory)

template <typename Window> WindowFactory tool()
{
    return [](Fixture &f) { return std::make_unique<Window>(f.box, nullptr); };
}

struct WindowCase
{
    const char *name;
    WindowFactory make;
};

// Every window of the program, each built as its menu command builds it.
const std::vector<WindowCase> &windows();

// Builds the window and shows it, active, as a user meets it.
std::unique_ptr<QWidget> showWindow(Fixture &f, const WindowFactory &make);
