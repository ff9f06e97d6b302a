// The File menu of the document window: New, Open, Save, Save As, Exit, the question
// before the window closes, and the two procedures they share, SaveProc and
// GetSaveFileName.

#include "mainwindow.h"

#include "app/textbox.h"
#include "app/texts.h"
#include "platform/files/recentfiles.h"

namespace {

Question unsavedChanges(Question::Buttons buttons)
{
    return {Question::confirmTitle, Texts::unsavedQuestion, buttons, Question::Icon::Question};
}

} // namespace

ChosenFile MainWindow::GetSaveFileName()
{
    return m_prompts.chooseFile(this, ComdlgFile::Mode::Save);
}

MainWindow::SaveResult MainWindow::SaveProc(const FilePath &path,
                                            std::optional<DocumentEncoding> chosen)
{
    // The whole file is encoded before anything is written. Its last line ends as the
    // document's lines do, added only where the text lacks it, so that opening and saving
    // a file does not grow it; an empty text stays an empty file.
    QString text = Text->text();
    if (!text.isEmpty() && !text.endsWith(u'\n') && !text.endsWith(u'\r'))
        text += Text->usualLineEnd();
    DocumentEncoding encoding = chosen.value_or(m_encoding);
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
    if (!confirmOverwritingChange(path))
        return SaveResult::Declined;

    // The file's user.charset names the encoding, so that it reads back as it was saved.
    const FileError error = writeDocumentFile(path, bytes, encoding);
    // Written or not, the file is as this save left it, which the user chose to replace.
    if (path == documentFile())
        rememberFileOnDisk(path);
    if (error.failed()) {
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

MainWindow::SaveResult MainWindow::saveDocument()
{
    if (isUntitled())
        return saveAs();
    const SaveResult result = SaveProc(documentFile());
    if (result == SaveResult::Saved)
        noteRecentFile(documentFile());
    return result;
}

MainWindow::SaveResult MainWindow::saveAs()
{
    const auto [path, encoding] = GetSaveFileName();
    if (path.isEmpty())
        return SaveResult::Cancelled;
    const SaveResult result = SaveProc(path, encoding);
    // The document is now the chosen file, so that the next Save writes there.
    if (result == SaveResult::Saved) {
        setDocumentPath(path);
        rememberFileOnDisk(path);
        noteRecentFile(path);
    }
    return result;
}

bool MainWindow::readyToReplaceDocument(Question::Buttons buttons)
{
    if (!Text->isModified())
        return true;
    switch (m_prompts.ask(this, unsavedChanges(buttons))) {
    case QMessageBox::Yes:
        return saveDocument() == SaveResult::Saved;
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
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
    const SaveResult result = saveDocument();
    return result == SaveResult::Saved || result == SaveResult::Cancelled;
}

void MainWindow::fileNew()
{
    // A save that did not complete keeps the document, as Cancel does.
    if (!readyToReplaceDocument(Question::Buttons::YesNo))
        return;
    endRecoveryJournal();
    shutDown();
    emit renewRequested();
}

void MainWindow::fileOpen()
{
    if (!readyToReplaceDocument(Question::Buttons::YesNoCancel))
        return;
    // An encoding chosen in the dialog reads the file in it, also the document's own
    // file again.
    if (const auto [path, encoding] = m_prompts.chooseFile(this, ComdlgFile::Mode::Open);
        !path.isEmpty())
        openFile(path, encoding);
}

void MainWindow::openFile(const FilePath &path, std::optional<DocumentEncoding> encoding)
{
    const DocumentFile file = readDocumentFile(path, encoding);
    if (file.status != DocumentFile::Status::Read) {
        tell(Texts::openFailed, file.error);
        return;
    }
    // The text, and its journal, give way only now that the file is read.
    endRecoveryJournal();
    setDocumentPath(path);
    loadDocument(path, file);
    noteRecentFile(path);
}

void MainWindow::openDroppedFiles(const QList<FilePath> &files)
{
    if (files.isEmpty() || !readyToReplaceDocument(Question::Buttons::YesNoCancel))
        return;
    openFile(files.first());
    if (files.size() == 1)
        return;
    QStringList others;
    for (const FilePath &file : files.mid(1))
        others << file.displayName();
    m_prompts.ask(this, {Texts::noticeTitle, Texts::othersNotOpened.arg(others.join(u'\n')),
                         Question::Buttons::Ok, Question::Icon::Information});
}

void MainWindow::fileSave()
{
    if (Text->isModified())
        saveDocument();
}

void MainWindow::fileSaveAs()
{
    saveAs();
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
        saveDocument();
        break;
    case QMessageBox::No:
        endRecoveryJournal();
        emit exitRequested();
        break;
    default:
        break;
    }
}
