#pragma once

#include <QSize>

class QDialog;

// Gives a dialog its fixed frame: a title bar with the close box only, not resizable.
// Owned by its parent, the dialog stays out of the task bar and opens centred over it.
//
// The frame is fixed at the size the dialog's contents need, never below `leastSize`.
// A dialog with a layout takes its layout's size. A dialog whose controls are placed
// by position, sized for the Windows default font, is stretched as a whole, across and
// down, just enough that every caption, button and field fits its text in the current
// font; the arrangement stays as it was drawn.
void setFixedDialogFrame(QDialog &dialog, QSize leastSize = {});
