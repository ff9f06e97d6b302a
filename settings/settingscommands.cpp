/*
 * Opens the settings windows and starts the appearance reset on behalf of the menu.
 */
#include "settingscommands.h"

#include "defaultappearance.h"
#include "frmset.h"
#include "usdic.h"

#include <QGuiApplication>
#include <QPalette>

void mnuVset(QWidget *owner, EditBox &box, const Ini &ini, const AskFunction &ask)
{
    // The dialog keeps references to box and ini; exec returns only after it closes, so they need
    // to last just for this call.
    frmset dialog(box, ini, ask, owner);
    dialog.exec();
}

void mnuVsetB(QWidget *owner, EditBox &box, const Ini &ini, const AskFunction &ask)
{
    // Read on every call, so the reset follows the palette in force now.
    const QPalette system = QGuiApplication::palette();
    resetAppearance(owner, box, ini, ask,
                    {system.color(QPalette::Active, QPalette::Text),
                     system.color(QPalette::Active, QPalette::Base)});
}

void mnuToolCust(QWidget *owner, EditBox &box, const Ini &ini, const AskFunction &ask)
{
    usDic list(box, ini, ask, owner);
    list.exec();
}
