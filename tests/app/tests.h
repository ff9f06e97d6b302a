/*
 * Declares the app suite's test classes as QObjects with private slots, which Qt Test finds
 * through the meta-object and runs in the order declared. A slot whose name ends in _data fills a
 * table, and the slot of the same name without that ending then runs once for each row of it. The
 * classes stand in a header so that moc reads them here and the sources hold just the definitions.
 * No class carries fields, so what a test needs is built inside it and is gone when it returns;
 * state of the process, such as the clipboard, outlasts it.
 */
#pragma once

#include "tests/support/testregistry.h"

#include <QObject>

// The app suite's test classes; each source registers its own.
class TextBoxTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs the two by name alone: this one runs first and adds the rows, and the slot
    // without _data fetches its columns. Rename both together; a test that is left without its
    // table has nothing to fetch and stops at its first QFETCH.
    void lineEndsSurviveReadAndWrite_data();
    void lineEndsSurviveReadAndWrite();
    void countsAndPositionsUseCrLfUnits();
    void setSelectionClampsAndSkipsIntoCrLfAndPairs();
    void enterInsertsTheUsualLineEndAndIsDroppedOverASelection_data();
    void enterInsertsTheUsualLineEndAndIsDroppedOverASelection();
    void lineEndOutlastsTheText();
    void insertionsBreakLinesWithTheUsualLineEnd_data();
    void insertionsBreakLinesWithTheUsualLineEnd();
    void pasteIsOneEditWithTheUsualLineEnd();
    void recordedLineEndsFollowEditsUndoAndRedo();
    void mixedLineEndsReadBackThroughEdits_data();
    void mixedLineEndsReadBackThroughEdits();
    void insertionAfterLongHistoryKeepsEverything_data();
    void insertionAfterLongHistoryKeepsEverything();
    void largeEditsUndoOneLevel_data();
    void largeEditsUndoOneLevel();
    void randomEditsKeepTextAndCountInStep();
    void menuUndoIsOneLevel();
    void changeSignalForTextOnly();
    void inputMethodCommitsLikeTyping();
    void inputMethodEventsThatChangeNoText_data();
    void inputMethodEventsThatChangeNoText();
    void keysWithModifiersTypeNothing_data();
    void keysWithModifiersTypeNothing();
};

// To add a test, declare it under private slots and define it in the source that registers the
// class. moc generates a call to every slot declared here, so a declaration without a definition
// fails at link time, while a function outside the slots section compiles and is never run.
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

// These tests share nothing through the class: each makes a temporary folder of its own and the
// window, session or dialog it drives, so one can be run alone or moved. The clipboard is the
// exception, and the test that pastes sets it just before.
class FileCommandsTest : public QObject
{
    Q_OBJECT
private slots:
    void saveAsKeepsEveryByte();
    void savesWhatTheTableSays();
    void exitAsksAndEndsAtOnce();
    void closingAsksOnceAndSaves_data();
    void closingAsksOnceAndSaves();
    void failedWriteLosesNothing_data();
    void failedWriteLosesNothing();
    void asksBeforeLosingText_data();
    void asksBeforeLosingText();
    void declinedSaveGoesNoFurther_data();
    void declinedSaveGoesNoFurther();
    void opensAndSavesTheVeryFile_data();
    void opensAndSavesTheVeryFile();
    void namesShownAlikeAreNotTakenForOne();
    void messagesAreJapanese_data();
    void messagesAreJapanese();
    void openFailureChangesNothing();
    void replacingTheDocumentAsksFirst_data();
    void replacingTheDocumentAsksFirst();
    void newGivesAnEmptyDocument();
    void finalLineEndIsAddedOnce_data();
    void finalLineEndIsAddedOnce();
    void lineEndsOfEveryCommand_data();
    void lineEndsOfEveryCommand();
    void cutFileIsToldOnce();
    void droppedFilesAreOpened_data();
    void droppedFilesAreOpened();
    void changesOnDiskAreTold_data();
    void changesOnDiskAreTold();
    void chosenEncodingIsReadAndSaved_data();
    void chosenEncodingIsReadAndSaved();
    void realQuestionBoxOnClosing();
    void fileDialogRemembersNameAndType();
};

class FileDialogTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init before every test function of this class, and again before each row of a
    // table, so the rows do not see what an earlier row left behind. The name is fixed by Qt Test.
    void init();
    // The counterpart of init: it runs after every test function and row, also when a check in it
    // failed, so what init sets up can be undone here without regard to the result.
    void cleanup();
    void listsAndPicksNamesThatAreNotUtf8();
    void browsesIntoAFolderThatIsNotUtf8();
    void typesAndTypedNames();
    void keysReadOrWriteNothingButOpenAndSave_data();
    void keysReadOrWriteNothingButOpenAndSave();
    void saveAsAsksBeforeReplacing_data();
    void saveAsAsksBeforeReplacing();
    void placesAndRecentFilesFromTheDesktopsLists();
    void sortsByEachColumn_data();
    void sortsByEachColumn();
    void removedCurrentFolderOpensHome();
    void remembersAcrossRuns();
    void makesANewFolder_data();
    void makesANewFolder();
    void fillsALargeFolderWhileShown();
    void typeColumnNamesEachFileAsTheMimeDatabaseDoes();
};

// The clipboard belongs to the application and not to a window, so it keeps its content from one
// of these tests to the next. A test that pastes therefore has to set or copy what it expects
// first.
class EditCommandsTest : public QObject
{
    Q_OBJECT
private slots:
    void menuEnablesWhatCanBeDone();
    void clipboardCommands();
    void clipboardKeepsTheDocumentsOwnText_data();
    void clipboardKeepsTheDocumentsOwnText();
    void everyUndoDoorIsOneLevel_data();
    void everyUndoDoorIsOneLevel();
    void undoTogglesTheLastEdit();
    void insertsPathAndDate();
    void dateFollowsTheLocale_data();
    void dateFollowsTheLocale();
    void selectionAndJumps();
    void viewChangesLookOnly();
    void fileInformationCountsCrLfAsTwo();
    void fileInformationNamesTheEncoding();
    void aboutShowsTheProgram();
};

class RecoveryTest : public QObject
{
    Q_OBJECT
private slots:
    void journalFollowsEveryEdit_data();
    void journalFollowsEveryEdit();
    void randomEditsOnMixedLineEnds();
    void journalWrittenInTheBackgroundHoldsEveryEdit();
    void journalEndsWhereChangesEnd_data();
    void journalEndsWhereChangesEnd();
    void openDropsTheOldJournalOnceTheFileIsRead();
    void restoresTheWholeState();
    void untitledComesBackUntitled();
    void severalRestorableJournals_data();
    void severalRestorableJournals();
    void restorableBesideUnreadable_data();
    void restorableBesideUnreadable();
    void everyUnreadableJournalInOneMessage();
    void restoreOverAFileChangedSince_data();
    void restoreOverAFileChangedSince();
    void emptyUntitledTextIsNotKept();
    void longPathIsShortenedInTheQuestion();
    void unwritableJournalIsToldOnce();
    void journalFailureLeavesTheKeysToTheText();
    void nothingWithoutALeftover();
};

// Needs no window and no files: the parser is handed a function that says which files exist, so a
// row can describe a folder by a list of names.
class CommandLineTest : public QObject
{
    Q_OBJECT
private slots:
    void eachArgumentIsAFile_data();
    void eachArgumentIsAFile();
};

class FindWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void editMenuEndsWithFindItems();
    void windowStartsFromTheSelection();
    void searchIsKeptForTheRun();
    void findsOnAndRoundWithTheCount();
    void everyShownMatchIsMarked();
    void verticalViewMarksTheMatchesShown_data();
    void verticalViewMarksTheMatchesShown();
    void windowKeepsClearOfTheMatchInTheVerticalView();
    void countGoesOnAcrossSlices_data();
    void countGoesOnAcrossSlices();
    void invalidExpressionSaysWhy();
    void replaceGoesMatchByMatch();
    void replaceAllIsOneEdit();
    void goToLine_data();
    void goToLine();
};
