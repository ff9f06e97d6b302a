/*
 * Keeps at most one wizard open, tracked by `current`: first a modal one on the stack, then, after
 * each reset, a modeless one on the heap.
 */
#include "readme/readmecommand.h"

#include "readme/w_rm.h"

ReadmeCommand::ReadmeCommand(QWidget *owner, EditBox &box) : QObject(owner), owner(owner), box(box)
{
}

ReadmeCommand::~ReadmeCommand()
{
    // A modeless wizard writes into `box`; it must not outlive the command.
    if (current && current->testAttribute(Qt::WA_DeleteOnClose))
        delete current.data();
}

void ReadmeCommand::run()
{
    if (current) {
        current->raise();
        current->activateWindow();
        return;
    }
    int result = QDialog::Rejected;
    {
        w_rm wizard(box, owner);
        current = &wizard;
        result = wizard.exec();
    }
    // The modal wizard is destroyed at the brace above, which also clears `current`, so its
    // successor never overlaps it.
    openFresh(result);
}

void ReadmeCommand::openFresh(int previousResult)
{
    if (previousResult == w_rm::ResetRequested)
        showModeless();
}

void ReadmeCommand::showModeless()
{
    auto *wizard = new w_rm(box, owner);
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    // A reset in this wizard comes back to openFresh as well, so resets can follow one another.
    connect(wizard, &QDialog::finished, this, &ReadmeCommand::openFresh);
    current = wizard;
    wizard->show();
}
