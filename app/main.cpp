#include "app/argumenttext.h"
#include "app/fonts.h"
#include "app/mainwindow.h"
#include "platform/appfolder.h"

#include <QApplication>

int main(int argc, char **argv)
{
    const QString arguments = argumentText(argc, argv);
    QApplication application(argc, argv);
    installJapaneseFonts();

    MainWindow window(Ini(settingsFolder()), arguments, showQuestion);
    window.show();
    return application.exec();
}
