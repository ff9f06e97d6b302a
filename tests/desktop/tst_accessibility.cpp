// Every window constructed for real and read through Qt's accessibility interface, as
// AT-SPI hands it to a screen reader, and driven with the keyboard alone.

#include "desktoptests.h"
#include "desktopwindows.h"

#include "aids/T_glf.h"
#include "aids/T_koto.h"
#include "aids/emoticons.h"
#include "aids/proverbs.h"
#include "aids/t_kao.h"
#include "aids/t_sen.h"
#include "app/about.h"
#include "app/mainwindow.h"
#include "readme/w_rm.h"
#include "settings/frmset.h"
#include "settings/ini.h"
#include "settings/phrases.h"
#include "settings/usdic.h"
#include "settings/usdicset.h"
#include "tests/support/fakeeditbox.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

void addWindowRows()
{
    QTest::addColumn<WindowFactory>("make");
    for (const WindowCase &window : windows())
        QTest::newRow(window.name) << window.make;
}

QString withoutAccessKeyMarker(QString caption)
{
    return caption.replace(QRegularExpression(u"&(.)"_s), u"\\1"_s);
}

QString accessibleName(QWidget *control)
{
    return QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name);
}

// The labels that AT-SPI reports as labelling `control`.
QList<QObject *> labelsOf(QWidget *control)
{
    QList<QObject *> labels;
    const auto relations =
        QAccessible::queryAccessibleInterface(control)->relations(QAccessible::Label);
    for (const auto &[other, relation] : relations)
        labels << other->object();
    return labels;
}

// What a screen reader calls a control: its name, or for a combo box, which Qt names by
// its text on Linux, the captions of the labels it is labelled by.
QString identity(QWidget *control)
{
    if (!qobject_cast<QComboBox *>(control))
        return accessibleName(control);
    QStringList captions;
    for (QObject *label : labelsOf(control))
        captions << withoutAccessKeyMarker(qobject_cast<QLabel *>(label)->text());
    return captions.join(u' ');
}

// Controls a user works with, leaving out the parts of compound ones (the line edit of
// an editable combo box, the scroll bars of a list or an edit area).
bool isControl(QWidget *widget)
{
    for (QWidget *above = widget->parentWidget(); above; above = above->parentWidget()) {
        if (qobject_cast<QComboBox *>(above) || qobject_cast<QAbstractScrollArea *>(above) ||
            qobject_cast<QMenuBar *>(above))
            return false;
    }
    return qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget) ||
           qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractItemView *>(widget) ||
           qobject_cast<QAbstractSlider *>(widget) || qobject_cast<QPlainTextEdit *>(widget);
}

// The control that has the focus when `focused` does: a combo box for its line edit.
QWidget *controlOf(QWidget *focused)
{
    for (QWidget *w = focused; w; w = w->parentWidget()) {
        if (isControl(w))
            return w;
    }
    return focused;
}

} // namespace

void AccessibilityTest::cleanup()
{
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
}

void AccessibilityTest::labelledControlsCarryTheirCaption_data()
{
    addWindowRows();
}

void AccessibilityTest::labelledControlsCarryTheirCaption()
{
    QFETCH(WindowFactory, make);
    Fixture f;
    const std::unique_ptr<QWidget> window = showWindow(f, make);

    // Labels that caption nothing: status lines, headings, numbers, samples and hints.
    static const QMap<QString, QStringList> uncaptioning = {
        {u"main"_s, {u"title"_s, u"txtlong"_s}},
        {u"About"_s, {u"Label1"_s, u"Label4"_s}},
        {u"frmset"_s,
         {u"Label16"_s, u"Label15"_s, u"Label3"_s, u"Label4"_s, u"Label5"_s, u"Label12"_s,
          u"Label13"_s, u"Label14"_s, u"Label2"_s}},
        {u"usDic"_s, {u"Label1"_s}},
        {u"w_rm"_s, {u"Label16"_s, u"Label17"_s}},
    };
    int captions = 0;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (label->text().isEmpty())
            continue; // a picture
        QWidget *control = label->buddy();
        if (!control) {
            QVERIFY2(uncaptioning.value(window->objectName()).contains(label->objectName()),
                     qPrintable(label->objectName() + u" captions no control"_s));
            continue;
        }
        ++captions;
        // On Linux Qt names a combo box by its text and hands its caption to AT-SPI as
        // the label it is labelled by, which is what screen readers read there; a button
        // keeps its own text as its name and is labelled by its group's caption.
        if (qobject_cast<QComboBox *>(control) || qobject_cast<QAbstractButton *>(control))
            QVERIFY2(labelsOf(control).contains(label), qPrintable(control->objectName()));
        else if (qobject_cast<QScrollBar *>(control)) // the colour before the component
            QVERIFY2(accessibleName(control).endsWith(u' ' + label->text()),
                     qPrintable(accessibleName(control)));
        else
            QCOMPARE(accessibleName(control), withoutAccessKeyMarker(label->text()));
    }

    // Names and descriptions from elsewhere than a buddy: the window's caption for its
    // one list, the colour of a bar, the caption of the date for its later parts.
    struct Text
    {
        const char *control;
        QAccessible::Text kind;
        QString expected;
    };
    static const QMap<QString, QList<Text>> otherTexts = {
        {u"t_kao"_s, {{"ListKao", QAccessible::Name, u"顔文字"_s}}},
        {u"T_koto"_s, {{"kotowaza", QAccessible::Name, u"極小ことわざ辞典"_s}}},
        {u"usDic"_s,
         {{"usDicList", QAccessible::Name, u"ユーザー定型"_s},
          {"usDicList", QAccessible::Description,
           u"ダブルクリックによりテキストに出力できます。"_s}}},
        {u"frmset"_s,
         {{"HScroll1", QAccessible::Description, u"文字色"_s},
          {"HScroll1", QAccessible::Name, u"文字色 Red"_s},
          {"HScroll4", QAccessible::Name, u"背景色 Blue"_s},
          {"HScroll4", QAccessible::Description, u"背景色"_s}}},
        {u"w_rm"_s,
         {{"Combo2", QAccessible::Description, u"製作日"_s},
          {"Combo3", QAccessible::Description, u"製作日"_s},
          {"Frame2", QAccessible::Name, u"免責事項"_s},
          {"Frame2", QAccessible::Description, u"いかなる責任を"_s}}},
    };
    for (const Text &text : otherTexts.value(window->objectName())) {
        auto *control = window->findChild<QWidget *>(QString::fromLatin1(text.control));
        QVERIFY2(control, text.control);
        QCOMPARE(QAccessible::queryAccessibleInterface(control)->text(text.kind), text.expected);
    }

    static const QMap<QString, int> captionCounts = {
        {u"frmset"_s, 8},     {u"t_sen"_s, 2},      {u"T_glf"_s, 6},   {u"w_rm"_s, 22},
        {u"ComdlgFile"_s, 4}, {u"FindWindow"_s, 2}, {u"GoToLine"_s, 1}};
    QCOMPARE(captions, captionCounts.value(window->objectName()));
}

void AccessibilityTest::optionsCarryTheirGroupsCaption_data()
{
    addWindowRows();
}

// A screen reader reads an option button with the caption of its group: the group box's
// title, or the label beside the group box.
void AccessibilityTest::optionsCarryTheirGroupsCaption()
{
    QFETCH(WindowFactory, make);
    Fixture f;
    const std::unique_ptr<QWidget> window = showWindow(f, make);
    QStringList faults;
    for (QRadioButton *option : window->findChildren<QRadioButton *>()) {
        const QString caption = accessibleName(option->parentWidget());
        QStringList labels;
        for (QObject *label : labelsOf(option))
            labels << QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
        if (caption.isEmpty() || !labels.contains(caption))
            faults << u"%1 of group \"%2\" is labelled by \"%3\""_s.arg(
                option->objectName(), caption, labels.join(u", "_s));
        if (accessibleName(option) != withoutAccessKeyMarker(option->text()))
            faults << option->objectName() + u" is named "_s + accessibleName(option);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
}

void AccessibilityTest::everyControlHasItsOwnName_data()
{
    addWindowRows();
}

void AccessibilityTest::everyControlHasItsOwnName()
{
    QFETCH(WindowFactory, make);
    Fixture f;
    const std::unique_ptr<QWidget> window = showWindow(f, make);
    QMap<QString, QString> controlByName;
    QStringList faults;
    for (QWidget *control : window->findChildren<QWidget *>()) {
        if (!isControl(control) || !control->isVisible())
            continue;
        const QString name = identity(control);
        if (name.isEmpty())
            faults << control->objectName() + u" has no name"_s;
        else if (controlByName.contains(name))
            faults << control->objectName() + u" has the name of "_s + controlByName[name] +
                          u": "_s + name;
        controlByName.insert(name, control->objectName());
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
}

void AccessibilityTest::tabReachesEveryControl_data()
{
    addWindowRows();
}

void AccessibilityTest::tabReachesEveryControl()
{
    QFETCH(WindowFactory, make);
    Fixture f;
    const std::unique_ptr<QWidget> window = showWindow(f, make);
    QWidget *first = QApplication::focusWidget();
    QVERIFY(first);

    QSet<QWidget *> reached{controlOf(first)};
    for (int presses = 0; presses < 100; ++presses) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == first)
            break;
        reached << controlOf(QApplication::focusWidget());
    }
    QCOMPARE(QApplication::focusWidget(), first);

    for (QWidget *control : window->findChildren<QWidget *>()) {
        if (!isControl(control) || !control->isVisible())
            continue;
        if (reached.contains(control))
            continue;
        // Tab enters a group of option buttons at its chosen one; the arrow keys move
        // within the group.
        auto *option = qobject_cast<QRadioButton *>(control);
        const bool groupReached =
            option && std::any_of(reached.cbegin(), reached.cend(), [option](QWidget *w) {
                return qobject_cast<QRadioButton *>(w) &&
                       w->parentWidget() == option->parentWidget();
            });
        QVERIFY2(groupReached, qPrintable(control->objectName() + u" is not reached with Tab"_s));
    }
}

void AccessibilityTest::enterPicksTheSelectedRow_data()
{
    QTest::addColumn<WindowFactory>("make");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QTestEventList>("keys");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<bool>("closes");

    const struct
    {
        const char *name;
        WindowFactory make;
        QString list;
        QString first;
        int row;
        QString atRow;
        bool closes;
    } lists[] = {
        {"emoticon", tool<t_kao>(), u"ListKao"_s, emoticons[0].toString(), 12,
         emoticons[12].toString(), true},
        {"proverb", tool<T_koto>(), u"kotowaza"_s, proverbs[0].proverb.toString(), 2,
         proverbs[2].proverb.toString(), true},
        {"user phrase",
         [](Fixture &f) {
             writePhrases(f.ini, {u"一つ目"_s, u"二つ目"_s});
             return std::make_unique<usDic>(f.box, f.ini, f.ask);
         },
         u"usDicList"_s, u"一つ目"_s, 1, u"二つ目"_s, false},
    };
    for (const auto &l : lists) {
        QTest::addRow("%s, the row it opens on", l.name)
            << l.make << l.list << QTestEventList() << l.first << l.closes;
        QTestEventList down;
        for (int i = 0; i < l.row; ++i)
            down.addKeyClick(Qt::Key_Down);
        QTest::addRow("%s, a row moved to with the arrow keys", l.name)
            << l.make << l.list << down << l.atRow << l.closes;
        // The row stays current; nothing is picked.
        QTestEventList clear;
        clear.addKeyClick(Qt::Key_Space, Qt::ControlModifier);
        QTest::addRow("%s, the selection cleared with Ctrl+Space", l.name)
            << l.make << l.list << clear << QString() << false;
    }
}

void AccessibilityTest::enterPicksTheSelectedRow()
{
    QFETCH(WindowFactory, make);
    QFETCH(QString, list);
    QFETCH(QTestEventList, keys);
    QFETCH(QString, inserted);
    QFETCH(bool, closes);
    Fixture f;
    const std::unique_ptr<QWidget> window = showWindow(f, make);
    auto *rows = window->findChild<QListWidget *>(list);
    QVERIFY(rows);
    rows->setFocus();

    // The list opens on its first row, current and selected, so that Enter picks it.
    QCOMPARE(rows->currentRow(), 0);
    QVERIFY(rows->currentItem()->isSelected());
    keys.simulate(rows);
    if (inserted.isNull())
        QVERIFY(rows->selectedItems().isEmpty());
    QTest::keyClick(rows, Qt::Key_Return);
    QCOMPARE(f.box.content, inserted);
    QCOMPARE(f.box.changes, inserted.isNull() ? 0 : 1);
    QCOMPARE(window->isVisible(), !closes);
}

void AccessibilityTest::arrowKeysMoveTheColourBars()
{
    Fixture f;
    frmset window(f.box, f.ini, f.ask);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *bar = window.findChild<QScrollBar *>(u"HScroll1"_s);
    auto *number = window.findChild<QLabel *>(u"Label3"_s);
    bar->setFocus();
    // Keys and the value each leaves, as a Windows scroll bar moves.
    const std::pair<Qt::Key, int> steps[] = {
        {Qt::Key_Right, 1},     {Qt::Key_Down, 2},  {Qt::Key_Left, 1},     {Qt::Key_Up, 0},
        {Qt::Key_PageDown, 20}, {Qt::Key_End, 255}, {Qt::Key_PageUp, 235}, {Qt::Key_Home, 0},
    };
    for (const auto &[key, value] : steps) {
        QTest::keyClick(bar, key);
        QCOMPARE(number->text(), QString::number(value));
        QCOMPARE(f.box.textColour, QColor(value, 0, 0));
    }
    window.reject();
}

void AccessibilityTest::accessKeysOpenTheMenus_data()
{
    QTest::addColumn<WindowFactory>("make");
    for (const WindowCase &window : windows()) {
        if (qstrcmp(window.name, "main") == 0 || qstrcmp(window.name, "w_rm") == 0)
            QTest::newRow(window.name) << window.make;
    }
}

void AccessibilityTest::accessKeysOpenTheMenus()
{
    QFETCH(WindowFactory, make);
    Fixture f;
    const std::unique_ptr<QWidget> window = showWindow(f, make);
    auto *bar = window->findChild<QMenuBar *>();
    QVERIFY(bar);
    QVERIFY(!bar->actions().isEmpty());
    for (QAction *menu : bar->actions()) {
        const QKeySequence key = QKeySequence::mnemonic(menu->text());
        QVERIFY2(!key.isEmpty(), qPrintable(menu->text()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key[0].key()), Qt::AltModifier);
        QTRY_COMPARE(QApplication::activePopupWidget(), menu->menu());
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QTRY_COMPARE(QApplication::activePopupWidget(), nullptr);
    }
}

static RegisterTest<AccessibilityTest> registerAccessibilityTest;
