#pragma once

#include "app/comdlgfile.h"
#include "common/editbox.h"
#include "common/questionbox.h"
#include "platform/files/documentfile.h"
#include "platform/journal/recoveryjournal.h"
#include "settings/ini.h"

#include <QMainWindow>

#include <memory>

class DocumentRecovery;
class FindWindow;
struct FindMemory;
class QLabel;
class ReadmeCommand;
class TextBox;
class VerticalView;

// What the document window asks of the user; tests answer in its place.
struct DocumentPrompts
{
    AskFunction ask = showQuestion;
    FileChooser chooseFile = {};        // empty: the window's own file dialog
    NoticeFunction notify = showNotice; // a notice that leaves the keyboard to the window
};

// The document window `main`: the edit box `Text`, the status labels `title` (the
// document's path, readably) and `txtlong` (its character count), the menus, and the document's
// start-up and shut-down. The File menu lives in filecommands.cpp, the Edit, View and
// Help menus in editcommands.cpp.
class MainWindow final : public QMainWindow
{
    Q_OBJECT

public:
    // Declined: a question before the write was answered No; Cancelled: the save dialog
    // was cancelled.
    enum class SaveResult { Saved, Declined, Cancelled, Failed };

    // `argumentText` is the command line after the program's name, taken whole.
    MainWindow(const Ini &ini, FilePath argumentText, DocumentPrompts prompts = {},
               QWidget *parent = nullptr);
    ~MainWindow() override;

    TextBox *textBox() const { return Text; }
    // The vertical view of the document, once it was first shown.
    VerticalView *verticalView() const { return m_vertical; }
    // The find window, made at its first use and kept for the run.
    FindWindow *findWindow();
    // The find window's text and options, shared with the windows of the same run.
    void shareFindMemory(std::shared_ptr<FindMemory> memory);
    // The caption of `title`: the document's path as it is shown.
    QString documentPath() const;
    // The file the document is bound to, byte for byte.
    const FilePath &documentFile() const { return m_file; }
    void setDocumentPath(const FilePath &path);
    bool isUntitled() const;

    // Fills the edit box from the file at `path`. On success the modified flag is clear;
    // otherwise nothing changes and the result says why.
    DocumentFile ReadDocumentFile(const FilePath &path);
    // Writes the document to `path`, in `encoding` when one is chosen, else in the one it
    // was read in; a line end follows a last line that has none. The file is replaced
    // whole or not at all; the user is told when it could not be written.
    SaveResult SaveProc(const FilePath &path, std::optional<DocumentEncoding> encoding = {});
    // The path chosen in the save dialog, or an empty one when the user cancels, and the
    // encoding chosen for it.
    ChosenFile GetSaveFileName();

    // Journals every change of the document in `folder`, so that it can be restored
    // after the program died without saving it.
    void keepRecoveryJournal(const QString &folder, JournalIo io = JournalIo::system());
    // The document of a journal, unsaved; true when it is journaled again (or holds
    // nothing unsaved). `fileAsTold` is its file as the user was told of it.
    bool restoreDocument(const JournalState &state, const std::optional<FileStamp> &fileAsTold);
    QString recoveryJournalPath() const;

signals:
    // New: the window has asked and shut down; a fresh one is to take its place.
    void renewRequested();
    // Exit: the program is to end at once, without the closing question.
    void exitRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void connectMenus();
    void placeControls();
    void centreOnScreen();
    void startUp();
    void shutDown();
    void showCount();
    // Puts the text of `file`, read from `path`, in the edit box, and says so when the
    // file was longer than the box takes.
    void loadDocument(const FilePath &path, const DocumentFile &file);
    JournalState documentState() const;
    void endRecoveryJournal();
    QAction *item(const char *name) const;
    void tell(const QString &message, const FileError &error);

    // File menu
    void fileNew();
    void fileOpen();
    // Reads the file into the window, or tells why it cannot; after the question.
    void openFile(const FilePath &path, std::optional<DocumentEncoding> encoding = {});
    // Files dropped on the window: the first is opened as Open opens a file.
    void openDroppedFiles(const QList<FilePath> &files);
    void fileSave();
    void fileSaveAs();
    void fileExit();
    bool closingQuestion();
    // Saves under the document's path, or asks for one as Save As does.
    SaveResult saveDocument();
    // Asks for a path and saves there; the document is then that file.
    SaveResult saveAs();
    // Asks about unsaved changes before the document gives way to another (New, Open).
    // True when it may go: nothing was unsaved, it was saved, or the user answered No.
    bool readyToReplaceDocument(Question::Buttons buttons);
    // Asks before a save over the file that was cut at the length limit.
    bool confirmCuttingFile();

    // The document's file changed or gone by another program's doing (diskchanges.cpp):
    // told as the window is activated, with the offer to read it again; a save over a
    // change asks first.
    void noticeChangeOnDisk();
    bool confirmOverwritingChange(const FilePath &path);
    void rememberFileOnDisk(const FilePath &path);

    // Edit, View and Help menus
    void enableEditItems();
    void editCut();
    void editCopy();
    void editPaste();
    void editSelectAll();
    void jumpTo(int position);
    // The View menu's alignment: left, centre, right, or in the vertical view top,
    // middle, foot.
    void align(EditBox::Alignment alignment);
    // Shows the document in the vertical view or in the edit box.
    void showVertical(bool vertical);
    // The view that shows the document now.
    QWidget *documentView() const;
    void goToLine();
    void showFileInformation();
    void showAbout();

    Ini m_ini;
    FilePath m_argumentText;
    FilePath m_file;
    DocumentPrompts m_prompts;
    ComdlgFile m_fileDialog;
    ReadmeCommand *m_readme = nullptr;
    DocumentRecovery *m_recovery = nullptr;
    FindWindow *m_find = nullptr;
    std::shared_ptr<FindMemory> m_findMemory;

    TextBox *Text = nullptr;
    VerticalView *m_vertical = nullptr; // made when first shown
    QLabel *title = nullptr;
    QLabel *txtlong = nullptr;

    // How the document was read, so that saving writes it back the same way.
    DocumentEncoding m_encoding = DocumentEncoding::Cp932;
    // The file the text was cut from at the length limit, and the bytes not read.
    std::optional<FileIdentity> m_cutFile;
    qint64 m_bytesNotRead = 0;
    // The document's file as it was last read or saved, and as the user was last told of
    // it; nothing while the document has no file of its own.
    std::optional<FileStamp> m_fileAsRead;
    std::optional<FileStamp> m_fileAsTold;
    bool m_noticing = false;
};
