/*
 * Runs five test objects in turn under one QApplication and adds up the failure counts from
 * QTest::qExec. The sum is reduced to 0 or 1 because many systems keep only the low byte of an
 * exit code.
 */
#include "tests.h"

#include <QApplication>
#include <QTest>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    int failures = 0;
    TextBoxTest textBox;
    failures += QTest::qExec(&textBox, argc, argv);
    DocumentFileTest documentFile;
    failures += QTest::qExec(&documentFile, argc, argv);
    MainWindowTest mainWindow;
    failures += QTest::qExec(&mainWindow, argc, argv);
    FileCommandsTest fileCommands;
    failures += QTest::qExec(&fileCommands, argc, argv);
    EditCommandsTest editCommands;
    failures += QTest::qExec(&editCommands, argc, argv);
    return failures == 0 ? 0 : 1;
}
