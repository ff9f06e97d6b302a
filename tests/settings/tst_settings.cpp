/*
 * Drives the settings windows and the Data.ini store behind them through Qt Test. A test usually
 * builds a Fixture with its own temporary folder, puts a starting state into the file and the fake
 * edit box, and opens a window on both. It then works the controls, found by object name, and
 * compares what the edit box holds, what the window shows and what stands in the file. Questions
 * go to a scripted answer instead of a message box, except where a test waits for the real modal
 * window. Since windows read their state when they are built, the file and the box have to be
 * prepared before the window is constructed.
 */
#include "platform/encodings/cp932.h"
#include "platform/profile/appfolder.h"
#include "settings/colourkeys.h"
#include "settings/colourschemes.h"
#include "settings/defaultappearance.h"
#include "settings/frmset.h"
#include "settings/ini.h"
#include "settings/phrases.h"
#include "settings/settingscommands.h"
#include "settings/usdic.h"
#include "settings/usdicset.h"
#include "tests/platform/lockholder.h"
#include "tests/support/fakeeditbox.h"
#include "tests/support/otheruser.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A fake edit box that also logs every colour it is given, in order.
class RecordingEditBox : public FakeEditBox
{
public:
    // Entries look like "text 245,0,0" or "back 0,130,0". Opening a dialog hands the box colours
    // too, so a test that cares about one action clears the log after building the dialog.
    QStringList colourLog;

    // The base class goes first so that textColour still holds the latest colour. A test that
    // assigns textColour directly goes round this method and leaves no entry in the log.
    void setTextColor(const QColor &colour) override
    {
        FakeEditBox::setTextColor(colour);
        colourLog << u"text %1,%2,%3"_s.arg(colour.red()).arg(colour.green()).arg(colour.blue());
    }
    void setBackgroundColor(const QColor &colour) override
    {
        FakeEditBox::setBackgroundColor(colour);
        colourLog << u"back %1,%2,%3"_s.arg(colour.red()).arg(colour.green()).arg(colour.blue());
    }
};

// Answers the questions of a window as a user would, and keeps what was asked.
struct ScriptedAnswers
{
    // Read at the moment a question is asked, so a test may still change it after the window has
    // been built.
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    // Oldest question first. An empty list proves that a window did its work without asking.
    QList<Question> asked;

    // The function returned keeps a pointer to this object and no copy of it. The object must
    // therefore stay where it is for as long as a window may ask.
    AskFunction function()
    {
        return [this](QWidget *, const Question &question) {
            asked << question;
            return answer;
        };
    }
};

// A settings folder of its own and an edit box for every test.
struct Fixture
{
    // Must stand before ini: members are built in the order they are declared, and ini takes its
    // folder from here.
    QTemporaryDir dir;
    Ini ini{dir.path()};
    RecordingEditBox box;
    ScriptedAnswers answers;

    // A missing file and an empty one both give no bytes, which lets a test check that nothing has
    // been written yet.
    QByteArray fileBytes() const
    {
        QFile file(ini.filePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }
    // An empty result does not tell a key with an empty value from one that is absent; layout()
    // does.
    QString value(const QString &section, const QString &key) const
    {
        return ini.GetIniValue(section, key);
    }
    // The result is in key order, hs1 to hs6: red, green and blue of the text, then blue, green
    // and red of the background. A yellow background, 255,255,0, thus ends the list as 0, 255,
    // 255.
    QStringList colours(const QString &section) const
    {
        QStringList values;
        for (const QString &key : ColourKeys::hs)
            values << value(section, key);
        return values;
    }
    // Needs at least six values, in the key order hs1 to hs6, so the background goes in as blue,
    // green, red.
    void storeColours(const QString &section, const QStringList &values) const
    {
        for (int i = 0; i < 6; ++i)
            ini.SetIniValue(section, ColourKeys::hs[std::size_t(i)], values.at(i));
    }
    // The sections of Data.ini with their keys, in the order they stand in the file.
    QStringList layout() const
    {
        QStringList lines;
        // Values are cut off at the first equals sign, so the result speaks of order and presence
        // alone. A key with an empty value still gives its line.
        const QStringList fileLines = decodeCp932(fileBytes()).split(u"\r\n"_s, Qt::SkipEmptyParts);
        for (const QString &line : fileLines)
            lines << (line.startsWith(u'[') ? line : line.section(u'=', 0, 0));
        return lines;
    }
};

// Stops the whole run when the name or the type does not match, so callers can use the pointer
// without a check. The search goes through nested widgets as well.
template <typename T> T *child(QWidget *window, const char *name)
{
    T *found = window->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

QStringList numberLabels(frmset &dialog)
{
    // Top to bottom on the screen: bars 1, 2, 3, then 6, 5, 4.
    QStringList captions;
    // The last three labels give the background as red, green, blue, the reverse of hs4, hs5, hs6
    // in the file. Expected label lists and expected stored lists therefore differ in their second
    // half.
    for (const char *name : {"Label3", "Label4", "Label5", "Label14", "Label13", "Label12"})
        captions << child<QLabel>(&dialog, name)->text();
    return captions;
}

QColor sampleText(frmset &dialog)
{
    // This is the preview inside the dialog, which has to agree with the edit box but is coloured
    // separately from it.
    return child<QLabel>(&dialog, "Label2")->palette().color(QPalette::WindowText);
}

QColor sampleBackground(frmset &dialog)
{
    return child<QLabel>(&dialog, "Label2")->palette().color(QPalette::Window);
}

QString selectedSize(frmset &dialog)
{
    // Asks for the selection and not for the current row, because a list with the focus can have a
    // current row that is not selected.
    const auto selected = child<QListWidget>(&dialog, "List1")->selectedItems();
    return selected.isEmpty() ? u"none"_s : selected.first()->text();
}

void chooseScheme(frmset &dialog, int row)
{
    auto *schemes = child<QComboBox>(&dialog, "Combo1");
    // Qt sends activated for a choice by the user and not for setCurrentIndex(), so the signal is
    // sent by hand, after the index is in place. It also goes out when the row was already the
    // current one, as a second pick of the same entry would.
    schemes->setCurrentIndex(row);
    emit schemes->activated(row);
}

QStringList listRows(usDic &list)
{
    QStringList rows;
    auto *phraseList = child<QListWidget>(&list, "usDicList");
    for (int row = 0; row < phraseList->count(); ++row)
        rows << phraseList->item(row)->text();
    return rows;
}

void doubleClickRow(usDic &list, int row)
{
    auto *phraseList = child<QListWidget>(&list, "usDicList");
    // Row rectangles are in viewport coordinates, so the clicks must go to the viewport and not to
    // the list itself.
    const QPoint centre = phraseList->visualItemRect(phraseList->item(row)).center();
    // As the window system delivers it: a click, then the second press as a double-click.
    QTest::mouseClick(phraseList->viewport(), Qt::LeftButton, {}, centre);
    // The click before this one has selected the row. The selection matters: a double-click signal
    // without one inserts nothing.
    QTest::mouseDClick(phraseList->viewport(), Qt::LeftButton, {}, centre);
}

// Runs `step` on the next modal window of class `className` as soon as it is open.
void onNextModal(const char *className, std::function<void(QWidget *)> step, bool *ran)
{
    // A modal window blocks its caller, so the step has to be armed before the call that opens the
    // window. The timer then fires inside the event loop of that window. `ran` must stay alive
    // until the step has run.
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        QWidget *modal = QApplication::activeModalWidget();
        // The class check lets a second wait be armed while another modal window is open: a wait
        // for "usDicset" passes over the "usDic" window it was started from.
        if (!modal || !modal->inherits(className))
            return;
        // Stopped before the step runs, because the step may itself open a modal window. The timer
        // would otherwise fire again in that inner loop and start the step a second time.
        poll->stop();
        // Deferred deletion waits until control is back in the loop it was asked from. A modal
        // window opened by the step therefore cannot destroy the timer, and the step with it,
        // halfway through.
        poll->deleteLater();
        step(modal);
        *ran = true;
    });
    poll->start();
}

// Whether every line end of `bytes` is still one for a reader that pairs each CP932 lead
// byte with the byte after it, as Windows does.
bool windowsSeesEveryLineEnd(const QByteArray &bytes)
{
    // In the bytes "x 82 0D 0A" the lead byte 82 takes 0D as its second half, so the line end is
    // lost and the result is false. In "82 A0 0D 0A" the pair is complete and 0D is looked at on
    // its own.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar b = uchar(bytes[i]);
        if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
            if (i + 1 < bytes.size() && (bytes[i + 1] == '\r' || bytes[i + 1] == '\n'))
                return false;
            // Steps over the trail byte, which may have the value of a lead byte itself. In the
            // pair 82 81, the 81 must not be taken as the start of a new pair.
            ++i;
        }
    }
    return true;
}

// Both lists are in file order, hs1 to hs6. Within each half the three values are equal, so the
// reversed order of the background does not show here.
const QStringList whiteOnBlackStored = {u"255"_s, u"255"_s, u"255"_s, u"0"_s, u"0"_s, u"0"_s};
const QStringList resetStored = {u"0"_s, u"0"_s, u"0"_s, u"255"_s, u"255"_s, u"255"_s};

} // namespace

// Qt Test runs the private slots as tests in the order they are declared. A slot whose name ends
// in _data supplies the rows for the test of the same name, and cleanup() runs after each test and
// each row.
class SettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    // Colour schemes
    void schemeSetsItsSixBars_data();
    void schemeSetsItsSixBars();
    void schemeSetsBarsOneAfterAnother();
    void schemeShowsEvenWhereTheBarsAlreadyStand();
    void schemeChosenByKeyboard();
    void schemeListShowsDefaultAtEveryOpening();
    void schemeThenOkWritesOnlyWorkingColours();

    // Appearance dialog
    void loadingShowsWorkingColours();
    void loadingSelectsFontSize_data();
    void loadingSelectsFontSize();
    void openingFocusesSizeListWithoutChoosingASize();
    void sizeChosenInListStaysForTheRun();
    void barsStepAndUpdateOnlyWhenThumbIsLetGo();
    void movingOneBackgroundBarMixesWithTheOthers();
    void alignmentOptions();
    void closingWritesWorkingColours_data();
    void closingWritesWorkingColours();
    void saveAnswered_data();
    void saveAnswered();
    void saveWritesStartupColoursThenWorkingColours();

    // Default appearance
    void resetAnswered_data();
    void resetAnswered();
    void resetWritesTheFlagFirst();
    void resetThroughTheRealQuestionBox();

    // User phrases
    void emptyListRemovesTheSelection();
    void savedPhraseShowsAtOnceAndInsertsAtTheCaret();
    void cancelOrCloseBoxWritesNothing_data();
    void cancelOrCloseBoxWritesNothing();
    void savingTenEmptyBoxesWritesTenEmptyValues();
    void longPhraseIsStoredWholeAndReadBackShortened();
    void japanesePhraseRoundTripsInCp932();
    void phraseTheFileCannotHoldIsNotSaved();
    void listReReadsOnActivation();
    void doubleClickWithoutSelectionInsertsNothing();
    void enterPicksTheFirstPhraseAtOnce();
    void phraseCutInsideACharacterIsSavedWhole_data();
    void phraseCutInsideACharacterIsSavedWhole();
    void phraseEditorAsksTheFileWhatItKeeps();
    void twoEditorsKeepEachOthersPhrases_data();
    void twoEditorsKeepEachOthersPhrases();

    // Where the settings file lives
    void startWithAProtectedDataIni_data();
    void startWithAProtectedDataIni();

    // Writers of one Data.ini
    void hungLockHolderHoldsUpTheRunOnce();
};

// Windows that a test held as local objects are destroyed by now, so a visible one here has
// outlived its test. The failure is reported before it can take focus or modality away from the
// tests that follow.
void SettingsTest::cleanup()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->isVisible())
            QFAIL(qPrintable(u"window left open: "_s + window->objectName()));
    }
}

void SettingsTest::schemeSetsItsSixBars_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    // In the order the bars are set: 1, 2, 3, then 6, 5, 4.
    QTest::addColumn<QList<int>>("bars");
    // The position in the table is the row in the combo box, so the order must match that of the
    // list. Each entry reads as two plain colours: 黒板 is text 245,255,220 on background 0,130,0.
    const QList<std::pair<QString, QList<int>>> table = {
        {u"デフォルト"_s, {0, 0, 0, 255, 255, 255}},
        {u"暗転"_s, {255, 255, 255, 0, 0, 0}},
        {u"フレッシュ"_s, {70, 190, 155, 200, 230, 150}},
        {u"メタリック"_s, {150, 150, 180, 0, 0, 0}},
        {u"冷涼"_s, {0, 105, 215, 205, 230, 255}},
        {u"温暖"_s, {255, 140, 0, 245, 230, 170}},
        {u"黒板"_s, {245, 255, 220, 0, 130, 0}},
        {u"ジャズ"_s, {255, 0, 0, 115, 0, 0}},
        {u"ポエム"_s, {0, 250, 135, 0, 160, 240}},
        {u"雲隠れ"_s, {205, 225, 255, 255, 255, 255}},
        {u"サブマリン"_s, {35, 135, 255, 0, 0, 115}},
        {u"注意"_s, {0, 0, 0, 255, 255, 0}},
        {u"禁止"_s, {255, 255, 255, 255, 0, 0}},
        {u"安全"_s, {255, 255, 255, 0, 0, 255}},
    };
    for (int row = 0; row < table.size(); ++row)
        QTest::newRow(qPrintable(table[row].first)) << row << table[row].first << table[row].second;
}

void SettingsTest::schemeSetsItsSixBars()
{
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(QList<int>, bars);
    Fixture f;
    // None of the schemes uses a value from 1 to 6, so each of the six bars has to move and a
    // forgotten one would keep its starting number.
    f.storeColours(ColourKeys::setColor, {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s});
    frmset dialog(f.box, f.ini, f.answers.function());
    // Together with the name check of each row this pins the whole list: 14 entries in the table,
    // 14 in the combo box.
    QCOMPARE(child<QComboBox>(&dialog, "Combo1")->count(), 14);
    QCOMPARE(child<QComboBox>(&dialog, "Combo1")->itemText(row), name);

    chooseScheme(dialog, row);

    QStringList expectedLabels;
    for (int value : bars)
        expectedLabels << QString::number(value);
    QCOMPARE(numberLabels(dialog), expectedLabels);
    const QColor text(bars[0], bars[1], bars[2]);
    const QColor background(bars[3], bars[4], bars[5]);
    QCOMPARE(f.box.textColour, text);
    QCOMPARE(f.box.backgroundColour, background);
    QCOMPARE(sampleText(dialog), text);
    QCOMPARE(sampleBackground(dialog), background);
    dialog.done(QDialog::Accepted);
}

void SettingsTest::schemeSetsBarsOneAfterAnother()
{
    Fixture f;
    f.storeColours(ColourKeys::setColor, resetStored);
    frmset dialog(f.box, f.ini, f.answers.function());
    // Building the dialog has already sent the stored colours to the box; those entries must not
    // count as part of the scheme.
    f.box.colourLog.clear();
    const QByteArray before = f.fileBytes();

    chooseScheme(dialog, 6); // 黒板

    // Each bar acts as a move of its own: bars 1, 2, 3 recompute the text colour,
    // then bars 6, 5, 4 the background.
    const QStringList expected = {u"text 245,0,0"_s,   u"text 245,255,0"_s, u"text 245,255,220"_s,
                                  u"back 0,255,255"_s, u"back 0,130,255"_s, u"back 0,130,0"_s};
    // The bars start at text 0,0,0 on background 255,255,255. Bar 1 gives 245,0,0, bar 2
    // 245,255,0, bar 3 245,255,220; then bar 6 gives 0,255,255, bar 5 0,130,255 and bar 4 0,130,0.
    // An order of 4, 5, 6 would end at the same colours but fail here.
    QCOMPARE(f.box.colourLog, expected);
    QCOMPARE(f.fileBytes(), before); // the choice itself writes nothing
    dialog.done(QDialog::Accepted);
}

void SettingsTest::schemeShowsEvenWhereTheBarsAlreadyStand()
{
    Fixture f;
    f.storeColours(ColourKeys::setColor, resetStored);
    frmset dialog(f.box, f.ini, f.answers.function());
    // Something else gave the edit area other colours while the bars stand at black on white.
    f.box.textColour = QColor(10, 20, 30);
    f.box.backgroundColour = QColor(40, 50, 60);

    // The bars already hold the values of this scheme, so none of them changes. Colouring that
    // hung on a change of value alone would leave the box at 10,20,30 on 40,50,60.
    chooseScheme(dialog, 0); // デフォルト

    QCOMPARE(f.box.textColour, QColor(0, 0, 0));
    QCOMPARE(f.box.backgroundColour, QColor(255, 255, 255));
    dialog.done(QDialog::Accepted);
}

void SettingsTest::schemeChosenByKeyboard()
{
    Fixture f;
    f.storeColours(ColourKeys::setColor, resetStored);
    frmset dialog(f.box, f.ini, f.answers.function());
    dialog.show();
    auto *schemes = child<QComboBox>(&dialog, "Combo1");
    schemes->setFocus();

    // A key press on a closed combo box counts as a choice by the user, so Qt sends activated
    // itself and chooseScheme() is not needed. One step down leads from row 0 to row 1.
    QTest::keyClick(schemes, Qt::Key_Down);

    QCOMPARE(schemes->currentText(), u"暗転"_s);
    QCOMPARE(f.box.textColour, QColor(255, 255, 255));
    QCOMPARE(f.box.backgroundColour, QColor(0, 0, 0));
    dialog.done(QDialog::Accepted);
}

void SettingsTest::schemeListShowsDefaultAtEveryOpening()
{
    Fixture f;
    f.storeColours(ColourKeys::setColor, resetStored);
    {
        frmset dialog(f.box, f.ini, f.answers.function());
        chooseScheme(dialog, 13); // 安全
        // Closing stores the bars under setColor, which is where the second dialog takes its
        // starting values from. The name of the scheme is not kept, so the list begins at its
        // first entry again.
        dialog.done(QDialog::Accepted);
    }
    frmset reopened(f.box, f.ini, f.answers.function());
    QCOMPARE(child<QComboBox>(&reopened, "Combo1")->currentText(), u"デフォルト"_s);
    // The bars start where the last opening left them.
    QCOMPARE(numberLabels(reopened),
             QStringList({u"255"_s, u"255"_s, u"255"_s, u"0"_s, u"0"_s, u"255"_s}));
    reopened.done(QDialog::Accepted);
}

void SettingsTest::schemeThenOkWritesOnlyWorkingColours()
{
    Fixture f;
    f.storeColours(ColourKeys::setColor, resetStored);
    // Start-up colours unlike both the old and the new working colours, so that a write to the
    // wrong section would show.
    f.storeColours(ColourKeys::sevColor, whiteOnBlackStored);
    f.ini.SetIniValue(ColourKeys::sevColor, ColourKeys::flg, u"1"_s);
    frmset dialog(f.box, f.ini, f.answers.function());

    chooseScheme(dialog, 11); // 注意
    child<QPushButton>(&dialog, "Command2")->click();

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // 注意 is black on yellow. In file order the yellow 255,255,0 becomes hs4=0, hs5=255, hs6=255.
    QCOMPARE(f.colours(ColourKeys::setColor),
             QStringList({u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"255"_s, u"255"_s}));
    QCOMPARE(f.colours(ColourKeys::sevColor), whiteOnBlackStored);
    QCOMPARE(f.value(ColourKeys::sevColor, ColourKeys::flg), u"1"_s);
}

void SettingsTest::loadingShowsWorkingColours()
{
    Fixture f;
    f.storeColours(ColourKeys::setColor, {u"10"_s, u"20"_s, u"30"_s, u"255"_s, u"255"_s, u"255"_s});
    // The box starts with colours found nowhere in the file, to show that the stored ones win when
    // the dialog opens.
    f.box.textColour = QColor(1, 1, 1);
    f.box.backgroundColour = QColor(2, 2, 2);

    frmset dialog(f.box, f.ini, f.answers.function());

    // The background bars stand at 255 before loading too; their labels show it all the same.
    QCOMPARE(numberLabels(dialog),
             QStringList({u"10"_s, u"20"_s, u"30"_s, u"255"_s, u"255"_s, u"255"_s}));
    QCOMPARE(f.box.textColour, QColor(10, 20, 30));
    QCOMPARE(f.box.backgroundColour, QColor(255, 255, 255));
    QCOMPARE(sampleText(dialog), QColor(10, 20, 30));
    QCOMPARE(sampleBackground(dialog), QColor(255, 255, 255));
    QCOMPARE(child<QLabel>(&dialog, "Label2")->text(), u"Aあ１"_s);
    QVERIFY(f.answers.asked.isEmpty());
    dialog.done(QDialog::Accepted);
}

void SettingsTest::loadingSelectsFontSize_data()
{
    // Selecting a row on opening also sets the size of the box to that row: 9.75 selects 10 and
    // the box then holds 10. Where no row fits, as with 13, the box keeps its size.
    QTest::addColumn<double>("size");
    QTest::addColumn<QString>("row");
    QTest::addColumn<double>("sizeAfter");
    QTest::newRow("a listed size") << 9.0 << u"9"_s << 9.0;
    QTest::newRow("a quarter point below a row rounds up") << 9.75 << u"10"_s << 10.0;
    QTest::newRow("a quarter point above a row is cut") << 8.25 << u"8"_s << 8.0;
    QTest::newRow("just below the cut") << 7.7 << u"none"_s << 7.7;
    QTest::newRow("the largest row") << 36.5 << u"36"_s << 36.0;
    QTest::newRow("a size between rows stays") << 13.0 << u"none"_s << 13.0;
    QTest::newRow("a size above the list stays") << 48.0 << u"none"_s << 48.0;
}

void SettingsTest::loadingSelectsFontSize()
{
    QFETCH(double, size);
    QFETCH(QString, row);
    QFETCH(double, sizeAfter);
    Fixture f;
    f.box.size = size;

    frmset dialog(f.box, f.ini, f.answers.function());

    QCOMPARE(selectedSize(dialog), row);
    QCOMPARE(f.box.size, sizeAfter);
    // Without a selected row the size of the sample text is left open, so it is compared just for
    // the rows that pick a size.
    if (row != u"none"_s)
        QCOMPARE(child<QLabel>(&dialog, "Label2")->font().pointSizeF(), sizeAfter);
    dialog.done(QDialog::Accepted);
}

void SettingsTest::openingFocusesSizeListWithoutChoosingASize()
{
    Fixture f;
    // 13 has no row in the list. A row picked merely because the list received the focus would
    // thus show as a changed size.
    f.box.size = 13;
    frmset dialog(f.box, f.ini, f.answers.function());
    dialog.show();
    // focusWidget() gives a useful answer once the window is active, and activation arrives
    // through the event loop.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    QCOMPARE(QApplication::focusWidget(), child<QListWidget>(&dialog, "List1"));
    QCOMPARE(selectedSize(dialog), u"none"_s);
    QCOMPARE(f.box.size, 13.0);
    dialog.done(QDialog::Accepted);
}

void SettingsTest::sizeChosenInListStaysForTheRun()
{
    Fixture f;
    f.box.size = 9;
    {
        frmset dialog(f.box, f.ini, f.answers.function());
        dialog.show();
        auto *sizes = child<QListWidget>(&dialog, "List1");
        QListWidgetItem *sixteen = sizes->findItems(u"16"_s, Qt::MatchExactly).first();
        // The click goes to a point in the viewport, so the row must be scrolled into view before
        // its rectangle is asked for.
        sizes->scrollToItem(sixteen);
        QTest::mouseClick(sizes->viewport(), Qt::LeftButton, {},
                          sizes->visualItemRect(sixteen).center());
        QCOMPARE(f.box.size, 16.0);
        QCOMPARE(child<QLabel>(&dialog, "Label2")->font().pointSizeF(), 16.0);

        // The arrow key moves the selection from 16 to the next row, 18, and this has to reach the
        // box just as the click did.
        QTest::keyClick(sizes, Qt::Key_Down);
        QCOMPARE(f.box.size, 18.0);
        child<QPushButton>(&dialog, "Command2")->click();
    }
    // The size lives in the edit box and not in the file. The second dialog finds its row by
    // asking the box.
    QCOMPARE(f.box.size, 18.0);
    frmset reopened(f.box, f.ini, f.answers.function());
    QCOMPARE(selectedSize(reopened), u"18"_s);
    reopened.done(QDialog::Accepted);
    // Only the colours are stored.
    QCOMPARE(f.layout(), QStringList({u"[setColor]"_s, u"hs1"_s, u"hs2"_s, u"hs3"_s, u"hs4"_s,
                                      u"hs5"_s, u"hs6"_s}));
}

void SettingsTest::barsStepAndUpdateOnlyWhenThumbIsLetGo()
{
    Fixture f;
    f.storeColours(ColourKeys::setColor, {u"100"_s, u"0"_s, u"0"_s, u"255"_s, u"255"_s, u"255"_s});
    frmset dialog(f.box, f.ini, f.answers.function());
    auto *red = child<QScrollBar>(&dialog, "HScroll1");
    auto *redLabel = child<QLabel>(&dialog, "Label3");
    QCOMPARE(red->minimum(), 0);
    QCOMPARE(red->maximum(), 255);

    // The single step is 1 and the page step 20: 100 goes to 101, and then back to 81.
    red->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(redLabel->text(), u"101"_s);
    red->triggerAction(QAbstractSlider::SliderPageStepSub);
    QCOMPARE(redLabel->text(), u"81"_s);
    QCOMPARE(f.box.textColour, QColor(81, 0, 0));

    // Plays a drag of the thumb. While the slider is down the position moves to 200 but the value
    // stays at 81; letting go takes the position over as the value, and only then may label,
    // sample and box follow.
    red->setSliderDown(true);
    red->setSliderPosition(200);
    QCOMPARE(redLabel->text(), u"81"_s);
    QCOMPARE(f.box.textColour, QColor(81, 0, 0));
    QCOMPARE(sampleText(dialog), QColor(81, 0, 0));
    red->setSliderDown(false);
    QCOMPARE(redLabel->text(), u"200"_s);
    QCOMPARE(f.box.textColour, QColor(200, 0, 0));
    QCOMPARE(sampleText(dialog), QColor(200, 0, 0));
    dialog.done(QDialog::Accepted);
}

void SettingsTest::movingOneBackgroundBarMixesWithTheOthers()
{
    Fixture f;
    f.storeColours(ColourKeys::setColor, resetStored);
    frmset dialog(f.box, f.ini, f.answers.function());
    dialog.show();
    auto *green = child<QScrollBar>(&dialog, "HScroll5");
    green->setFocus();
    f.box.colourLog.clear();

    // Home sends the bar to its minimum, 0. With red and blue still at 255 the background becomes
    // 255,0,255.
    QTest::keyClick(green, Qt::Key_Home);

    QCOMPARE(child<QLabel>(&dialog, "Label13")->text(), u"0"_s);
    QCOMPARE(f.box.backgroundColour, QColor(255, 0, 255));
    QCOMPARE(sampleBackground(dialog), QColor(255, 0, 255));
    QCOMPARE(f.box.colourLog, QStringList({u"back 255,0,255"_s})); // the text colour is left alone
    dialog.done(QDialog::Accepted);
}

void SettingsTest::alignmentOptions()
{
    Fixture f;
    // The dialog does not mark the alignment the box already has: all three options start
    // unchecked although the text is centred.
    f.box.alignment = EditBox::Alignment::Center;
    // Left comes first and Center last, so each click changes the alignment, the first one
    // included. Option2 is the centred one and Option3 the right one. Ending at Center gives the
    // reopened dialog a known alignment to leave alone.
    const struct
    {
        const char *option;
        EditBox::Alignment box;
        Qt::Alignment sample;
    } options[] = {
        {"Option1", EditBox::Alignment::Left, Qt::AlignLeft},
        {"Option3", EditBox::Alignment::Right, Qt::AlignRight},
        {"Option2", EditBox::Alignment::Center, Qt::AlignHCenter},
    };
    {
        frmset dialog(f.box, f.ini, f.answers.function());
        dialog.show();
        for (const char *name : {"Option1", "Option2", "Option3"})
            QVERIFY2(!child<QRadioButton>(&dialog, name)->isChecked(), name);
        for (const auto &option : options) {
            QTest::mouseClick(child<QRadioButton>(&dialog, option.option), Qt::LeftButton);
            QCOMPARE(f.box.alignment, option.box);
            // The mask drops the vertical part of the label's alignment, which the options have
            // nothing to do with.
            QCOMPARE(child<QLabel>(&dialog, "Label2")->alignment() & Qt::AlignHorizontal_Mask,
                     option.sample);
        }
        dialog.done(QDialog::Accepted);
    }
    frmset reopened(f.box, f.ini, f.answers.function());
    for (const char *name : {"Option1", "Option2", "Option3"})
        QVERIFY2(!child<QRadioButton>(&reopened, name)->isChecked(), name);
    QCOMPARE(f.box.alignment, EditBox::Alignment::Center);
    reopened.done(QDialog::Accepted);
}

void SettingsTest::closingWritesWorkingColours_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("OK") << u"ok"_s;
    QTest::newRow("close box") << u"close"_s;
    QTest::newRow("Escape") << u"escape"_s;
}

void SettingsTest::closingWritesWorkingColours()
{
    QFETCH(QString, how);
    Fixture f;
    // A hand-edited "007" comes back in plain decimal form.
    f.storeColours(ColourKeys::setColor, {u"12"_s, u"007"_s, u"34"_s, u"56"_s, u"78"_s, u"90"_s});
    // Closing must leave this section alone, however the window is closed.
    f.storeColours(ColourKeys::sevColor, whiteOnBlackStored);
    // The box already has the stored colours, with hs4 to hs6 = 56, 78, 90 read as blue, green,
    // red and so giving 90,78,56. Opening and closing must then leave its look unchanged.
    f.box.textColour = QColor(12, 7, 34);
    f.box.backgroundColour = QColor(90, 78, 56);
    f.box.size = 12;
    f.box.alignment = EditBox::Alignment::Right;

    frmset dialog(f.box, f.ini, f.answers.function());
    dialog.show();
    // The three ways out share one result: the working colours are written and no question is
    // asked. Escape does not discard anything here.
    if (how == u"ok"_s)
        child<QPushButton>(&dialog, "Command2")->click();
    else if (how == u"close"_s)
        dialog.close();
    else
        QTest::keyClick(&dialog, Qt::Key_Escape);

    QVERIFY(!dialog.isVisible());
    QVERIFY(f.answers.asked.isEmpty());
    QCOMPARE(f.colours(ColourKeys::setColor),
             QStringList({u"12"_s, u"7"_s, u"34"_s, u"56"_s, u"78"_s, u"90"_s}));
    QCOMPARE(f.colours(ColourKeys::sevColor), whiteOnBlackStored);
    QCOMPARE(f.box.textColour, QColor(12, 7, 34));
    QCOMPARE(f.box.backgroundColour, QColor(90, 78, 56));
    QCOMPARE(f.box.size, 12.0);
    QCOMPARE(f.box.alignment, EditBox::Alignment::Right);
}

void SettingsTest::saveAnswered_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("Yes") << QMessageBox::Yes;
    QTest::newRow("No") << QMessageBox::No;
    QTest::newRow("Cancel") << QMessageBox::Cancel;
}

void SettingsTest::saveAnswered()
{
    QFETCH(QMessageBox::StandardButton, answer);
    Fixture f;
    f.storeColours(ColourKeys::setColor, resetStored);
    f.storeColours(ColourKeys::sevColor, whiteOnBlackStored);
    f.ini.SetIniValue(ColourKeys::sevColor, ColourKeys::flg, u"0"_s);
    frmset dialog(f.box, f.ini, f.answers.function());
    dialog.show();
    // Blue text on yellow.
    child<QScrollBar>(&dialog, "HScroll3")->setValue(255);
    child<QScrollBar>(&dialog, "HScroll4")->setValue(0);
    // Taken after the bars were moved and before the click, so the comparison further down speaks
    // of the question alone.
    const QByteArray before = f.fileBytes();
    f.answers.answer = answer;

    child<QPushButton>(&dialog, "Command1")->click();

    QCOMPARE(f.answers.asked.size(), 1);
    const Question &question = f.answers.asked.first();
    QCOMPARE(question.title, u"確認"_s);
    QCOMPARE(question.text, u"起動時の色彩に設定します。\r\nよろしいですか？"_s);
    QCOMPARE(question.buttons, Question::Buttons::YesNoCancel);
    QCOMPARE(question.icon, Question::Icon::Question);
    // File order again: hs3=255 is the blue of the text, hs4=0 the missing blue of the yellow
    // background.
    const QStringList blueOnYellow = {u"0"_s, u"0"_s, u"255"_s, u"0"_s, u"255"_s, u"255"_s};
    if (answer == QMessageBox::Yes) {
        QVERIFY(!dialog.isVisible());
        QCOMPARE(f.colours(ColourKeys::sevColor), blueOnYellow);
        QCOMPARE(f.value(ColourKeys::sevColor, ColourKeys::flg), u"1"_s);
        QCOMPARE(f.colours(ColourKeys::setColor), blueOnYellow);
        QCOMPARE(f.box.textColour, QColor(0, 0, 255));
        QCOMPARE(f.box.backgroundColour, QColor(255, 255, 0));
    } else {
        // No and Cancel act alike: the window stays open, nothing is written and the bars keep
        // their moved positions, so the user can go on choosing.
        QVERIFY(dialog.isVisible());
        QCOMPARE(f.fileBytes(), before);
        QCOMPARE(numberLabels(dialog),
                 QStringList({u"0"_s, u"0"_s, u"255"_s, u"255"_s, u"255"_s, u"0"_s}));
        dialog.done(QDialog::Accepted);
    }
}

void SettingsTest::saveWritesStartupColoursThenWorkingColours()
{
    Fixture f; // no Data.ini yet: every key is new and lands after the ones written before it
    frmset dialog(f.box, f.ini, f.answers.function());
    QVERIFY(f.fileBytes().isEmpty());

    child<QPushButton>(&dialog, "Command1")->click();

    // The order shows the path of a Yes: first the start-up colours, then the flag that goes with
    // them, then the working colours as the window closes.
    QCOMPARE(f.layout(), QStringList({u"[sevColor]"_s, u"hs1"_s, u"hs2"_s, u"hs3"_s, u"hs4"_s,
                                      u"hs5"_s, u"hs6"_s, u"flg"_s, u"[setColor]"_s, u"hs1"_s,
                                      u"hs2"_s, u"hs3"_s, u"hs4"_s, u"hs5"_s, u"hs6"_s}));
    // With no file the dialog starts at black on white, and those are the values that get stored.
    QCOMPARE(f.colours(ColourKeys::sevColor), resetStored);
    QCOMPARE(f.colours(ColourKeys::setColor), resetStored);
}

void SettingsTest::resetAnswered_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("Yes") << QMessageBox::Yes;
    QTest::newRow("No") << QMessageBox::No;
    QTest::newRow("Cancel") << QMessageBox::Cancel;
}

void SettingsTest::resetAnswered()
{
    QFETCH(QMessageBox::StandardButton, answer);
    Fixture f;
    f.storeColours(ColourKeys::sevColor, {u"0"_s, u"0"_s, u"255"_s, u"0"_s, u"255"_s, u"255"_s});
    f.ini.SetIniValue(ColourKeys::sevColor, ColourKeys::flg, u"1"_s);
    // The working colours start as blue on yellow too, so the reset has to change both sections,
    // and a section it skipped would show.
    f.storeColours(ColourKeys::setColor, {u"0"_s, u"0"_s, u"255"_s, u"0"_s, u"255"_s, u"255"_s});
    f.box.alignment = EditBox::Alignment::Center;
    f.box.size = 20;
    f.box.textColour = QColor(0, 0, 255);
    f.box.backgroundColour = QColor(255, 255, 0);
    const QByteArray before = f.fileBytes();
    f.answers.answer = answer;
    // Window colours unlike the stored reset values, to tell the two apart.
    const PlainAppearance system{QColor(20, 30, 40), QColor(230, 220, 210)};

    resetAppearance(nullptr, f.box, f.ini, f.answers.function(), system);

    QCOMPARE(f.answers.asked.size(), 1);
    const Question &question = f.answers.asked.first();
    QCOMPARE(question.title, u"確認"_s);
    QCOMPARE(question.text, u"起動時の色彩をリセットします。\r\nよろしいですか？"_s);
    QCOMPARE(question.buttons, Question::Buttons::YesNoCancel);
    QCOMPARE(question.icon, Question::Icon::Question);
    if (answer == QMessageBox::Yes) {
        QCOMPARE(f.box.alignment, EditBox::Alignment::Left);
        QCOMPARE(f.box.size, 9.0);
        // The box receives the window colours passed in, while the file receives plain black on
        // white. The two need not be the same, so both are checked.
        QCOMPARE(f.box.textColour, system.text);
        QCOMPARE(f.box.backgroundColour, system.background);
        QCOMPARE(f.value(ColourKeys::sevColor, ColourKeys::flg), u"0"_s);
        QCOMPARE(f.colours(ColourKeys::sevColor), resetStored);
        QCOMPARE(f.colours(ColourKeys::setColor), resetStored);
    } else {
        QCOMPARE(f.box.alignment, EditBox::Alignment::Center);
        QCOMPARE(f.box.size, 20.0);
        QCOMPARE(f.box.textColour, QColor(0, 0, 255));
        QCOMPARE(f.box.backgroundColour, QColor(255, 255, 0));
        QCOMPARE(f.fileBytes(), before);
    }
}

void SettingsTest::resetWritesTheFlagFirst()
{
    Fixture f;
    // Compare with the save from the appearance dialog, where the flag is written after the
    // colours. Both orders are fixed by these tests.
    resetAppearance(nullptr, f.box, f.ini, f.answers.function(), {Qt::black, Qt::white});
    // The flag comes first: it opens the file and stands before the colours of its section.
    QCOMPARE(f.layout(), QStringList({u"[sevColor]"_s, u"flg"_s, u"hs1"_s, u"hs2"_s, u"hs3"_s,
                                      u"hs4"_s, u"hs5"_s, u"hs6"_s, u"[setColor]"_s, u"hs1"_s,
                                      u"hs2"_s, u"hs3"_s, u"hs4"_s, u"hs5"_s, u"hs6"_s}));
}

void SettingsTest::resetThroughTheRealQuestionBox()
{
    Fixture f;
    f.storeColours(ColourKeys::sevColor, whiteOnBlackStored);
    f.box.textColour = QColor(1, 2, 3);
    f.box.backgroundColour = QColor(4, 5, 6);
    bool answered = false;
    QString shownText;
    // Armed first, because mnuVsetB() does not return until the message box has been answered.
    onNextModal(
        "QMessageBox",
        [&](QWidget *modal) {
            // The cast holds because onNextModal() has already checked the class name.
            auto *box = static_cast<QMessageBox *>(modal);
            shownText = box->windowTitle() + u'|' + box->text();
            box->button(QMessageBox::Yes)->click();
        },
        &answered);

    mnuVsetB(nullptr, f.box, f.ini, showQuestion);

    QVERIFY(answered);
    QCOMPARE(shownText, u"確認|起動時の色彩をリセットします。\r\nよろしいですか？"_s);
    // The menu command takes its colours from the application palette, Text and Base, where the
    // test above passed its own.
    QCOMPARE(f.box.textColour, QGuiApplication::palette().color(QPalette::Text));
    QCOMPARE(f.box.backgroundColour, QGuiApplication::palette().color(QPalette::Base));
    QCOMPARE(f.colours(ColourKeys::sevColor), resetStored);
}

void SettingsTest::emptyListRemovesTheSelection()
{
    Fixture f;
    f.box.content = u"xabcx"_s;
    // Start 1, length 3: "abc" is selected between the two x.
    f.box.setSelection(1, 3);
    usDic list(f.box, f.ini, f.answers.function());
    list.show();
    QCOMPARE(listRows(list), QStringList(10, QString()));

    // An empty phrase is still inserted. It replaces the selection with nothing, so "xabcx"
    // becomes "xx" with the caret at 1, and the list stays open.
    doubleClickRow(list, 4);

    QCOMPARE(f.box.content, u"xx"_s);
    QCOMPARE(f.box.selectionStart(), 1);
    QVERIFY(list.isVisible());
    list.done(QDialog::Rejected);
}

void SettingsTest::savedPhraseShowsAtOnceAndInsertsAtTheCaret()
{
    // The real windows, as the menu command opens them.
    Fixture f;
    f.box.content = u"ab"_s;
    // Length 0 makes this a caret between a and b and not a selection.
    f.box.setSelection(1, 0);
    bool listDriven = false;
    bool editorDriven = false;
    QStringList rowsAfterSave;
    onNextModal(
        "usDic",
        [&](QWidget *window) {
            auto &list = *static_cast<usDic *>(window);
            QCOMPARE(window->windowTitle(), u"ユーザー定型"_s);
            // The wait for the editor has to be armed before the click on Command1, since that
            // click blocks until the editor is closed. At this moment the list is the active modal
            // window, and the class name keeps the new wait from taking it.
            onNextModal(
                "usDicset",
                [&](QWidget *editor) {
                    // Text3 is slot 3: key lt3 in the file and row 2 in the list, which counts
                    // from 0.
                    child<QLineEdit>(editor, "Text3")->setText(u"よろしく"_s);
                    child<QPushButton>(editor, "Command1")->click();
                },
                &editorDriven);
            child<QPushButton>(window, "Command1")->click(); // returns when the editor has closed
            rowsAfterSave = listRows(list);
            doubleClickRow(list, 2);
            // The caret stands behind the first insertion, so the second phrase follows it. Two
            // phrases of 4 characters after a caret at 1 give 9.
            doubleClickRow(list, 2);
            child<QPushButton>(window, "Command2")->click();
        },
        &listDriven);

    mnuToolCust(nullptr, f.box, f.ini, showQuestion);

    QVERIFY(listDriven);
    QVERIFY(editorDriven);
    // value() gives an empty string if the rows were never collected, so the test fails with a
    // message and does not stop on an index.
    QCOMPARE(rowsAfterSave.value(2), u"よろしく"_s);
    QCOMPARE(f.box.content, u"aよろしくよろしくb"_s);
    QCOMPARE(f.box.selectionStart(), 9);
    QCOMPARE(f.value(PhraseKeys::usDic, u"lt3"_s), u"よろしく"_s);
}

void SettingsTest::cancelOrCloseBoxWritesNothing_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("キャンセル") << false;
    QTest::newRow("close box") << true;
}

void SettingsTest::cancelOrCloseBoxWritesNothing()
{
    QFETCH(bool, closeBox);
    Fixture f;
    f.ini.SetIniValue(PhraseKeys::usDic, u"lt1"_s, u"stored"_s);
    const QByteArray before = f.fileBytes();
    {
        usDicset editor(f.ini, f.answers.function());
        editor.show();
        QCOMPARE(child<QLineEdit>(&editor, "Text1")->text(), u"stored"_s);
        // One box with a stored phrase and one without are changed, so both an overwritten key and
        // a new one would show in the bytes.
        child<QLineEdit>(&editor, "Text1")->setText(u"edited"_s);
        child<QLineEdit>(&editor, "Text10")->setText(u"new"_s);
        if (closeBox)
            editor.close();
        else
            child<QPushButton>(&editor, "Command2")->click();
        QVERIFY(!editor.isVisible());
    }
    QCOMPARE(f.fileBytes(), before);
    // A new editor reads from the file again, which shows that the dropped edits were not kept
    // anywhere else either.
    usDicset reopened(f.ini, f.answers.function());
    QCOMPARE(child<QLineEdit>(&reopened, "Text1")->text(), u"stored"_s);
    QCOMPARE(child<QLineEdit>(&reopened, "Text10")->text(), QString());
}

void SettingsTest::savingTenEmptyBoxesWritesTenEmptyValues()
{
    Fixture f;
    // Half of the slots are filled, so the save meets phrases to be emptied as well as slots that
    // have no key yet.
    for (int slot = 1; slot <= 5; ++slot)
        f.ini.SetIniValue(PhraseKeys::usDic, PhraseKeys::slotKey(slot), u"phrase %1"_s.arg(slot));
    usDic list(f.box, f.ini, f.answers.function());
    {
        usDicset editor(f.ini, f.answers.function(), &list);
        for (int slot = 1; slot <= 5; ++slot)
            child<QLineEdit>(&editor, qPrintable(u"Text%1"_s.arg(slot)))->clear();
        child<QPushButton>(&editor, "Command1")->click();
    }
    // Slots 6 to 10 were never stored; they are written all the same.
    QStringList expectedLayout{u"[usDic]"_s};
    for (int slot = 1; slot <= 10; ++slot)
        expectedLayout << u"lt%1"_s.arg(slot);
    // The layout proves that the ten keys are there. The value checks after it could not, as a
    // missing key reads as empty too.
    QCOMPARE(f.layout(), expectedLayout);
    for (int slot = 1; slot <= 10; ++slot)
        QCOMPARE(f.value(PhraseKeys::usDic, PhraseKeys::slotKey(slot)), QString());
    // The list was filled before the editor saved and is not active in this test, so it is told to
    // read again.
    list.fillList();
    QCOMPARE(listRows(list), QStringList(10, QString()));
}

void SettingsTest::longPhraseIsStoredWholeAndReadBackShortened()
{
    Fixture f;
    // Two different letters make it visible where the text is cut: 254 characters are 150 a and
    // 104 b.
    const QString phrase = QString(150, u'a') + QString(150, u'b');
    {
        usDicset editor(f.ini, f.answers.function());
        child<QLineEdit>(&editor, "Text5")->setText(phrase);
        child<QPushButton>(&editor, "Command1")->click();
    }
    QVERIFY(f.fileBytes().contains(phrase.toLatin1()));

    const QString shortened = phrase.left(254);
    usDic list(f.box, f.ini, f.answers.function());
    QCOMPARE(listRows(list).value(4), shortened);
    usDicset editor(f.ini, f.answers.function());
    QCOMPARE(child<QLineEdit>(&editor, "Text5")->text(), shortened);
    // Saving without an edit writes what the box shows. The stored phrase shrinks from 300 to 254
    // characters, and the 46 behind the cut leave the file.
    child<QPushButton>(&editor, "Command1")->click();
    QVERIFY(!f.fileBytes().contains(phrase.toLatin1()));
    QVERIFY(f.fileBytes().contains("lt5=" + shortened.toLatin1() + "\r\n"));
}

void SettingsTest::japanesePhraseRoundTripsInCp932()
{
    Fixture f;
    const QString phrase = u"定型文～テスト"_s;
    {
        usDicset editor(f.ini, f.answers.function());
        child<QLineEdit>(&editor, "Text1")->setText(phrase);
        child<QPushButton>(&editor, "Command1")->click();
    }
    // Seven characters in two bytes each. The stored bytes are compared first, because a round
    // trip alone would also succeed with an encoding other readers of the file do not expect. The
    // ～ is 81 60 and has to come back as the same character.
    QVERIFY(f.fileBytes().contains(QByteArray::fromHex("92e88c5e95b68160836583588367")));
    usDic list(f.box, f.ini, f.answers.function());
    QCOMPARE(listRows(list).value(0), phrase);
}

void SettingsTest::phraseTheFileCannotHoldIsNotSaved()
{
    Fixture f;
    f.ini.SetIniValue(PhraseKeys::usDic, u"lt1"_s, u"stored"_s);
    const QByteArray before = f.fileBytes();
    usDicset editor(f.ini, f.answers.function());
    editor.show();
    // This phrase could be stored, but one that cannot holds back the whole save.
    child<QLineEdit>(&editor, "Text1")->setText(u"new"_s);
    child<QLineEdit>(&editor, "Text4")->setText(u"café 😀 é"_s);

    child<QPushButton>(&editor, "Command1")->click();

    QCOMPARE(f.answers.asked.size(), 1);
    QCOMPARE(f.answers.asked.first().buttons, Question::Buttons::Ok);
    // The message lists the characters that do not fit side by side. The space that stands between
    // é and 😀 in the phrase can be stored and so is not named.
    QVERIFY(f.answers.asked.first().text.contains(u"é😀"_s));
    QVERIFY(editor.isVisible());
    QCOMPARE(child<QLineEdit>(&editor, "Text4")->text(), u"café 😀 é"_s);
    QCOMPARE(f.fileBytes(), before); // not even the phrases that could be kept
    editor.reject();
}

void SettingsTest::listReReadsOnActivation()
{
    Fixture f;
    usDic list(f.box, f.ini, f.answers.function());
    QCOMPARE(listRows(list).value(9), QString());
    f.ini.SetIniValue(PhraseKeys::usDic, u"lt10"_s, u"later"_s);

    // Sent by hand, so the test needs no second window to take the activation away and give it
    // back. sendEvent() returns after the list has dealt with it.
    QEvent activation(QEvent::WindowActivate);
    QApplication::sendEvent(&list, &activation);

    QCOMPARE(listRows(list).value(9), u"later"_s);
}

void SettingsTest::doubleClickWithoutSelectionInsertsNothing()
{
    Fixture f;
    f.ini.SetIniValue(PhraseKeys::usDic, u"lt1"_s, u"phrase"_s);
    f.box.content = u"keep"_s;
    // The whole text is selected, so an insertion of any kind would replace it.
    f.box.setSelection(0, 4);
    usDic list(f.box, f.ini, f.answers.function());
    auto *phraseList = child<QListWidget>(&list, "usDicList");
    phraseList->clearSelection();

    // The signal is sent directly because a real double-click would select the row on its way.
    emit phraseList->itemDoubleClicked(phraseList->item(0));

    QCOMPARE(f.box.content, u"keep"_s);
    // The count also rules out a change that happened to put the same text back.
    QCOMPARE(f.box.changes, 0);
}

// Enter straight after opening, without an arrow key first, puts the first phrase in
// as a double-click does; the list stays open.
void SettingsTest::enterPicksTheFirstPhraseAtOnce()
{
    Fixture f;
    f.ini.SetIniValue(PhraseKeys::usDic, u"lt1"_s, u"一つ目"_s);
    f.ini.SetIniValue(PhraseKeys::usDic, u"lt2"_s, u"二つ目"_s);
    f.box.content = u"[]"_s;
    // A caret between the two brackets, so the place of the insertion shows in the result.
    f.box.setSelection(1, 0);
    usDic list(f.box, f.ini, f.answers.function());
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    QTest::keyClick(child<QListWidget>(&list, "usDicList"), Qt::Key_Return);

    QCOMPARE(f.box.content, u"[一つ目]"_s);
    // One key press must insert once, even if more than one handler could react to Enter.
    QCOMPARE(f.box.changes, 1);
    QVERIFY(list.isVisible());
    list.done(QDialog::Rejected);
}

// Builds the QApplication the widgets need and runs the class. The member functions defined below
// it take part all the same, as the class declaration above already names them.
QTEST_MAIN(SettingsTest)

// A phrase whose stored bytes end, or are cut at byte 254, inside a double-byte character:
// the editor shows it without the half character and saves it so, and the line behind it
// stays a line for Windows, whatever the file's line ends.
void SettingsTest::phraseCutInsideACharacterIsSavedWhole_data()
{
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("shown");
    const QByteArray a = "\x82\xA0"_ba; // あ
    // The first two rows end in a lone lead byte 82. The other two hold 253 x and a whole あ, 82
    // A0, of which a cut at byte 254 keeps just the 82. The last one adds 45 x for 253 + 2 + 45 =
    // 300 bytes. In each row the x must survive and the half character must not.
    const struct
    {
        const char *name;
        QByteArray stored;
        QString shown;
    } phrases[] = {
        {"253 bytes", QByteArray(252, 'x') + '\x82', QString(252, u'x')},
        {"254 bytes", QByteArray(253, 'x') + '\x82', QString(253, u'x')},
        {"255 bytes", QByteArray(253, 'x') + a, QString(253, u'x')},
        {"300 bytes", QByteArray(253, 'x') + a + QByteArray(45, 'x'), QString(253, u'x')},
    };
    const struct
    {
        const char *name;
        QByteArray bytes;
    } lineEnds[] = {{"CR LF", "\r\n"_ba}, {"LF", "\n"_ba}, {"CR", "\r"_ba}};
    // Four phrases by three line ends make twelve rows.
    for (const auto &phrase : phrases) {
        for (const auto &lineEnd : lineEnds) {
            QTest::addRow("%s, %s", phrase.name, lineEnd.name)
                << lineEnd.bytes << phrase.stored << phrase.shown;
        }
    }
}

void SettingsTest::phraseCutInsideACharacterIsSavedWhole()
{
    QFETCH(QByteArray, lineEnd);
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);
    Fixture f;
    // The key lt2 and the section sevColor stand behind the cut phrase on purpose: if the lone
    // lead byte swallowed its line end, the line after it would be lost.
    const QByteArray file = "[usDic]" + lineEnd + "lt1=" + stored + lineEnd + "lt2=second" +
                            lineEnd + "[sevColor]" + lineEnd + "flg=1" + lineEnd;
    // Written as raw bytes, because half a character cannot be passed in as a QString.
    QFile ini(f.ini.filePath());
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(file);
    ini.close();

    {
        usDicset editor(f.ini, f.answers.function());
        QCOMPARE(child<QLineEdit>(&editor, "Text1")->text(), shown);
        child<QPushButton>(&editor, "Command1")->click();
    }
    QVERIFY(f.answers.asked.isEmpty());
    QCOMPARE(f.value(PhraseKeys::usDic, u"lt1"_s), shown);
    QCOMPARE(f.value(PhraseKeys::usDic, u"lt2"_s), u"second"_s);
    QCOMPARE(f.value(ColourKeys::sevColor, ColourKeys::flg), u"1"_s);
    // The value checks use this program's own reader. This one looks at the bytes the way a reader
    // that pairs lead bytes would.
    QVERIFY(windowsSeesEveryLineEnd(f.fileBytes()));
}

// What Data.ini can keep depends on the file: a UTF-16 one keeps what CP932 cannot.
void SettingsTest::phraseEditorAsksTheFileWhatItKeeps()
{
    Fixture f;
    QFile ini(f.ini.filePath());
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // FF FE is the byte order mark of UTF-16 with the low byte first. A file holding nothing else
    // is enough to settle how it is written from then on.
    ini.write("\xFF\xFE"_ba);
    ini.close();
    const QString phrase = u"café 😀"_s;
    {
        usDicset editor(f.ini, f.answers.function());
        child<QLineEdit>(&editor, "Text2")->setText(phrase);
        child<QPushButton>(&editor, "Command1")->click();
    }
    QVERIFY(f.answers.asked.isEmpty());
    QCOMPARE(f.value(PhraseKeys::usDic, u"lt2"_s), phrase);
    // The mark is kept and the section follows with a zero byte after each character. The _ba
    // literal keeps its length, so the zeros inside do not end it.
    QVERIFY(f.fileBytes().startsWith("\xFF\xFE[\0u\0s\0D\0i\0c\0]\0\r\0\n\0"_ba));
}

void SettingsTest::startWithAProtectedDataIni_data()
{
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::addColumn<bool>("writeKept");
    QTest::newRow("read-only Data.ini in a writable folder") << false << false;
    QTest::newRow("Data.ini in a read-only folder") << true << true;
}

// The settings a user has are the ones read, wherever the program may write: a
// read-only Data.ini is read and stays as it is; beside a program whose folder the user
// cannot write, the user's own copy of it is read and written.
void SettingsTest::startWithAProtectedDataIni()
{
    QFETCH(bool, readOnlyFolder);
    QFETCH(bool, writeKept);
    // File permissions do not hold root back, so as root the test must act as another user. An
    // ordinary user is bound by them already and needs no switch.
    if (geteuid() == 0 && !AsOtherUser::nobody())
        QSKIP("no unprivileged user to run as");
    QTemporaryDir top;
    const QString program = top.filePath(u"program"_s);
    const QString config = top.filePath(u"config"_s);
    const QString programIni = program + u"/Data.ini"_s;
    // The temporary folder starts out closed to other users. In these hex digits 7 is read, write
    // and enter, 5 is read and enter; without the last 5 the other user could not reach the
    // folders inside.
    QVERIFY(QFile::setPermissions(top.path(), QFileDevice::Permissions(0x7755)));
    QVERIFY(QDir().mkdir(program) && QDir().mkdir(config));
    const QByteArray stored = "[sevColor]\r\nflg=1\r\nhs1=10\r\nhs2=20\r\nhs3=30\r\n"
                              "hs4=40\r\nhs5=50\r\nhs6=60\r\n[usDic]\r\nlt3=phrase\r\n"_ba;
    {
        QFile file(programIni);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(stored);
    }
    // The user's own folders and file, as the user who runs the program sees them.
    if (geteuid() == 0) {
        for (const QString &path : {program, programIni, config})
            QCOMPARE(chown(QFile::encodeName(path).constData(), AsOtherUser::nobody()->pw_uid,
                           AsOtherUser::nobody()->pw_gid),
                     0);
    }
    // 5 on the folder lets files be read but none be created or replaced; 4 on the file allows
    // reading alone.
    QVERIFY(QFile::setPermissions(readOnlyFolder ? program : programIni,
                                  QFileDevice::Permissions(readOnlyFolder ? 0x5555 : 0x4444)));
    const QByteArray savedConfigHome = qgetenv("XDG_CONFIG_HOME");
    // Points the user's configuration folder into the temporary one, so the real settings of
    // whoever runs the tests are neither read nor changed.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));

    // Results are collected here and compared later. A failed QCOMPARE returns at once, and doing
    // so before the environment and the permissions are restored would carry them over into later
    // tests.
    QString folder;
    ColourComponents colours{};
    bool written = false;
    QString readBack;
    {
        const AsOtherUser user;
        folder = settingsFolderFor(program);
        const Ini ini(folder);
        colours = readColourComponents(ini, ColourKeys::sevColor);
        // SetIniValue() reports failure as 0, which is what the read-only file must give.
        written = ini.SetIniValue(ColourKeys::setColor, u"hs1"_s, u"7"_s) != 0;
        readBack = ini.GetIniValue(ColourKeys::setColor, u"hs1"_s);
    }
    qputenv("XDG_CONFIG_HOME", savedConfigHome);
    // Write permission has to come back before the temporary folder is removed, since files cannot
    // be deleted from a folder that is read-only.
    QFile::setPermissions(program, QFileDevice::Permissions(0x7755));
    QFile::setPermissions(programIni, QFileDevice::Permissions(0x6644));

    QCOMPARE(folder, readOnlyFolder ? config + u"/tessera/"_s : program + u'/');
    QCOMPARE(colours, (ColourComponents{10, 20, 30, 40, 50, 60}));
    // The folder is read again from outside, to check what really reached the disk and that one
    // written value did not cost the others.
    const Ini ini(folder);
    RecordingEditBox box;
    ScriptedAnswers answers;
    usDic list(box, ini, answers.function());
    QCOMPARE(listRows(list).value(2), u"phrase"_s);

    QCOMPARE(written, writeKept);
    // With the read-only file the write fails and hs1 under setColor stays empty, since the stored
    // text has no such section.
    QCOMPARE(readBack, writeKept ? u"7"_s : QString());
    QCOMPARE(readColourComponents(ini, ColourKeys::sevColor),
             (ColourComponents{10, 20, 30, 40, 50, 60}));
    QCOMPARE(ini.GetIniValue(PhraseKeys::usDic, u"lt3"_s), u"phrase"_s);
    QFile file(programIni);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file beside the program stays the same to the byte in both rows, also where the write
    // succeeded, because that one went to the user's copy.
    QCOMPARE(file.readAll(), stored);
}

// Two windows with the phrase editor open at once over one Data.ini, the first saved
// first: the second one's save keeps what the first one changed and it did not.
void SettingsTest::twoEditorsKeepEachOthersPhrases_data()
{
    // Each edit is "slot=text".
    QTest::addColumn<QStringList>("firstEdits");
    QTest::addColumn<QStringList>("secondEdits");
    QTest::addColumn<QStringList>("stored");
    const QString three(300, u'3'); // stored longer than a read gives it
    // The long phrase in slot 3 is expected at 254 characters in the rows that leave it alone, as
    // the check reads through readPhrases().
    QTest::newRow("each changes another phrase")
        << QStringList{u"1=first"_s} << QStringList{u"2=second"_s}
        << QStringList{u"first"_s, u"second"_s, three.left(254)};
    QTest::newRow("both change one phrase: the later save wins")
        << QStringList{u"1=first"_s} << QStringList{u"1=second"_s}
        << QStringList{u"second"_s, u"two"_s, three.left(254)};
    QTest::newRow("the first empties a phrase")
        << QStringList{u"2="_s} << QStringList{u"1=second"_s}
        << QStringList{u"second"_s, QString(), three.left(254)};
    // The second editor still shows the 254 characters it read at the start. A save that wrote all
    // of its boxes would put them back over "first".
    QTest::newRow("the first changes a long phrase")
        << QStringList{u"3=first"_s} << QStringList{u"1=second"_s}
        << QStringList{u"second"_s, u"two"_s, u"first"_s};
    // Three phrases, six empty slots and "first" make up the ten.
    QTest::newRow("the first fills a slot never saved")
        << QStringList{u"10=first"_s} << QStringList{u"1=second"_s}
        << QStringList{u"second"_s, u"two"_s, three.left(254)} + QStringList(6, QString()) +
               QStringList{u"first"_s};
    // The second editor is saved as well, with no edit at all, and must not bring back the "two"
    // it had read.
    QTest::newRow("the second changes nothing")
        << QStringList{u"2=first"_s} << QStringList{}
        << QStringList{u"one"_s, u"first"_s, three.left(254)};
}

void SettingsTest::twoEditorsKeepEachOthersPhrases()
{
    QFETCH(QStringList, firstEdits);
    QFETCH(QStringList, secondEdits);
    QFETCH(QStringList, stored);
    Fixture f;
    f.ini.SetIniValue(PhraseKeys::usDic, u"lt1"_s, u"one"_s);
    f.ini.SetIniValue(PhraseKeys::usDic, u"lt2"_s, u"two"_s);
    f.ini.SetIniValue(PhraseKeys::usDic, u"lt3"_s, QString(300, u'3'));
    // A second Ini on the same folder stands for the other window, so the two editors share
    // nothing but the file.
    const Ini otherWindow(f.dir.path());
    usDicset first(f.ini, f.answers.function());
    // Both editors must be built before either one saves. Each then holds the old phrases, which
    // is the situation being tested.
    usDicset second(otherWindow, f.answers.function());
    for (auto [editor, edits] : {std::pair{&first, firstEdits}, std::pair{&second, secondEdits}}) {
        for (const QString &edit : edits) {
            // "10=first" goes to Text10 with the text "first"; "2=" gives an empty text and so
            // clears Text2.
            const QString box = u"Text"_s + edit.section(u'=', 0, 0);
            child<QLineEdit>(editor, qPrintable(box))->setText(edit.section(u'=', 1));
        }
        child<QPushButton>(editor, "Command1")->click();
    }
    QVERIFY(f.answers.asked.isEmpty());
    // Rows may leave out empty slots at the end; they are filled up here to the full number before
    // the comparison.
    while (stored.size() < PhraseKeys::slotCount)
        stored << QString();
    const Phrases phrases = readPhrases(f.ini);
    QCOMPARE(QStringList(phrases.begin(), phrases.end()), stored);
}

// A writer that hangs with Data.ini's lock holds the program up once, for the 2 seconds
// one write waits, not once per value: start-up and closing write six colours each.
void SettingsTest::hungLockHolderHoldsUpTheRunOnce()
{
    using namespace ColourKeys;
    Fixture f;
    f.storeColours(sevColor, whiteOnBlackStored);
    // Holds the lock until the end of the test, so the writes below never find it free.
    const LockHolder hung(f.dir.filePath(u".Data.ini.lock"_s));
    QVERIFY(hung.holding());

    QElapsedTimer clock;
    // Started after the lock is taken, so the time to set up the holder is not counted.
    clock.start();
    // As the window starts ...
    f.value(sevColor, flg);
    writeColourComponents(f.ini, setColor, readColourComponents(f.ini, sevColor));
    const QStringList started = f.colours(setColor);
    // ... and closes.
    writeColourComponents(f.ini, setColor, resetValues);
    const qint64 waited = clock.elapsed();

    // A wait that runs out must not cost any values: the colours read back are the ones written,
    // although the lock was never let go.
    QCOMPARE(started, whiteOnBlackStored);
    QCOMPARE(f.colours(setColor), resetStored);
    // Twelve values are written. One wait of 2 seconds leaves half a second for the rest; a second
    // wait would already bring the total to 4 seconds, and one per value to 24.
    QVERIFY2(waited < 2500, qPrintable(u"start-up and close took %1 ms"_s.arg(waited)));
}

#include "tst_settings.moc"
