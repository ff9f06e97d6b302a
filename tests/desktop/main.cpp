/*
 * Runs two test objects under one QApplication and exits 1 if their summed failures are not zero,
 * else 0.
 */
#include "desktoptests.h"

#include <QApplication>
#include <QTest>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    int failures = 0;
    AccessibilityTest accessibility;
    failures += QTest::qExec(&accessibility, argc, argv);
    JapaneseScreensTest screens;
    failures += QTest::qExec(&screens, argc, argv);
    return failures == 0 ? 0 : 1;
}
