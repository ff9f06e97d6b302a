#pragma once

#include <functional>

class QListWidget;
class QListWidgetItem;
class QString;
class QWidget;

// Gives every control that a label of `window` names (the label's buddy) the label's
// caption, without its access-key marker, as its accessible name: Qt takes the name
// from the buddy for some kinds of control only, lists not among them, and a screen
// reader reads each field by its caption. The buttons of a group box so named, which
// has no title of its own, are labelled by that caption, as a title labels them.
void nameControlsByTheirLabels(QWidget &window);

// Names a control that no label on screen captions. A screen reader on Linux reads a
// combo box by its text and by the labels it is labelled by, so a combo box also gets
// an unseen label of that caption.
void nameControl(QWidget &control, const QString &name);

// Picks the selected row of `list` with Enter or Return as a double-click does, so that
// a list whose rows are picked by double-click is usable from the keyboard. The first
// row is made current and selected, so that Enter picks it before any arrow key is
// pressed; call this once the rows are in.
void pickWithEnter(QListWidget &list, std::function<void(QListWidgetItem *)> pick);
