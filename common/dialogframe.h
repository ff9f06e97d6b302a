#pragma once

#include <QSize>

class QDialog;
class QFont;
class QString;

// Gives a dialog its fixed frame: a title bar with the close box only, not resizable.
// Owned by its parent, the dialog stays out of the task bar and opens centred over it.
//
// The frame is fixed at the size the dialog's contents need, never below `leastSize`
// and never narrower than its title bar needs to show the whole title (titleBarWidth).
// A dialog with a layout takes its layout's size, widened for the title; the layout
// shares the extra width out among its controls. A dialog whose controls are placed by
// position, sized for the Windows default font, is stretched as a whole, across and
// down, just enough that every caption, button and field fits its text in the current
// font and the title fits above; the arrangement stays as it was drawn.
void setFixedDialogFrame(QDialog &dialog, QSize leastSize = {});

// The least width at which a window manager's title bar shows `title` whole, on a desktop
// whose interface font is `font`. The bar sets the caption in bold beside the window's
// icon and its minimise, maximise and close buttons, each about a line of text wide; many
// bars centre the caption, so that room is kept on both of its sides.
int titleBarWidth(const QString &title, const QFont &font);
