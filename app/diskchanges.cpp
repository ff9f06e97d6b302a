// The document window's watch over its file: a change or a deletion made by another
// program is told as the window is next activated, and a save over such a change asks.

#include "mainwindow.h"

#include "app/recovery.h"
#include "app/textbox.h"
#include "app/texts.h"

#include <QScopedValueRollback>

void MainWindow::rememberFileOnDisk(const FilePath &path)
{
    m_fileAsRead = m_fileAsTold = stampOf(path);
}

void MainWindow::noticeChangeOnDisk()
{
    if (!m_fileAsRead || m_noticing)
        return;
    const std::optional<FileStamp> now = stampOf(documentFile());
    if (now == m_fileAsTold)
        return;
    const QScopedValueRollback noticing(m_noticing, true);
    m_fileAsTold = now;
    const QString name = documentFile().displayName();
    if (!now) {
        m_prompts.ask(this, {Texts::noticeTitle, Texts::goneFromDisk.arg(name),
                             Question::Buttons::Ok, Question::Icon::Warning});
        // Only the window holds the text now: closing asks, and the journal keeps it.
        if (!Text->isModified()) {
            Text->setModified(true);
            if (m_recovery)
                m_recovery->journalNow();
        }
        return;
    }
    const QString text =
        (Text->isModified() ? Texts::changedOnDiskUnsaved : Texts::changedOnDisk).arg(name);
    if (m_prompts.ask(this, {Question::confirmTitle, text, Question::Buttons::YesNo,
                             Question::Icon::Question}) == QMessageBox::Yes)
        openFile(documentFile());
}

bool MainWindow::confirmOverwritingChange(const FilePath &path)
{
    if (!m_fileAsRead || path != documentFile())
        return true;
    const std::optional<FileStamp> now = stampOf(path);
    if (!now || now == m_fileAsRead)
        return true;
    return m_prompts.ask(this, {Question::confirmTitle,
                                Texts::overwriteChangeQuestion.arg(path.displayName()),
                                Question::Buttons::YesNo, Question::Icon::Question}) ==
           QMessageBox::Yes;
}
