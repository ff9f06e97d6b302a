/*
 * Builds the document window of a text editor and carries its document from start-up to closing.
 * The constructor makes the menus and controls, ties each command to its action by object name,
 * then applies the stored colours and loads the file named on the command line. Text enters the
 * edit box through loadDocument or restoreDocument, which also set the encoding, cut-file and
 * unread-byte fields that documentState hands to the recovery journal. The path is held twice,
 * exactly in m_file and readably in the title label. Work that may ask a question during an event
 * is queued until that event is over.
 */
#include "mainwindow.h"

#include "aids/aidcommands.h"
#include "app/datestamp.h"
#include "app/documentlayout.h"
#include "app/fileerrortext.h"
#include "app/findwindow.h"
#include "app/menutree.h"
#include "app/recovery.h"
#include "app/textbox.h"
#include "app/texts.h"
#include "app/verticalview.h"
#include "common/numericvalue.h"
#include "common/plaindecimal.h"
#include "readme/readmecommand.h"
#include "settings/colourkeys.h"
#include "settings/settingscommands.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include <algorithm>

// The document is loaded before the constructor returns, so an error or a cut-file notice may be
// asked while the window is not yet shown.
MainWindow::MainWindow(const Ini &ini, FilePath argumentText, DocumentPrompts prompts,
                       QWidget *parent)
    : QMainWindow(parent), m_ini(ini), m_argumentText(std::move(argumentText)),
      m_prompts(std::move(prompts))
{
    if (!m_prompts.chooseFile) {
        m_prompts.chooseFile = [this](QWidget *parent, ComdlgFile::Mode mode) {
            return m_fileDialog.choose(parent, mode);
        };
    }
    setObjectName(QStringLiteral("main"));
    setWindowTitle(Texts::programName);
    setWindowIcon(QIcon(QStringLiteral(":/tessera/icon-32.png")));
    // The order matters from here on: connectMenus looks up the actions made by buildMenus and
    // binds to the edit box made by createControls, and startUp fills that box and the title
    // label.
    buildMenus(menuBar());
    createControls();
    connectMenus();
    startUp();
    // Wide enough for the whole menu bar in the interface font.
    resize(std::max(initialClientSize().width(), menuBar()->sizeHint().width()),
           initialClientSize().height() + menuBar()->sizeHint().height());
    // Comes after the resize, as the position is worked out from the window's size.
    centreOnScreen();
}

MainWindow::~MainWindow()
{
    // The edit box empties itself as it goes, which is no change of the document.
    delete m_recovery;
}

void MainWindow::createControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    // The labels and the edit box have no layout; the window watches the client area's resize
    // events and places them itself.
    client->installEventFilter(this);
    setCentralWidget(client);

    Text = new TextBox(client);
    Text->setAccessibleName(Texts::documentTextName);
    connect(Text, &TextBox::textEdited, this, &MainWindow::showCount);
    // Opened once the drop is over: the file manager waits for its end meanwhile.
    setAcceptDrops(true);
    connect(Text, &TextBox::filesDropped, this, &MainWindow::openDroppedFiles,
            Qt::QueuedConnection);

    title = new QLabel(Texts::untitled, client);
    title->setObjectName(QStringLiteral("title"));
    txtlong = new QLabel(QStringLiteral("0"), client);
    txtlong->setObjectName(QStringLiteral("txtlong"));
    for (QLabel *label : {title, txtlong}) {
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setLineWidth(1);
    }
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    txtlong->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The event is passed on in either case, so watching it takes nothing away from the client
    // area.
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        placeControls();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::placeControls()
{
    // The status labels show a line of the interface font, the count up to six digits.
    const QFontMetrics metrics = txtlong->fontMetrics();
    const QSize hint = txtlong->sizeHint();
    // Taking the present text's width from the hint leaves the frame and margins, to which six
    // digits are added. With a hint of 20, a "0" of 7 and "000000" of 42, the width is 20 - 7 + 42
    // = 55, and it stays the same as the count grows.
    const QSize statusText(hint.width() - metrics.horizontalAdvance(txtlong->text()) +
                               metrics.horizontalAdvance(QStringLiteral("000000")),
                           hint.height());
    const DocumentGeometry geometry = layoutDocument(centralWidget()->size(), statusText);
    Text->setGeometry(geometry.text);
    // Null until the vertical view is first shown; from then on it shares the edit box's
    // rectangle, whichever of the two is visible.
    if (m_vertical)
        m_vertical->setGeometry(geometry.text);
    title->setGeometry(geometry.title);
    txtlong->setGeometry(geometry.count);
}

void MainWindow::centreOnScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Works on the area the desktop leaves free of its own bars. A free area of 1920 by 1040 at
    // the origin and a frame of 800 by 600 give a top left corner of (560, 220).
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

// Searches all descendants of the window, so commands in nested submenus are found too. The result
// is null when no action bears the name.
QAction *MainWindow::item(const char *name) const
{
    return findChild<QAction *>(QString::fromLatin1(name));
}

void MainWindow::connectMenus()
{
    m_readme = new ReadmeCommand(this, *Text);
    // The commands run long after this function has returned. They may hold `ask` and `box` by
    // reference because these stand for a member of the window and for the edit box, not for local
    // copies.
    const AskFunction &ask = m_prompts.ask;
    EditBox &box = *Text;
    // Each name must match an entry of documentMenus() exactly, since the text is the only link
    // between a menu item and its command.
    const std::pair<const char *, std::function<void()>> commands[] = {
        {"mnuFileNew", [this] { fileNew(); }},
        {"mnuFileOpen", [this] { fileOpen(); }},
        {"mnuFileSave", [this] { fileSave(); }},
        {"mnuFileSaveAs", [this] { fileSaveAs(); }},
        {"mnuFileExit", [this] { fileExit(); }},
        {"mnuEditUndo", [this] { Text->undoLastEdit(); }},
        {"mnuEditCut", [this] { editCut(); }},
        {"mnuEditCopy", [this] { editCopy(); }},
        {"mnuEditPaste", [this] { editPaste(); }},
        {"mnuEditAll", [this] { editSelectAll(); }},
        {"mnuEditDate",
         [this] {
             // The time is taken when the command runs, and the stamp takes the place of the
             // selected text.
             Text->replaceSelection(dateTimeStamp(QDateTime::currentDateTime(), QLocale::system()));
         }},
        {"mnuEditFile", [this] { Text->replaceSelection(documentPath()); }},
        {"mnuEditWarpH", [this] { jumpTo(0); }},
        {"mnuEditWarpE", [this] { jumpTo(Text->characterCount()); }},
        {"mnuEditFind", [this] { findWindow()->open(FindWindow::Form::Find); }},
        {"mnuEditFindNext", [this] { findWindow()->findNext(); }},
        {"mnuEditFindPrev", [this] { findWindow()->findPrevious(); }},
        {"mnuEditReplace", [this] { findWindow()->open(FindWindow::Form::Replace); }},
        {"mnuEditGoto", [this] { goToLine(); }},
        {"mnuVtextL", [this] { align(EditBox::Alignment::Left); }},
        {"mnuVtextS", [this] { align(EditBox::Alignment::Center); }},
        {"mnuVtextR", [this] { align(EditBox::Alignment::Right); }},
        {"mnuVfontG", [this] { Text->setFontFamily(Texts::gothicFace); }},
        {"mnuVfontM", [this] { Text->setFontFamily(Texts::minchoFace); }},
        {"mnuVset", [this, &box, &ask] { mnuVset(this, box, m_ini, ask); }},
        {"mnuVsetB", [this, &box, &ask] { mnuVsetB(this, box, m_ini, ask); }},
        {"mnuToolCust", [this, &box, &ask] { mnuToolCust(this, box, m_ini, ask); }},
        {"mnuToolKao", [this, &box] { aids::mnuToolKao(this, box); }},
        {"mnuToolMozi", [this, &box] { aids::mnuToolMozi(this, box); }},
        {"mnuToolGraph", [this, &box] { aids::mnuToolGraph(this, box); }},
        {"mnuToolKotowaza", [this, &box] { aids::mnuToolKotowaza(this, box); }},
        {"mnuToolRandom", [this, &box] { aids::mnuToolRandom(this, box); }},
        {"mnuToolSpSnow", [this, &box] { aids::mnuToolSpSnow(this, box); }},
        {"mnuToolSpField", [this, &box] { aids::mnuToolSpField(this, box); }},
        {"mnuToolSpSea", [this, &box] { aids::mnuToolSpSea(this, box); }},
        {"mnuTempRm", [this] { m_readme->run(); }},
        {"mnuTempMailn", [this, &box] { aids::mnuTempMailn(this, box); }},
        {"mnuTempMailr", [this, &box] { aids::mnuTempMailr(this, box); }},
        {"mnuTempMailb", [this, &box] { aids::mnuTempMailb(this, box); }},
        {"mnuTempMailt", [this, &box] { aids::mnuTempMailt(this, box); }},
        {"mnuHelpAbout", [this] { showAbout(); }},
        {"mnuHelpSys", [this] { showFileInformation(); }},
    };
    for (const auto &[name, command] : commands)
        connect(item(name), &QAction::triggered, this, command);
    // Kept out of the table because it is a switch: toggled passes the new state to showVertical,
    // and it also fires when code changes the check mark.
    QAction *vertical = item("mnuVvertical");
    vertical->setCheckable(true);
    connect(vertical, &QAction::toggled, this, &MainWindow::showVertical);
    // The items are brought up to date just before the Edit menu opens, not at every change of the
    // text or selection.
    connect(findChild<QMenu *>(QStringLiteral("mnuEdit")), &QMenu::aboutToShow, this,
            &MainWindow::enableEditItems);
}

void MainWindow::tell(const QString &message, const FileError &error)
{
    m_prompts.ask(this, {Texts::errorTitle, fileErrorText(message, error), Question::Buttons::Ok,
                         Question::Icon::Warning});
}

// This is the text for display, which the full path command also inserts; m_file is the one to use
// for reaching the file.
QString MainWindow::documentPath() const
{
    return title->text();
}

// The one place that sets path and caption together, so that the two cannot drift apart.
void MainWindow::setDocumentPath(const FilePath &path)
{
    m_file = path;
    title->setText(path.displayName());
}

// Goes by the caption and not by m_file, because after a failed read at start-up the untitled mark
// itself is stored as the path.
bool MainWindow::isUntitled() const
{
    return title->text().startsWith(Texts::untitled);
}

void MainWindow::showCount()
{
    txtlong->setText(plainDecimal(Text->characterCount()));
}

// The path and caption are left to the caller, whatever the result: startUp sets them before it
// reads.
DocumentFile MainWindow::ReadDocumentFile(const FilePath &path)
{
    DocumentFile file = readDocumentFile(path);
    if (file.status == DocumentFile::Status::Read)
        loadDocument(path, file);
    return file;
}

void MainWindow::loadDocument(const FilePath &path, const DocumentFile &file)
{
    // With a journal running, the text is exchanged inside replaceDocument, so that
    // DocumentRecovery handles it as a new document. During start-up there is no journal yet and
    // the text is set directly.
    if (m_recovery)
        m_recovery->replaceDocument([&] { Text->setDocumentText(file.document.text); });
    else
        Text->setDocumentText(file.document.text);
    // Cleared only once the text is in, so that filling the box does not leave the document
    // counted as changed.
    Text->setModified(false);
    m_encoding = file.document.encoding;
    // A file read whole clears the identity left by an earlier cut one. For a file of 5000 bytes
    // of which 4000 were read, the identity is kept and m_bytesNotRead becomes 1000.
    m_cutFile = file.isCut() ? std::optional(file.identity) : std::nullopt;
    m_bytesNotRead = file.fileSize - file.bytesRead;
    rememberFileOnDisk(path);
    // The notice comes last, so that the fields already describe the new text while the question
    // is open.
    if (file.isCut()) {
        const QString notice = Texts::cutFileNotice.arg(
            path.displayName(), QString::number(file.fileSize), QString::number(file.bytesRead),
            QString::number(m_bytesNotRead));
        m_prompts.ask(
            this, {Texts::noticeTitle, notice, Question::Buttons::Ok, Question::Icon::Information});
    }
}

void MainWindow::keepRecoveryJournal(const QString &folder, JournalIo io)
{
    // A second call replaces the journal keeper. The new one is given a callback instead of a
    // state, so it gets the path and encoding as they are when it asks.
    delete m_recovery;
    m_recovery = new DocumentRecovery(
        *Text, [this] { return documentState(); }, folder, std::move(io), this);
    // Told once the edit is done, without taking the keyboard: the keys typed meanwhile
    // belong to the text.
    connect(
        m_recovery, &DocumentRecovery::failed, this,
        [this](const QString &reason) {
            m_prompts.notify(this, {Texts::errorTitle, Texts::journalFailed + u'\n' + reason,
                                    Question::Buttons::Ok, Question::Icon::Warning});
        },
        Qt::QueuedConnection);
}

JournalState MainWindow::documentState() const
{
    // A window that was never given a path shows the untitled mark without holding it.
    const FilePath path = m_file.isEmpty() ? FilePath::fromText(title->text()) : m_file;
    // The first member, the text, is left empty here; the others are what restoreDocument needs
    // besides the text.
    return {{}, path, m_encoding, m_cutFile, m_bytesNotRead, m_fileAsRead};
}

bool MainWindow::restoreDocument(const JournalState &state,
                                 const std::optional<FileStamp> &fileAsTold)
{
    const auto load = [&] { Text->setDocumentText(state.text); };
    if (m_recovery)
        m_recovery->replaceDocument(load);
    else
        load();
    // Has to come before isUntitled() is asked below, which reads the caption set here.
    setDocumentPath(state.title);
    // The file as the document last read or saved it, and as the question told of it:
    // a save over a change made since asks first.
    m_fileAsRead = state.fileAsRead;
    m_fileAsTold = fileAsTold;
    m_encoding = state.encoding;
    m_cutFile = state.cutFile;
    m_bytesNotRead = state.bytesNotRead;
    // An untitled text that is empty holds nothing unsaved, and needs no journal.
    const bool nothingUnsaved = state.text.isEmpty() && isUntitled();
    // An empty text under a real path still counts as unsaved, since the file itself may hold
    // something else.
    Text->setModified(!nothingUnsaved);
    if (nothingUnsaved)
        return true;
    if (!m_recovery)
        return false;
    // Written at once and not at the next edit, so that the caller learns from the result whether
    // the restored text has a journal again. An empty path means that it has none.
    m_recovery->journalNow();
    return !m_recovery->journalPath().isEmpty();
}

QString MainWindow::recoveryJournalPath() const
{
    return m_recovery ? m_recovery->journalPath() : QString();
}

void MainWindow::endRecoveryJournal()
{
    if (m_recovery)
        m_recovery->discard();
}

void MainWindow::startUp()
{
    using namespace ColourKeys;
    Text->setModified(false);

    // A flag or colour that is missing or not a number counts as its reset value; the
    // colours applied are the ones copied to the dialog's working section.
    const double flag = leadingNumber(m_ini.GetIniValue(sevColor, flg)).value_or(resetFlag);
    const ColourComponents colours = readColourComponents(m_ini, sevColor);
    if (flag == 1) {
        Text->setTextColor(textColour(colours));
        Text->setBackgroundColor(backgroundColour(colours));
    }
    // Done whether or not the flag is set, so the working section holds the stored colours in both
    // cases.
    writeColourComponents(m_ini, setColor, colours);

    if (m_argumentText.isEmpty())
        return;
    // Set before the read so that a missing file leaves its name in place; only an unreadable one
    // puts the untitled mark back.
    setDocumentPath(m_argumentText);
    const DocumentFile file = ReadDocumentFile(m_argumentText);
    switch (file.status) {
    case DocumentFile::Status::Read:
        break;
    case DocumentFile::Status::Missing:
        // A new document under that name: the first save creates the file.
        break;
    case DocumentFile::Status::Unreadable:
        tell(Texts::readFailed, file.error);
        setDocumentPath(FilePath::fromText(Texts::untitled));
        break;
    }
}

// Puts the reset values in the section that startUp filled, so the colours of this run do not stay
// there.
void MainWindow::shutDown()
{
    writeColourComponents(m_ini, ColourKeys::setColor, ColourKeys::resetValues);
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Checked once the activation is over, as the check may ask a question.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        QMetaObject::invokeMethod(this, &MainWindow::noticeChangeOnDisk, Qt::QueuedConnection);
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Qt delivers a drop only where the drag was accepted, so a drag without files never reaches
    // dropEvent.
    if (!droppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    // The list is taken out now and copied into the queued call, because the event and its data
    // are gone when that call runs.
    const QList<FilePath> files = droppedFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    QMetaObject::invokeMethod(
        this, [this, files] { openDroppedFiles(files); }, Qt::QueuedConnection);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The closing stops when the user chose to save and nothing was written.
    if (!closingQuestion()) {
        // Leaves before shutDown, so a window that stays open keeps its working colours.
        event->ignore();
        return;
    }
    shutDown();
    event->accept();
}
