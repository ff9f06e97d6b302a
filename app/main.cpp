#include "app/commandline.h"
#include "app/documentsession.h"
#include "app/fonts.h"
#include "app/leftoverjournals.h"
#include "app/recovery.h"
#include "platform/profile/appfolder.h"

#include <QApplication>
#include <QTranslator>

#include <cstdio>

int main(int argc, char **argv)
{
    QByteArrayList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    const CommandLine line = parseCommandLine(arguments);
    switch (line.action) {
    case CommandLine::Action::Help:
        std::fputs(commandLineHelp().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::fputs(commandLineVersion().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::Misused:
        std::fputs(commandLineMisuse(line).toLocal8Bit().constData(), stderr);
        return 2;
    case CommandLine::Action::Edit:
        break;
    }
    // Further files open in copies of their own, started before this one has threads.
    if (QString error; line.files.size() > 1 && !openInCopies(line.files.mid(1), &error))
        std::fprintf(stderr, "tessera: %s\n", error.toLocal8Bit().constData());
    const FilePath file = line.files.value(0);

    // Qt sees no argument: every one of them names a file, never an option of Qt's.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    // Lets the desktop match the windows to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(TESSERA_APP_ID));
    const std::unique_ptr<QTranslator> qtTexts = installQtTranslations();
    installJapaneseFonts();

    DocumentSession session(Ini(settingsFolder()), file);
    session.keepRecoveryJournals(recoveryFolder());
    offerLeftoverJournal(*session.window(), recoveryFolder(), file, showQuestion);
    // Exit ends the program at once: no closing question, no shut-down step.
    QObject::connect(&session, &DocumentSession::exitRequested, &application,
                     [] { QCoreApplication::exit(0); });
    return application.exec();
}
