#pragma once

#include <QDialog>
#include <QSize>

// Gives a settings window its fixed dialog frame: a title bar with only the close box,
// not resizable. Owned by its parent, the window stays out of the task bar and opens
// centred over it.
inline void setFixedDialogFrame(QDialog &dialog, QSize clientSize)
{
    dialog.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint);
    dialog.setFixedSize(clientSize);
    dialog.setSizeGripEnabled(false);
}
