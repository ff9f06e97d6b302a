// The File menu of the document window: New, Open, Save, Save As, Exit, the question
// before the window closes, and the two procedures they share, SaveProc and
// GetSaveFileName.

#include "mainwindow.h"

#include "app/textbox.h"
#include "app/texts.h"
#include "platform/atomicfile.h"

namespace {

Question unsavedChanges(Question::Buttons buttons)
{
    return {Question::confirmTitle, Texts::unsavedQuestion, buttons, Question::Icon::Question};
}

} // namespace

FilePath MainWindow::GetSaveFileName()
{
    return m_prompts.chooseFile(this, ComdlgFile::Mode::Save);
}

MainWindow::SaveResult MainWindow::SaveProc(const FilePath &path)
{
    // The whole file is encoded before anything is written.
    const QString text = Text->text() + QStringLiteral("\r\n");
    DocumentEncoding encoding = m_encoding;
    QString unencodable;
    QByteArray bytes = encodeDocument(text, encoding, &unencodable);
    if (!unencodable.isEmpty()) {
        const Question question{
            Question::confirmTitle,
            Texts::unencodableQuestion.arg(Texts::encodingName(encoding), unencodable),
            Question::Buttons::YesNo, Question::Icon::Question};
        if (m_prompts.ask(this, question) != QMessageBox::Yes)
            return SaveResult::Declined;
        encoding = DocumentEncoding::Utf8;
        bytes = encodeDocument(text, encoding);
    }
    const bool overCutFile = m_cutFile && identityOf(path) == m_cutFile;
    if (overCutFile && !confirmCuttingFile())
        return SaveResult::Declined;

    if (const FileError error = writeFileAtomically(path, bytes); error.failed()) {
        tell(Texts::saveFailed, error);
        return SaveResult::Failed;
    }
    m_encoding = encoding;
    if (overCutFile)
        m_cutFile.reset();
    Text->setModified(false);
    endRecoveryJournal();
    return SaveResult::Saved;
}

bool MainWindow::confirmCuttingFile()
{
    const Question question{Question::confirmTitle, Texts::cutFileQuestion.arg(m_bytesNotRead),
                            Question::Buttons::YesNo, Question::Icon::Question};
    return m_prompts.ask(this, question) == QMessageBox::Yes;
}

MainWindow::SaveResult MainWindow::saveBeforeLeaving()
{
    if (!isUntitled())
        return SaveProc(documentFile());
    const FilePath path = GetSaveFileName();
    return path.isEmpty() ? SaveResult::Cancelled : SaveProc(path);
}

bool MainWindow::closingQuestion()
{
    if (!Text->isModified())
        return true;
    if (m_prompts.ask(this, unsavedChanges(Question::Buttons::YesNo)) != QMessageBox::Yes) {
        endRecoveryJournal();
        return true;
    }
    // Cancelling the save dialog lets the window close unsaved, as the user chose no file;
    // a failed write or a declined question keeps it open.
    const SaveResult result = saveBeforeLeaving();
    return result == SaveResult::Saved || result == SaveResult::Cancelled;
}

void MainWindow::fileNew()
{
    if (!closingQuestion())
        return;
    endRecoveryJournal();
    shutDown();
    emit renewRequested();
}

void MainWindow::fileOpen()
{
    const FilePath path = m_prompts.chooseFile(this, ComdlgFile::Mode::Open);
    if (path.isEmpty())
        return;
    const DocumentFile file = ReadDocumentFile(path);
    if (file.status != DocumentFile::Status::Read) {
        tell(Texts::openFailed, file.error);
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
        SaveProc(documentFile());
}

void MainWindow::fileSaveAs()
{
    const FilePath path = GetSaveFileName();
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
        endRecoveryJournal();
        emit exitRequested();
        break;
    default:
        break;
    }
}
