/*
 * Runs three test suites under one QApplication and exits with 1 if their results do not add up to
 * zero.
 */
#include "aidtests.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int failed = 0;
    failed += runComposeTests(argc, argv);
    failed += runCommandTests(argc, argv);
    failed += runWindowTests(argc, argv);
    return failed == 0 ? 0 : 1;
}
