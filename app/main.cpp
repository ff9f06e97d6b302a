#include "app/argumenttext.h"
#include "app/documentsession.h"
#include "app/fonts.h"
#include "app/recovery.h"
#include "platform/appfolder.h"

#include <QApplication>
#include <QLocale>
#include <QTranslator>

int main(int argc, char **argv)
{
    const FilePath arguments(argumentText(argc, argv));
    QApplication application(argc, argv);
    // Lets the desktop match the windows to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(TESSERA_APP_ID));
    const std::unique_ptr<QTranslator> qtTexts = installQtTranslations(QLocale::system());
    installJapaneseFonts();

    DocumentSession session(Ini(settingsFolder()), arguments);
    session.keepRecoveryJournals(recoveryFolder());
    offerLeftoverJournal(*session.window(), recoveryFolder(), arguments, showQuestion);
    // Exit ends the program at once: no closing question, no shut-down step.
    QObject::connect(&session, &DocumentSession::exitRequested, &application,
                     [] { QCoreApplication::exit(0); });
    return application.exec();
}
