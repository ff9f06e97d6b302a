/*
 * Keeps one table of named window factories and a helper that brings a window up for a test. Each
 * factory builds a new window from the Fixture it is given, which supplies shared parts such as
 * the edit box, the settings and the prompts. showWindow() runs a factory, shows the result, waits
 * for it to become active and hands ownership to the caller.
 */
#include "desktopwindows.h"

#include "aids/T_glf.h"
#include "aids/T_koto.h"
#include "aids/t_kao.h"
#include "aids/t_sen.h"
#include "app/about.h"
#include "app/filedialog.h"
#include "app/findwindow.h"
#include "app/gotoline.h"
#include "app/mainwindow.h"
#include "app/textbox.h"
#include "readme/w_rm.h"
#include "settings/frmset.h"
#include "settings/usdic.h"
#include "settings/usdicset.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The find window in `form`, over an edit box of its own that goes with it.
WindowFactory findWindow(FindWindow::Form form)
{
    // The form is captured by value because the factory runs after findWindow() has returned.
    return [form](Fixture &f) {
        auto *box = new TextBox;
        box->setDocumentText(u"データ\r\nﾃﾞｰﾀ"_s);
        auto window = std::make_unique<FindWindow>(*box, f.ask);
        // The window works on `box` by reference, so the box must outlive it. destroyed() is
        // emitted from the QObject destructor, after FindWindow's own has run, so the box is
        // deleted only then.
        QObject::connect(window.get(), &QObject::destroyed, [box] { delete box; });
        window->open(form);
        return window;
    };
}

} // namespace

const std::vector<WindowCase> &windows()
{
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
        {"find window, 検索", findWindow(FindWindow::Form::Find)},
        {"find window, 置換", findWindow(FindWindow::Form::Replace)},
        {"GoToLine", [](Fixture &f) { return std::make_unique<GoToLine>(12, f.ask); }},
        {"file dialog, open",
         [](Fixture &) {
             // There is no parent, so the returned pointer is the dialog's only owner.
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
    // A window that does not become active only brings a warning, and the caller still receives
    // it.
    if (!QTest::qWaitForWindowActive(window.get()))
        qWarning("%s did not become active", qPrintable(window->objectName()));
    return window;
}
