// The Edit and Help menus of the document window, and the View menu's alignment and
// vertical view; its other items are one call each on the edit box (see connectMenus).

#include "mainwindow.h"

#include "app/about.h"
#include "app/findwindow.h"
#include "app/gotoline.h"
#include "app/textbox.h"
#include "app/texts.h"
#include "app/verticalview.h"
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
    documentView()->setFocus();
    Text->ensureCursorVisible();
}

void MainWindow::align(EditBox::Alignment alignment)
{
    Text->setAlignment(alignment);
    if (m_vertical)
        m_vertical->refresh();
}

// The vertical view is made the first time it is asked for, so that it costs nothing
// before; it shows the edit box's own document, so switching changes nothing but the view.
void MainWindow::showVertical(bool vertical)
{
    if (vertical && !m_vertical) {
        m_vertical = new VerticalView(*Text, Text->parentWidget());
        m_vertical->setAccessibleName(Texts::documentTextName);
        m_vertical->setGeometry(Text->geometry());
    }
    if (!m_vertical)
        return;
    const bool focused = documentView()->hasFocus();
    m_vertical->setVisible(vertical);
    Text->setVisible(!vertical);
    if (focused || isActiveWindow())
        documentView()->setFocus();
    if (!vertical)
        Text->ensureCursorVisible();
}

QWidget *MainWindow::documentView() const
{
    if (m_vertical && m_vertical->isVisibleTo(Text->parentWidget()))
        return m_vertical;
    return Text;
}

FindWindow *MainWindow::findWindow()
{
    if (!m_find) {
        m_find = new FindWindow(*Text, m_prompts.ask, this, m_findMemory);
        // While the vertical view shows the text, it says where a match is.
        m_find->setMatchPlace([this](int from, int to) {
            return m_vertical && m_vertical->isVisible() ? m_vertical->screenRectangle(from, to)
                                                         : QRect();
        });
        // The window's keys work in the find window too.
        for (const char *name :
             {"mnuEditFind", "mnuEditFindNext", "mnuEditFindPrev", "mnuEditReplace", "mnuEditGoto"})
            m_find->addAction(item(name));
    }
    return m_find;
}

void MainWindow::shareFindMemory(std::shared_ptr<FindMemory> memory)
{
    m_findMemory = std::move(memory);
}

void MainWindow::goToLine()
{
    GoToLine dialog(Text->textCursor().blockNumber() + 1, m_prompts.ask, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    jumpTo(int(lineStart(Text->text(), dialog.line())));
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
