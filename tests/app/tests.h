#pragma once

#include <QObject>

// The app suite's test classes; main.cpp runs them all.
class TextBoxTest : public QObject
{
    Q_OBJECT
private slots:
    void lineEndsSurviveReadAndWrite_data();
    void lineEndsSurviveReadAndWrite();
    void countsAndPositionsUseCrLfUnits();
    void setSelectionClampsAndSkipsIntoCrLf();
    void enterInsertsCrLfAndIsDroppedOverASelection();
    void insertionsBreakLinesWithCrLf_data();
    void insertionsBreakLinesWithCrLf();
    void pasteIsOneEditWithCrLf();
    void recordedLineEndsFollowEditsUndoAndRedo();
    void randomEditsKeepTextAndCountInStep();
    void menuUndoIsOneLevel();
    void changeSignalForTextOnly();
};

class DocumentFileTest : public QObject
{
    Q_OBJECT
private slots:
    void readsWithLimits_data();
    void readsWithLimits();
    void refusesWhatItCannotRead();
    void detectsEncoding_data();
    void detectsEncoding();
};

class MainWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void menuTreeIsComplete();
    void layoutKeepsSizesPositive_data();
    void layoutKeepsSizesPositive();
    void startUpColours_data();
    void startUpColours();
    void startUpReadsArgumentFile();
    void startUpWithMissingOrUnreadableFile();
    void closingResetsWorkingColours();
    void typingUpdatesCountAndFlag();
};
