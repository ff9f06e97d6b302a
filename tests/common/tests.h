/*
 * Declares two groups of tests, one for reading and writing numbers and one for searching and
 * replacing text. Because the classes stand in a header, moc handles them from here and the
 * sources need no .moc include. A slot and its _data slot belong together by name.
 */
#pragma once

#include "tests/support/testregistry.h"

#include <QObject>

// The common suite's test classes; each source registers its own.
class CommonTest : public QObject
{
    Q_OBJECT

private slots:
    void numericValue_reads_leading_number_data();
    void numericValue_reads_leading_number();
    void numericValue_long_texts_data();
    void numericValue_long_texts();

    void plainDecimal_writes_number_data();
    void plainDecimal_writes_number();

    void roundTrip_random_doubles();
    void roundTrip_short_decimals_are_kept();
};

class TextSearchTest : public QObject
{
    Q_OBJECT

private slots:
    void matchesForwardsAndBackwards_data();
    void matchesForwardsAndBackwards();
    void replaceAllKeepsEverythingElse_data();
    void replaceAllKeepsEverythingElse();
    void invalidExpressionsSayWhy();
    void emptyMatchesMoveOn_data();
    void emptyMatchesMoveOn();
    void lineStarts_data();
    void lineStarts();
    void lineNumbersAsTyped_data();
    void lineNumbersAsTyped();
};
