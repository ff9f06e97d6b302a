#include "dialogframe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Shown controls placed by position: straight on the dialog or in a frame on it, with
// no layout on the way.
bool placedByPosition(const QWidget *widget, const QDialog &dialog)
{
    if (widget->isWindow() || widget->isHidden())
        return false;
    for (const QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (parent->layout())
            return false;
        if (parent == &dialog)
            return true;
        if (!qobject_cast<const QGroupBox *>(parent))
            return false;
    }
    return false;
}

std::vector<QWidget *> placedControls(QDialog &dialog)
{
    std::vector<QWidget *> placed;
    for (QWidget *widget : dialog.findChildren<QWidget *>()) {
        if (placedByPosition(widget, dialog))
            placed.push_back(widget);
    }
    return placed;
}

bool isPicture(const QWidget *widget)
{
    const auto *label = qobject_cast<const QLabel *>(widget);
    return label && label->text().isEmpty();
}

// What a push button's caption needs: the text and the style's margins, without the
// least width some styles give every button.
QSize buttonNeed(const QPushButton &button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    const QSize text = button.fontMetrics().size(Qt::TextShowMnemonic, button.text());
    const QStyle *style = button.style();
    const int margins = style->pixelMetric(QStyle::PM_ButtonMargin, &option, &button) +
                        2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &button);
    return {text.width() + margins,
            std::max(text.height() + margins, button.minimumSizeHint().height())};
}

// The size a control needs for its text; an empty size where only its place matters.
QSize need(const QWidget *widget)
{
    if (const auto *button = qobject_cast<const QPushButton *>(widget))
        return buttonNeed(*button);
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text().isEmpty() || label->wordWrap() ? QSize() : label->sizeHint();
    if (qobject_cast<const QAbstractButton *>(widget))
        return widget->sizeHint();
    if (const auto *group = qobject_cast<const QGroupBox *>(widget))
        return {group->minimumSizeHint().width(), 0};
    // Fields need the height of a line of text; their width holds what the user types.
    if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QComboBox *>(widget))
        return {0, widget->sizeHint().height()};
    return {};
}

// The least stretch that gives `needed` pixels to an edge `length` long, allowing for
// the pixel that rounding both ends may take.
double stretchFor(int needed, int length)
{
    return length > 0 && needed > length ? double(needed + 1) / length : 1.0;
}

int scaled(int position, double stretch)
{
    return int(std::lround(position * stretch));
}

QRect scaled(const QRect &rect, double across, double down)
{
    const int left = scaled(rect.left(), across);
    const int top = scaled(rect.top(), down);
    return {left, top, scaled(rect.left() + rect.width(), across) - left,
            scaled(rect.top() + rect.height(), down) - top};
}

// Stretches a dialog laid out by position until every control fits its text and the
// dialog is `leastWidth` wide.
QSize stretchToFit(QDialog &dialog, QSize drawnSize, int leastWidth)
{
    const std::vector<QWidget *> placed = placedControls(dialog);
    double across = stretchFor(leastWidth, drawnSize.width());
    for (const QWidget *widget : placed)
        across = std::max(across, stretchFor(need(widget).width(), widget->width()));
    double down = 1.0;
    for (const QWidget *widget : placed) {
        int needed = need(widget).height();
        if (const auto *label = qobject_cast<const QLabel *>(widget); label && label->wordWrap())
            needed = label->heightForWidth(scaled(widget->geometry(), across, 1).width());
        down = std::max(down, stretchFor(needed, widget->height()));
    }
    if (across == 1.0 && down == 1.0)
        return drawnSize;

    for (QWidget *widget : placed) {
        const QRect place = scaled(widget->geometry(), across, down);
        // A picture keeps its size and moves with its place.
        widget->setGeometry(isPicture(widget) ? QRect(place.topLeft(), widget->size()) : place);
    }
    return {scaled(drawnSize.width(), across), scaled(drawnSize.height(), down)};
}

} // namespace

void setFixedDialogFrame(QDialog &dialog, QSize leastSize)
{
    dialog.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint);
    dialog.setSizeGripEnabled(false);
    // The title bar is set in the desktop's interface font, whatever font the dialog's
    // contents take.
    const int titleWidth = titleBarWidth(dialog.windowTitle(), QApplication::font());
    QSize size;
    if (QLayout *layout = dialog.layout()) {
        layout->activate();
        size = dialog.sizeHint().expandedTo(leastSize).expandedTo({titleWidth, 0});
    } else {
        size = stretchToFit(dialog, leastSize, titleWidth);
    }
    dialog.setFixedSize(size);
}

int titleBarWidth(const QString &title, const QFont &font)
{
    QFont bold = font;
    bold.setBold(true);
    const QFontMetricsF metrics(bold);
    // The icon and three buttons on each side of the caption, and the bar's padding.
    constexpr int linesBeside = 10;
    return int(std::ceil(metrics.horizontalAdvance(title) + linesBeside * metrics.height()));
}
