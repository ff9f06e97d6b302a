#include "app/argumenttext.h"
#include "app/documentsession.h"
#include "app/fonts.h"
#include "platform/appfolder.h"

#include <QApplication>

int main(int argc, char **argv)
{
    const QString arguments = argumentText(argc, argv);
    QApplication application(argc, argv);
    installJapaneseFonts();

    DocumentSession session(Ini(settingsFolder()), arguments);
    // Exit ends the program at once: no closing question, no shut-down step.
    QObject::connect(&session, &DocumentSession::exitRequested, &application,
                     [] { QCoreApplication::exit(0); });
    return application.exec();
}
