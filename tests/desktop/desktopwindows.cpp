/*
 * Holds the table of window factories that the data-driven tests turn into rows, and the step that
 * makes one of them a live window. A test creates its own Fixture, passes it with a row's factory
 * to showWindow and owns the widget that comes back. The Fixture is declared before the window, so
 * it is destroyed after it and the settings, box and prompt the window was built from outlast it.
 */
#include "desktopwindows.h"

#include "aids/T_glf.h"
#include "aids/T_koto.h"
#include "aids/t_kao.h"
#include "aids/t_sen.h"
#include "app/about.h"
#include "app/filedialog.h"
#include "app/mainwindow.h"
#include "readme/w_rm.h"
#include "settings/frmset.h"
#include "settings/usdic.h"
#include "settings/usdicset.h"

#include <QTest>

using namespace Qt::StringLiterals;

const std::vector<WindowCase> &windows()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const std::vector<WindowCase> all = {
        {"main",
         [](Fixture &f) {
             return std::make_unique<MainWindow>(f.ini, FilePath(), DocumentPrompts{f.ask});
         }},
        {"About", [](Fixture &) { return std::make_unique<About>(); }},
        {"frmset", [](Fixture &f) { return std::make_unique<frmset>(f.box, f.ini, f.ask); }},
        {"usDic", [](Fixture &f) { return std::make_unique<usDic>(f.box, f.ini, f.ask); }},
        {"usDicset", [](Fixture &f) { return std::make_unique<usDicset>(f.ini, f.ask); }},
        {"t_kao", tool<t_kao>()},
        {"t_sen", tool<t_sen>()},
        {"T_koto", tool<T_koto>()},
        {"T_glf", tool<T_glf>()},
        {"w_rm", tool<w_rm>()},
        {"file dialog, open",
         [](Fixture &) {
             return std::make_unique<FileDialog>(nullptr, FileDialog::Purpose::Open,
                                                 QStringList{u"*.*"_s});
         }},
        {"file dialog, save",
         [](Fixture &) {
             return std::make_unique<FileDialog>(nullptr, FileDialog::Purpose::Save,
                                                 QStringList{u"*.*"_s});
         }},
    };
    return all;
}

std::unique_ptr<QWidget> showWindow(Fixture &f, const WindowFactory &make)
{
    std::unique_ptr<QWidget> window = make(f);
    window->show();
    // A window that stays inactive only logs a warning; the caller still gets it and its own
    // checks decide.
    if (!QTest::qWaitForWindowActive(window.get()))
        qWarning("%s did not become active", qPrintable(window->objectName()));
    return window;
}
