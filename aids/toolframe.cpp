/*
 * Sets the window flags, then activates the layout so that sizeHint() is current when the size is
 * fixed.
 */
#include "toolframe.h"

#include <QDialog>
#include <QLayout>

void setToolFrame(QDialog &dialog)
{
    dialog.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    if (QLayout *layout = dialog.layout())
        layout->activate();
    dialog.setFixedSize(dialog.sizeHint());
}
