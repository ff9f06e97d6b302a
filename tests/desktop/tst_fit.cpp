// Every window at the interface fonts users set, each text measured against the room
// its control gets.

#include "desktoptests.h"
#include "desktopwindows.h"

#include "aids/T_koto.h"
#include "aids/t_kao.h"
#include "app/comdlgfile.h"
#include "app/fonts.h"
#include "app/texts.h"
#include "common/dialogframe.h"
#include "common/questionbox.h"
#include "settings/settingstexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The part of a widget that shows: a control may overhang its parent's edge.
QRect shownRect(const QWidget *widget)
{
    QRect shown = widget->rect();
    // Each ancestor's rectangle is moved into the widget's own coordinates before the
    // intersection. A label 100 wide at x 150 in a parent 200 wide meets a rectangle from -150 to
    // 49, which leaves 50 pixels shown. The walk stops at a window, since a window is not clipped
    // by its owner.
    for (const QWidget *w = widget; w->parentWidget() && !w->isWindow(); w = w->parentWidget())
        shown &= w->parentWidget()->rect().translated(-widget->mapTo(w->parentWidget(), QPoint()));
    return shown;
}

QString plain(QString caption)
{
    // The access key marker takes no room on screen: "&File" is measured as "File".
    return caption.remove(QRegularExpression(u"&(?=.)"_s));
}

// The size a control's text needs; an empty size for a control without text.
QSize textNeed(const QWidget *widget)
{
    const QFontMetrics metrics = widget->fontMetrics();
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        if (label->text().isEmpty())
            return {};
        // A wrapping label can take any width, so only its height at the present width counts;
        // width 0 never fails the comparison.
        if (label->wordWrap())
            return {0, label->heightForWidth(label->width())};
        return label->sizeHint();
    }
    // A push button's text with the style's margins; styles may also give every button a
    // least width, which the text does not need.
    if (const auto *button = qobject_cast<const QPushButton *>(widget)) {
        const int margin = widget->style()->pixelMetric(QStyle::PM_ButtonMargin);
        return {metrics.horizontalAdvance(plain(button->text())) + margin,
                metrics.height() + margin};
    }
    // Other buttons, such as option buttons, use their size hint, which includes the indicator
    // beside the text. This has to follow the push button case, because a QPushButton is a
    // QAbstractButton too.
    if (qobject_cast<const QAbstractButton *>(widget))
        return widget->sizeHint();
    if (const auto *group = qobject_cast<const QGroupBox *>(widget))
        return {metrics.horizontalAdvance(plain(group->title())), metrics.height()};
    // A default QSize is -1 by -1, so even a widget clipped to nothing passes when it has no text.
    return {};
}

// The interface font at `points`, as a user sets it on the desktop.
void setInterfacePoints(int points)
{
    QFont font = QApplication::font();
    font.setPointSize(points);
    QApplication::setFont(font);
}

// How the interface font reaches the program: from the desktop as it starts, or through
// qt6ct, which sets its font as the program starts and once more from the program's
// first pass through the event loop, when the first window is already built.
enum class FontSource { Desktop, Qt6ct };

} // namespace

Q_DECLARE_METATYPE(FontSource)

void FitTest::initTestCase()
{
    // The application font is shared by the whole process and everyTextFits changes it, so it is
    // saved here for cleanupTestCase to put back.
    m_font = QApplication::font();
    installJapaneseFonts();
}

void FitTest::cleanupTestCase()
{
    QApplication::setFont(m_font);
}

void FitTest::cleanup()
{
    // Runs after each data row, so a modal dialog left open fails the row that left it.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void FitTest::everyTextFits_data()
{
    QTest::addColumn<WindowFactory>("make");
    QTest::addColumn<int>("points");
    QTest::addColumn<FontSource>("source");
    for (const WindowCase &window : windows()) {
        for (int points : {9, 10, 11, 12, 14}) {
            QTest::addRow("%s at %d pt", window.name, points)
                << window.make << points << FontSource::Desktop;
            QTest::addRow("%s at %d pt through qt6ct", window.name, points)
                << window.make << points << FontSource::Qt6ct;
        }
    }
}

void FitTest::everyTextFits()
{
    QFETCH(WindowFactory, make);
    QFETCH(int, points);
    QFETCH(FontSource, source);
    // The desktop's font, which the program completes as it starts.
    QFont desktopFont = m_font;
    desktopFont.setPointSize(points);
    QApplication::setFont(desktopFont);
    installJapaneseFonts();
    Fixture f;
    const std::unique_ptr<QWidget> window = showWindow(f, make);
    if (source == FontSource::Qt6ct) {
        QApplication::setFont(desktopFont);
        QCoreApplication::processEvents();
    }

    // Every fault of the window at once, each naming the control and its text.
    QStringList faults;
    for (const QWidget *widget : window->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(window.get()))
            continue;
        const QSize need = textNeed(widget);
        const QSize shown = shownRect(widget).size();
        if (shown.width() < need.width() || shown.height() < need.height()) {
            faults << u"%1 \"%2\" shows %3 x %4, needs %5 x %6"_s.arg(widget->objectName())
                          .arg(widget->property("text").toString() +
                               widget->property("title").toString())
                          .arg(shown.width())
                          .arg(shown.height())
                          .arg(need.width())
                          .arg(need.height());
        }
    }

    // The window manager's title bar shows the whole title.
    const int titleNeed = titleBarWidth(window->windowTitle(), QApplication::font());
    if (window->width() < titleNeed) {
        faults << u"title \"%1\" shows in %2, needs %3"_s.arg(window->windowTitle())
                      .arg(window->width())
                      .arg(titleNeed);
    }

    // Every menu title shows on the bar, none behind the bar's extension button.
    for (const QMenuBar *bar : window->findChildren<QMenuBar *>()) {
        const auto *extension = bar->findChild<QToolButton *>(u"qt_menubar_ext_button"_s);
        if (extension && extension->isVisibleTo(bar))
            faults << u"the menu bar, %1 wide, needs its extension button"_s.arg(bar->width());
        for (QAction *menu : bar->actions()) {
            const QRect title = bar->actionGeometry(menu);
            if (title.isEmpty() || !bar->rect().contains(title))
                faults << u"menu %1 is hidden"_s.arg(menu->text());
        }
    }

    // Rows of text show whole across their list, and every row is a line high.
    for (const QListWidget *list : window->findChildren<QListWidget *>()) {
        const QFontMetrics metrics = list->fontMetrics();
        const int textMargin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
        for (int row = 0; row < list->count(); ++row) {
            const QListWidgetItem *item = list->item(row);
            if (list->visualItemRect(item).height() < metrics.height() ||
                metrics.horizontalAdvance(item->text()) + 2 * textMargin >
                    list->viewport()->width())
                faults << u"%1 row \"%2\" is cut"_s.arg(list->objectName(), item->text());
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
}

void FitTest::fileDialogShowsEveryColumn()
{
    // A folder with a document in it, where the dialog opens.
    QTemporaryDir folder;
    QFile document(folder.filePath(u"手紙.txt"_s));
    QVERIFY(document.open(QIODevice::WriteOnly));
    document.write(QByteArray(123456, 'x'));
    document.close();
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder.path());

    QStringList faults;
    // Turns true only once the callback has measured the columns, so an empty fault list from a
    // callback that never ran does not count as a pass.
    bool answered = false;
    // Queued before choose is called, so that it runs in the event loop of the open dialog; the
    // reject at its end lets choose return.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        auto *view = dialog ? dialog->findChild<QTreeView *>(u"treeView"_s) : nullptr;
        if (!view) {
            faults << u"no file dialog with a detail view"_s;
            return;
        }
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Rows may arrive after the dialog shows, so this keeps processing events until there is
        // one to measure.
        QTRY_VERIFY(view->model()->rowCount(view->rootIndex()) > 0);
        const QModelIndex row = view->model()->index(0, 0, view->rootIndex());
        const QHeaderView *header = view->header();
        const QFontMetricsF metrics(view->font());
        const int textMargin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
        for (int column = 1; column < header->count(); ++column) {
            const QString text = row.siblingAtColumn(column).data().toString();
            // The fractional advance is rounded up so that part of a pixel still counts: 81.3 with
            // a margin of 3 needs 88.
            const int need = int(std::ceil(metrics.horizontalAdvance(text))) + 2 * textMargin;
            const int left = header->sectionViewportPosition(column);
            const int width = header->sectionSize(column);
            // A column fails if its text is wider than its section or if the section runs past the
            // view's right edge. One starting at 300 and 120 wide fails in a view 400 wide, even
            // when its text fits.
            if (need > width || left + width > view->viewport()->width())
                faults << u"column %1 \"%2\" shows %3 of %4 at %5 in a view %6 wide"_s.arg(column)
                              .arg(text)
                              .arg(width)
                              .arg(need)
                              .arg(left)
                              .arg(view->viewport()->width());
        }
        answered = true;
        dialog->reject();
    });
    ComdlgFile chooser;
    chooser.choose(nullptr, ComdlgFile::Mode::Open);
    // Restored before the checks, because a failing QVERIFY returns at once and would leave the
    // process in a folder that QTemporaryDir is about to delete.
    QDir::setCurrent(previous);
    QVERIFY(answered);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
}

void FitTest::listsFillTheirWindowAcross_data()
{
    QTest::addColumn<WindowFactory>("make");
    QTest::addColumn<QStringList>("controls");
    QTest::addColumn<int>("points");
    // Windows that may be wider than their rows need, for their title.
    for (int points : {9, 14}) {
        QTest::addRow("t_kao at %d pt", points)
            << tool<t_kao>() << QStringList{u"ListKao"_s} << points;
        QTest::addRow("T_koto at %d pt", points)
            << tool<T_koto>() << QStringList{u"kotowaza"_s, u"imi"_s} << points;
    }
}

void FitTest::listsFillTheirWindowAcross()
{
    QFETCH(WindowFactory, make);
    QFETCH(QStringList, controls);
    QFETCH(int, points);
    setInterfacePoints(points);
    Fixture f;
    const std::unique_ptr<QWidget> window = showWindow(f, make);

    // No strip of bare window beside a list.
    for (const QString &name : controls) {
        const auto *control = window->findChild<QWidget *>(name);
        QVERIFY2(control, qPrintable(name));
        QCOMPARE(control->x(), 0);
        QCOMPARE(control->width(), window->width());
    }
}

void FitTest::placedDialogStretchesForItsTitle()
{
    setInterfacePoints(9);
    // Drawn narrower than its title: one short button placed by position.
    QDialog dialog;
    dialog.setWindowTitle(u"題名が窓よりずっと長い小さな窓"_s);
    auto *button = new QPushButton(u"OK"_s, &dialog);
    button->setGeometry(60, 10, 30, 24);
    setFixedDialogFrame(dialog, QSize(100, 44));

    const int needed = titleBarWidth(dialog.windowTitle(), QApplication::font());
    QVERIFY2(
        dialog.width() >= needed,
        qPrintable(u"the dialog is %1 wide, its title needs %2"_s.arg(dialog.width()).arg(needed)));
    // Stretched as a whole, across only: the button keeps its place in the arrangement,
    // from 60 to 90 hundredths of the width, give or take the pixel of rounding.
    const double across = dialog.width() / 100.0;
    QVERIFY(std::abs(button->x() - 60 * across) <= 1);
    QVERIFY(std::abs(button->x() + button->width() - 90 * across) <= 1);
    QCOMPARE(dialog.height(), 44);
}

Q_DECLARE_METATYPE(Question)

void FitTest::messageBoxShowsItsWholeTitle_data()
{
    QTest::addColumn<Question>("question");
    QTest::addColumn<int>("points");
    // The program's titles, most of them over a text narrower than the title.
    const struct
    {
        const char *name;
        Question question;
    } boxes[] = {
        {"file information of an untitled document",
         {Texts::fileInformationTitle, Texts::characterCountLabel + u"0\n"_s + Texts::untitled,
          Question::Buttons::Ok, Question::Icon::Information}},
        {"confirmation of one line",
         {Question::confirmTitle, u"保存しますか？"_s, Question::Buttons::YesNo,
          Question::Icon::Question}},
        {"error",
         {Texts::errorTitle, Texts::openFailed, Question::Buttons::Ok, Question::Icon::Warning}},
        {"long title over a short text",
         {SettingsTexts::usDicsetCaption, u"「」"_s, Question::Buttons::Ok,
          Question::Icon::Warning}},
    };
    for (const auto &box : boxes) {
        for (int points : {9, 11, 14})
            QTest::addRow("%s at %d pt", box.name, points) << box.question << points;
    }
}

void FitTest::messageBoxShowsItsWholeTitle()
{
    QFETCH(Question, question);
    QFETCH(int, points);
    setInterfacePoints(points);

    // The box as it shows while the program waits for an answer.
    int shown = -1;
    int needed = 0;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (QTest::qWaitForWindowExposed(box)) {
            shown = box->width();
            needed = titleBarWidth(question.title, box->font());
        }
        box->reject();
    });
    showQuestion(nullptr, question);
    QVERIFY2(shown >= 0, "no message box showed");
    QVERIFY2(shown >= needed,
             qPrintable(u"the box is %1 wide, its title needs %2"_s.arg(shown).arg(needed)));
}

static RegisterTest<FitTest> registerFitTest;
