// The Edit and Help menus of the document window; the View menu's items are one call
// each on the edit box (see connectMenus).

#include "mainwindow.h"

#include "app/about.h"
#include "app/textbox.h"
#include "app/texts.h"
#include "common/plaindecimal.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

void MainWindow::enableEditItems()
{
    const bool selected = !Text->selectedText().isEmpty();
    item("mnuEditCut")->setEnabled(selected);
    item("mnuEditCopy")->setEnabled(selected);
    const QMimeData *clipboard = QApplication::clipboard()->mimeData();
    item("mnuEditPaste")->setEnabled(clipboard && clipboard->hasText());
}

// The box puts its own text on the clipboard exactly and takes it back so.
void MainWindow::editCut()
{
    Text->cutSelection();
}

void MainWindow::editCopy()
{
    Text->copy();
}

void MainWindow::editPaste()
{
    Text->paste();
}

void MainWindow::editSelectAll()
{
    Text->setSelection(0, Text->characterCount());
}

void MainWindow::jumpTo(int position)
{
    Text->setSelection(position, 0);
    Text->setFocus();
    Text->ensureCursorVisible();
}

void MainWindow::showFileInformation()
{
    QString text =
        Texts::characterCountLabel + plainDecimal(Text->characterCount()) + u'\n' + documentPath();
    // A document that has a file also names the encoding it is written in.
    if (!isUntitled())
        text += u'\n' + Texts::encodingLabel + Texts::encodingName(m_encoding);
    m_prompts.ask(this, {Texts::fileInformationTitle, text, Question::Buttons::Ok,
                         Question::Icon::Information});
}

void MainWindow::showAbout()
{
    About dialog(this);
    dialog.exec();
}
