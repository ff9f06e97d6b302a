// The File menu of the document window: New, Open, Save, Save As, Exit, the question
// before the window closes, and the two procedures they share, SaveProc and
// GetSaveFileName.

#include "mainwindow.h"

#include "app/textbox.h"
#include "app/texts.h"
#include "platform/atomicfile.h"

#include <QFileInfo>

namespace {

Question unsavedChanges(Question::Buttons buttons)
{
    return {Question::confirmTitle, Texts::unsavedQuestion, buttons, Question::Icon::Question};
}

} // namespace

QString MainWindow::GetSaveFileName()
{
    return m_prompts.chooseFile(this, ComdlgFile::Mode::Save);
}

MainWindow::SaveResult MainWindow::SaveProc(const QString &path)
{
    // The whole file is encoded before anything is written.
    const QString text = Text->text() + QStringLiteral("\r\n");
    DocumentEncoding encoding = m_encoding;
    QString unencodable;
    QByteArray bytes = encodeDocument(text, encoding, &unencodable);
    if (!unencodable.isEmpty()) {
        const Question question{Question::confirmTitle, Texts::unencodableQuestion.arg(unencodable),
                                Question::Buttons::YesNo, Question::Icon::Question};
        if (m_prompts.ask(this, question) != QMessageBox::Yes)
            return SaveResult::Declined;
        encoding = DocumentEncoding::Utf8;
        bytes = encodeDocument(text, encoding);
    }
    if (!confirmCuttingFile(path))
        return SaveResult::Declined;

    QString error;
    if (!writeFileAtomically(path, bytes, &error)) {
        tell(Texts::saveFailed, path, error);
        return SaveResult::Failed;
    }
    m_encoding = encoding;
    if (QFileInfo(path).canonicalFilePath() == m_cutFile)
        m_cutFile.clear();
    Text->setModified(false);
    return SaveResult::Saved;
}

bool MainWindow::confirmCuttingFile(const QString &path)
{
    if (m_cutFile.isEmpty() || QFileInfo(path).canonicalFilePath() != m_cutFile)
        return true;
    const Question question{Question::confirmTitle, Texts::cutFileQuestion.arg(m_bytesNotRead),
                            Question::Buttons::YesNo, Question::Icon::Question};
    return m_prompts.ask(this, question) == QMessageBox::Yes;
}

MainWindow::SaveResult MainWindow::saveBeforeLeaving()
{
    if (!isUntitled())
        return SaveProc(documentPath());
    const QString path = GetSaveFileName();
    return path.isEmpty() ? SaveResult::Cancelled : SaveProc(path);
}

bool MainWindow::closingQuestion()
{
    if (!Text->isModified())
        return true;
    if (m_prompts.ask(this, unsavedChanges(Question::Buttons::YesNo)) != QMessageBox::Yes)
        return true;
    // Cancelling the save dialog lets the window close unsaved, as the user chose no file;
    // a failed write or a declined question keeps it open.
    const SaveResult result = saveBeforeLeaving();
    return result == SaveResult::Saved || result == SaveResult::Cancelled;
}

void MainWindow::fileNew()
{
    if (!closingQuestion())
        return;
    shutDown();
    emit renewRequested();
}

void MainWindow::fileOpen()
{
    const QString path = m_prompts.chooseFile(this, ComdlgFile::Mode::Open);
    if (path.isEmpty())
        return;
    const DocumentFile file = ReadDocumentFile(path);
    if (file.status != DocumentFile::Status::Read) {
        tell(Texts::openFailed, path, file.error);
        return;
    }
    setDocumentPath(path);
}

void MainWindow::fileSave()
{
    if (!Text->isModified())
        return;
    if (isUntitled())
        fileSaveAs();
    else
        SaveProc(documentPath());
}

void MainWindow::fileSaveAs()
{
    const QString path = GetSaveFileName();
    if (!path.isEmpty())
        SaveProc(path);
}

void MainWindow::fileExit()
{
    if (!Text->isModified()) {
        emit exitRequested();
        return;
    }
    switch (m_prompts.ask(this, unsavedChanges(Question::Buttons::YesNoCancel))) {
    case QMessageBox::Yes:
        // Saves and stays open; a second Exit then ends the program.
        saveBeforeLeaving();
        break;
    case QMessageBox::No:
        emit exitRequested();
        break;
    default:
        break;
    }
}
