#pragma once

#include "tests/support/testregistry.h"

#include <QFont>
#include <QObject>

// Every window as a screen reader and a keyboard user meet it: each field named by its
// caption, each control reached with Tab, each pick made without the mouse.
class AccessibilityTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void labelledControlsCarryTheirCaption_data();
    void labelledControlsCarryTheirCaption();
    void optionsCarryTheirGroupsCaption_data();
    void optionsCarryTheirGroupsCaption();
    void everyControlHasItsOwnName_data();
    void everyControlHasItsOwnName();
    void tabReachesEveryControl_data();
    void tabReachesEveryControl();
    void enterPicksTheSelectedRow_data();
    void enterPicksTheSelectedRow();
    void arrowKeysMoveTheColourBars();
    void accessKeysOpenTheMenus_data();
    void accessKeysOpenTheMenus();
};

// Qt's own texts in Japanese on a Japanese locale, and the two faces of the View menu.
class JapaneseScreensTest : public QObject
{
    Q_OBJECT
private slots:
    void qtTextsAreJapaneseInEveryLocale_data();
    void qtTextsAreJapaneseInEveryLocale();
    void viewMenuFacesMapToJapaneseFonts_data();
    void viewMenuFacesMapToJapaneseFonts();
    void interfaceFontDrawsAsTheWholeList_data();
    void interfaceFontDrawsAsTheWholeList();
};

// Every window at interface fonts from 9 to 14 points, also as qt6ct sets them: each
// caption, button and row has the room its text needs, every menu title shows on the
// menu bar, and the window is as wide as its title bar needs for the whole title.
class FitTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void everyTextFits_data();
    void everyTextFits();
    void fileDialogShowsEveryColumn();
    void listsFillTheirWindowAcross_data();
    void listsFillTheirWindowAcross();
    void placedDialogStretchesForItsTitle();
    void messageBoxShowsItsWholeTitle_data();
    void messageBoxShowsItsWholeTitle();

private:
    QFont m_font;
};
