#include "filedialog.h"

#include "app/filedialogcolumns.h"
#include "app/filedialogmodel.h"
#include "app/places.h"
#include "app/texts.h"
#include "platform/files/recentfiles.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSplitter>
#include <QStringListModel>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int NameColumn = FolderModel::NameColumn;

// How many recent files the side list offers, and how many of the list's newest entries
// are looked at on the disk to find them.
constexpr int recentShown = 10;
constexpr int recentLookedAt = 20;

// The dialog's own messages beyond Qt's: a new folder that could not be made or named
// (the folder or name, the system's reason).

// The dialog's captions are Qt's own file dialog's, so they come in its translation.
QString qtText(const char *text)
{
    return QCoreApplication::translate("QFileDialog", text);
}

QString withoutAccessKey(QString caption)
{
    return caption.remove(u'&');
}

// The patterns in brackets at the end of a type's caption: "(*.txt)" gives {"*.txt"}.
QStringList patternsOf(const QString &type)
{
    // For "Text (*.txt *.log)" the part after the last opening bracket is "*.txt *.log)". Chopping
    // one character drops the closing bracket, so a caption must end with it.
    const qsizetype open = type.lastIndexOf(u'(');
    return type.mid(open + 1).chopped(1).split(u' ', Qt::SkipEmptyParts);
}

// stat follows links, so a link to a folder is entered like the folder itself. A path that cannot
// be examined counts as no folder.
bool isFolder(const FilePath &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const FilePath &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// realpath needs a buffer of PATH_MAX bytes and fails for a path that does not exist. Its result
// is absolute and free of "..", which gives the parent button a real folder to start from.
std::optional<FilePath> canonical(const FilePath &path)
{
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved))
        return std::nullopt;
    return FilePath(QByteArray(resolved));
}

bool isEnter(const QKeyEvent *key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Renames `from` to `to` unless something is called `to` already.
int renameWithoutReplacing(const FilePath &from, const FilePath &to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system that cannot rename so: look first.
    if (fileExists(to, Links::Kept))
        return EEXIST;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

QToolButton *toolButton(QStyle &style, QStyle::StandardPixmap icon, const char *objectName,
                        const char *name, const char *tip)
{
    auto *button = new QToolButton;
    button->setObjectName(QString::fromLatin1(objectName));
    button->setIcon(style.standardIcon(icon));
    button->setAccessibleName(qtText(name));
    button->setToolTip(qtText(tip));
    button->setAutoRaise(true);
    return button;
}

} // namespace

FileDialog::FileDialog(QWidget *parent, Purpose purpose, const QStringList &types, AskFunction ask)
    : QDialog(parent), m_purpose(purpose), m_types(types), m_ask(std::move(ask)),
      m_userFolders(UserFolders::fromEnvironment()), m_state(FileDialogState::load(m_userFolders)),
      m_folderField(new QLineEdit),
      m_backButton(toolButton(*style(), QStyle::SP_ArrowBack, "backButton", "Back", "Go back")),
      m_forwardButton(
          toolButton(*style(), QStyle::SP_ArrowForward, "forwardButton", "Forward", "Go forward")),
      m_places(new PlacesList),
      m_model(new FolderModel(style()->standardIcon(QStyle::SP_DirIcon),
                              style()->standardIcon(QStyle::SP_FileIcon), this)),
      m_list(new QTreeView), m_nameField(new QLineEdit), m_typeBox(new QComboBox),
      m_encodingBox(new QComboBox), m_hiddenAction(new QAction(qtText("Show &hidden files"), this)),
      m_nameCompleter(new QCompleter(this)), m_folderCompleter(new QCompleter(this)),
      m_completions(new QStringListModel(this))
{
    setObjectName(u"ComdlgFile"_s);
    setWindowTitle(purpose == Purpose::Open ? qtText("Open") : qtText("Save As"));

    auto *up = toolButton(*style(), QStyle::SP_FileDialogToParent, "toParentButton",
                          "Parent Directory", "Go to the parent directory");
    connect(m_backButton, &QToolButton::clicked, this, &FileDialog::goBack);
    connect(m_forwardButton, &QToolButton::clicked, this, &FileDialog::goForward);
    connect(up, &QToolButton::clicked, this, &FileDialog::goUp);
    const auto shortcut = [this](QKeyCombination keys, void (FileDialog::*slot)()) {
        auto *action = new QAction(this);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
    };
    shortcut(Qt::ALT | Qt::Key_Left, &FileDialog::goBack);
    shortcut(Qt::ALT | Qt::Key_Right, &FileDialog::goForward);
    shortcut(Qt::ALT | Qt::Key_Up, &FileDialog::goUp);

    m_hiddenAction->setCheckable(true);
    m_hiddenAction->setChecked(m_state.hiddenShown);
    m_hiddenAction->setShortcut(Qt::CTRL | Qt::Key_H);
    m_hiddenAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_hiddenAction, &QAction::toggled, this, &FileDialog::setHiddenShown);
    addAction(m_hiddenAction);
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_list->addAction(m_hiddenAction);

    m_folderField->setObjectName(u"folderEdit"_s);
    m_list->setObjectName(u"treeView"_s);
    m_nameField->setObjectName(u"fileNameEdit"_s);
    m_typeBox->setObjectName(u"fileTypeCombo"_s);
    m_encodingBox->setObjectName(u"encodingCombo"_s);
    // 自動判定 first: the bytes, or the document's own encoding when saving, decide.
    m_encodingBox->addItem(Texts::automaticEncoding);
    for (const DocumentEncoding encoding : documentEncodings)
        m_encodingBox->addItem(Texts::encodingName(encoding), int(encoding));
    m_model->setFilter([this](const FolderModel::Row &row) {
        return (m_state.hiddenShown || !row.entry.name.startsWith('.')) &&
               (row.entry.isFolder || shownByType(row.shown));
    });
    m_list->setModel(m_model);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fitColumns(*m_list);
    m_list->header()->setSortIndicator(
        m_state.sortColumn, m_state.sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    m_list->setSortingEnabled(true);
    connect(m_list->header(), &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) {
                m_state.sortColumn = column;
                m_state.sortDescending = order == Qt::DescendingOrder;
                remember();
            });
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid() && !m_model->entry(current.row()).isFolder)
                    m_nameField->setText(current.siblingAtColumn(NameColumn).data().toString());
            });
    // Keys are taken in eventFilter: this is the mouse (a double click, or one click
    // where the style opens items so).
    connect(m_list, &QTreeView::activated, this,
            [this](const QModelIndex &index) { activate(index); });
    // The rename waits until the edit is over: it lists the folder anew, which replaces
    // the row being edited.
    connect(m_model, &FolderModel::nameEdited, this,
            [this](const QByteArray &name, const QString &typed) {
                if (m_madeFolder.isEmpty() || name != m_madeFolder)
                    return;
                QMetaObject::invokeMethod(
                    this, [this, made = m_madeFolder, typed] { renameMadeFolder(made, typed); },
                    Qt::QueuedConnection);
                m_madeFolder.clear();
                m_model->setEditableName({});
            });
    connect(m_model, &FolderModel::rowsJoined, this, &FileDialog::pickWanted);
    connect(m_model, &FolderModel::listed, this, &FileDialog::listed);
    m_list->installEventFilter(this);
    m_places->installEventFilter(this);
    connect(m_places, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { choosePlace(item); });

    for (QCompleter *completer : {m_nameCompleter, m_folderCompleter})
        completer->setCaseSensitivity(Qt::CaseSensitive);
    m_nameCompleter->setWidget(m_nameField);
    m_folderCompleter->setWidget(m_folderField);
    const auto completeIn = [this](QLineEdit *field, QCompleter *completer) {
        connect(field, &QLineEdit::textEdited, this,
                [this, field](const QString &text) { complete(field, text); });
        connect(completer, qOverload<const QString &>(&QCompleter::activated), field,
                &QLineEdit::setText);
    };
    completeIn(m_nameField, m_nameCompleter);
    completeIn(m_folderField, m_folderCompleter);
    connect(m_nameField, &QLineEdit::returnPressed, this, &FileDialog::accept);
    connect(m_folderField, &QLineEdit::returnPressed, this, &FileDialog::goToTypedFolder);

    m_typeBox->addItems(types);
    readType();
    connect(m_typeBox, &QComboBox::currentIndexChanged, this, [this] {
        readType();
        refill();
        fillPlaces();
    });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)
        ->setText(purpose == Purpose::Open ? qtText("&Open") : qtText("&Save"));
    connect(buttons, &QDialogButtonBox::accepted, this, &FileDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FileDialog::reject);

    const auto labelled = [](const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption);
        label->setBuddy(field);
        field->setAccessibleName(withoutAccessKey(caption));
        return label;
    };
    auto *moves = new QHBoxLayout;
    moves->setSpacing(0);
    moves->addWidget(m_backButton);
    moves->addWidget(m_forwardButton);
    moves->addWidget(up);
    if (purpose == Purpose::Save) {
        auto *newFolder = toolButton(*style(), QStyle::SP_FileDialogNewFolder, "newFolderButton",
                                     "Create New Folder", "Create a New Folder");
        connect(newFolder, &QToolButton::clicked, this, &FileDialog::makeFolder);
        moves->addWidget(newFolder);
        auto *action = new QAction(qtText("&New Folder"), this);
        connect(action, &QAction::triggered, this, &FileDialog::makeFolder);
        m_list->addAction(action);
    }
    auto *split = new QSplitter;
    split->setChildrenCollapsible(false);
    split->addWidget(m_places);
    split->addWidget(m_list);
    split->setStretchFactor(1, 1);

    auto *layout = new QGridLayout(this);
    layout->addWidget(labelled(qtText("Look in:"), m_folderField), 0, 0);
    layout->addWidget(m_folderField, 0, 1);
    layout->addLayout(moves, 0, 2);
    layout->addWidget(split, 1, 0, 1, 3);
    layout->addWidget(labelled(qtText("File &name:"), m_nameField), 2, 0);
    layout->addWidget(m_nameField, 2, 1, 1, 2);
    layout->addWidget(labelled(qtText("Files of type:"), m_typeBox), 3, 0);
    layout->addWidget(m_typeBox, 3, 1, 1, 2);
    layout->addWidget(labelled(Texts::encodingCaption, m_encodingBox), 4, 0);
    layout->addWidget(m_encodingBox, 4, 1, 1, 2);
    layout->addWidget(buttons, 5, 0, 1, 3);
    m_nameField->setFocus();

    m_placeList = userPlaces(m_userFolders);
    for (const RecentFile &recent : recentFiles(m_userFolders).mid(0, recentLookedAt)) {
        if (isFile(recent.path))
            m_recentFiles << recent.path;
    }
    fillPlaces();
    // The folder of the last file chosen, else the current one, else home, else the root.
    // A current folder that was removed has no name to tell of: the dialog simply opens
    // elsewhere.
    for (const FilePath &folder : {m_state.folder, FilePath(QByteArrayLiteral(".")),
                                   m_userFolders.home, FilePath(QByteArrayLiteral("/"))}) {
        if (!folder.isEmpty() && open(folder, History::Keep, false))
            break;
    }
}

// The list and its rows outlive the dialog's own members: what they tell while they go
// (a name being edited is committed as its editor closes) reaches no dialog.
FileDialog::~FileDialog()
{
    disconnect(m_model, nullptr, this, nullptr);
    disconnect(m_list->selectionModel(), nullptr, this, nullptr);
    disconnect(m_list, nullptr, this, nullptr);
}

void FileDialog::showFolder(const FilePath &folder)
{
    open(folder, History::Record, true);
}

// Lists `folder` and shows it; false, and where it was, when it cannot be listed.
bool FileDialog::open(const FilePath &folder, History history, bool tellWhy)
{
    const std::optional<FilePath> resolved = canonical(folder);
    std::unique_ptr<FolderReader> reader = resolved ? FolderReader::open(*resolved) : nullptr;
    if (!reader) {
        const int error = errno;
        if (tellWhy) {
            tell(error == ENOENT
                     ? qtText("%1\nDirectory not found.\nPlease verify the correct directory "
                              "name was given.")
                           .arg(folder.displayName())
                     : Texts::folderUnreadable.arg(folder.displayName(),
                                                   QString::fromLocal8Bit(std::strerror(error))));
        }
        return false;
    }
    if (history == History::Record && !m_folder.isEmpty() && *resolved != m_folder) {
        m_back << m_folder;
        m_forward.clear();
    }
    m_folder = *resolved;
    m_completedFolder = {};
    m_wanted.clear();
    m_madeFolder.clear();
    m_folderField->setText(m_folder.displayName());
    m_list->setAccessibleName(m_folder.displayName());
    m_model->list(std::move(reader));
    return true;
}

void FileDialog::goBack()
{
    step(m_back, m_forward);
}

void FileDialog::goForward()
{
    step(m_forward, m_back);
}

// Opens the last folder of `from` and records the one left in `to`.
void FileDialog::step(QList<FilePath> &from, QList<FilePath> &to)
{
    if (from.isEmpty())
        return;
    const FilePath left = m_folder;
    if (open(from.takeLast(), History::Keep, true))
        to << left;
}

// The row of the entry named `name`, if it is listed.
QModelIndex FileDialog::rowNamed(const QByteArray &name) const
{
    const int row = m_model->rowNamed(name);
    return row < 0 ? QModelIndex() : m_model->index(row, NameColumn);
}

// Makes the entry named `name` the current row, and lets the user rename it when `edit`,
// now or once it has been read.
void FileDialog::pickWhenListed(const QByteArray &name, bool edit)
{
    m_wanted = name;
    m_wantedEdited = edit;
    pickWanted();
}

void FileDialog::pickWanted()
{
    if (m_wanted.isEmpty())
        return;
    const QModelIndex index = rowNamed(m_wanted);
    if (!index.isValid()) {
        if (!m_model->isListing())
            m_wanted.clear();
        return;
    }
    const bool edit = m_wantedEdited;
    m_wanted.clear();
    m_list->setCurrentIndex(index);
    m_list->scrollTo(index);
    if (edit) {
        m_madeFolder = m_model->entry(index.row()).name;
        m_model->setEditableName(m_madeFolder);
        m_list->setFocus();
        m_list->edit(index);
    }
}

bool FileDialog::isListing() const
{
    return m_model->isListing();
}

void FileDialog::goUp()
{
    open(m_folder.folder(), History::Record, true);
}

void FileDialog::goToTypedFolder()
{
    const QString typed = m_folderField->text();
    const FilePath path = typedPath(typed);
    if (path.isEmpty()) {
        tell(Texts::ambiguousFileName.arg(typed));
        return;
    }
    open(path, History::Record, true);
}

void FileDialog::setFileName(const QString &name) const
{
    m_nameField->setText(name);
    m_nameField->selectAll();
}

void FileDialog::setType(int type)
{
    m_typeBox->setCurrentIndex(type);
}

int FileDialog::type() const
{
    return m_typeBox->currentIndex();
}

std::optional<DocumentEncoding> FileDialog::encoding() const
{
    const QVariant chosen = m_encodingBox->currentData();
    return chosen.isValid() ? std::optional(DocumentEncoding(chosen.toInt())) : std::nullopt;
}

// Takes the endings of the type chosen, once for every name that they are tried on.
void FileDialog::readType()
{
    m_everyFile = false;
    m_endings.clear();
    for (const QString &pattern : patternsOf(m_types.value(type()))) {
        // "*.*" means every file, as it does on Windows, not only names with a dot.
        if (pattern == u"*.*"_s || pattern == u"*"_s)
            m_everyFile = true;
        else if (pattern.startsWith(u"*."_s))
            m_endings << pattern.mid(1);
    }
}

bool FileDialog::shownByType(const QString &shown) const
{
    return m_everyFile ||
           std::any_of(m_endings.cbegin(), m_endings.cend(), [&](const QString &ending) {
               return shown.endsWith(ending, Qt::CaseInsensitive);
           });
}

void FileDialog::refill()
{
    m_madeFolder.clear();
    m_model->setEditableName({});
    m_model->refilter();
}

void FileDialog::fillPlaces()
{
    QList<FilePath> recent;
    for (const FilePath &file : std::as_const(m_recentFiles)) {
        if (recent.size() < recentShown && shownByType(FilePath::shownName(file.fileName())))
            recent << file;
    }
    m_places->fill(m_placeList, recent);
}

// A folder of the side list opens; a recent file opens its folder and is picked there.
void FileDialog::choosePlace(const QListWidgetItem *item)
{
    const std::optional<PlacesList::Choice> choice = PlacesList::choiceOf(item);
    if (!choice)
        return;
    if (!choice->isFile) {
        open(choice->path, History::Record, true);
        return;
    }
    if (!open(choice->path.folder(), History::Record, true))
        return;
    // The name is taken at once; its row is picked when it has been read.
    const QByteArray name = choice->path.fileName();
    setFileName(FilePath::shownName(name));
    pickWhenListed(name, false);
}

void FileDialog::activate(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const FolderEntry &entry = m_model->entry(index.row());
    if (!entry.isFolder) {
        accept();
        return;
    }
    open(m_folder.child(entry.name), History::Record, true);
}

// Enter in the list opens a folder; on a file it only takes the name, so that Enter in
// the name field, where the focus goes, opens or saves it.
void FileDialog::enterInList()
{
    const QModelIndex current = m_list->currentIndex();
    if (!current.isValid())
        return;
    const FolderEntry &entry = m_model->entry(current.row());
    if (entry.isFolder) {
        open(m_folder.child(entry.name), History::Record, true);
        return;
    }
    m_nameField->setText(FilePath::shownName(entry.name));
    m_nameField->setFocus();
}

// Makes a folder named as Qt's dialog names a new one and lets the user name it in the
// list.
void FileDialog::makeFolder()
{
    const QString base = qtText("New Folder");
    QString name = base;
    for (int number = 2; fileExists(m_folder.child(name.toUtf8()), Links::Kept); ++number)
        name = base + QString::number(number);
    const FilePath path = m_folder.child(name.toUtf8());
    if (mkdir(path.c_str(), 0777) != 0) {
        tell(Texts::folderNotMade.arg(path.displayName(),
                                      QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    if (open(m_folder, History::Keep, true))
        pickWhenListed(path.fileName(), true);
}

void FileDialog::renameMadeFolder(const QByteArray &made, const QString &typed)
{
    const QByteArray name = typed.toUtf8();
    // A name is one entry of this folder: no slash, and neither "." nor "..".
    int error = 0;
    if (!typed.isEmpty() && name != made) {
        error = name.contains('/') || name == "." || name == ".."
                    ? EINVAL
                    : renameWithoutReplacing(m_folder.child(made), m_folder.child(name));
    }
    const QByteArray shown = typed.isEmpty() || error ? made : name;
    if (open(m_folder, History::Keep, true))
        pickWhenListed(shown, false);
    if (error)
        tell(Texts::folderNotRenamed.arg(typed, QString::fromLocal8Bit(std::strerror(error))));
}

void FileDialog::setHiddenShown(bool shown)
{
    m_state.hiddenShown = shown;
    remember();
    m_completedFolder = {};
    refill();
}

// Offers the entries that the text typed so far may go on to: in the folder shown, the
// rows of the list; in a folder typed before the last '/', its entries, listed when the
// typing reaches it. A name that is not UTF-8 is offered as the list shows it, which
// leads back to that very entry.
void FileDialog::complete(QLineEdit *field, const QString &text)
{
    QCompleter *completer = field == m_nameField ? m_nameCompleter : m_folderCompleter;
    const bool foldersOnly = field == m_folderField;
    const qsizetype slash = text.lastIndexOf(u'/');
    const QString typedFolder = text.left(slash + 1);
    QAbstractItemModel *model = m_completions;
    if (typedFolder.isEmpty() && !foldersOnly) {
        model = m_list->model();
    } else {
        const FilePath folder = typedFolder.isEmpty() ? m_folder : typedPath(typedFolder);
        const bool hidden = m_state.hiddenShown || text.mid(slash + 1).startsWith(u'.');
        // The same folder listed once while its names are typed.
        const FilePath key(folder.native() + (foldersOnly ? "\1" : "\2") + (hidden ? "h" : ""));
        if (key != m_completedFolder) {
            m_completedFolder = key;
            const std::optional<QList<FolderEntry>> listed =
                folder == m_folder ? m_model->entries() : listFolder(folder);
            QStringList names;
            for (const FolderEntry &entry : listed.value_or(QList<FolderEntry>())) {
                if ((!hidden && entry.name.startsWith('.')) || (foldersOnly && !entry.isFolder) ||
                    (!entry.isFolder && !shownByType(FilePath::shownName(entry.name))))
                    continue;
                names << typedFolder + FilePath::shownName(entry.name) +
                             (entry.isFolder ? u"/"_s : QString());
            }
            names.sort(Qt::CaseInsensitive);
            m_completions->setStringList(names);
        }
    }
    if (completer->model() != model) {
        completer->setModel(model);
        // A new model puts the completer's own filter first again.
        completer->popup()->installEventFilter(this);
    }
    completer->setCompletionPrefix(text);
    const int count = completer->completionCount();
    if (text.isEmpty() || count == 0 || (count == 1 && completer->currentCompletion() == text))
        completer->popup()->hide();
    else
        completer->complete();
}

// Enter on an offered completion takes it into the field, and does nothing more.
bool FileDialog::takeCompletion(QLineEdit *field)
{
    QCompleter *completer = field == m_nameField ? m_nameCompleter : m_folderCompleter;
    const QModelIndex current = completer->popup()->currentIndex();
    if (!completer->popup()->isVisible() || !current.isValid())
        return false;
    field->setText(current.data(Qt::DisplayRole).toString());
    completer->popup()->hide();
    return true;
}

void FileDialog::remember()
{
    m_state.save(m_userFolders);
}

// The path a typed text stands for: below the folder shown, or absolute, or in home for
// "~/". A part that shows substitutes is the one entry shown so; empty when several are.
FilePath FileDialog::typedPath(const QString &typed) const
{
    if (typed == u"~"_s)
        return m_userFolders.home;
    if (typed.startsWith(u"~/"_s))
        return m_userFolders.home.childShownAs(typed.mid(2));
    if (typed.startsWith(u'/'))
        return FilePath::fromDisplayName(typed);
    return m_folder.childShownAs(typed);
}

// The path the name field stands for. A name picked in the list is that entry's bytes;
// a typed name is resolved as typedPath resolves it.
FilePath FileDialog::namedPath() const
{
    const QString typed = m_nameField->text();
    if (const QModelIndex current = m_list->currentIndex(); current.isValid()) {
        const FolderEntry &entry = m_model->entry(current.row());
        if (!entry.isFolder && FilePath::shownName(entry.name) == typed)
            return m_folder.child(entry.name);
    }
    return typedPath(typed);
}

void FileDialog::tell(const QString &text)
{
    m_ask(this, {Texts::errorTitle, text, Question::Buttons::Ok, Question::Icon::Warning});
}

bool FileDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (watched == m_list && m_list->hasFocus()) {
        if (isEnter(key)) {
            enterInList();
            return true;
        }
        if (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::NoModifier) {
            goUp();
            return true;
        }
    } else if (watched == m_places && m_places->hasFocus() && isEnter(key)) {
        choosePlace(m_places->currentItem());
        return true;
    } else if (watched == m_nameCompleter->popup() && isEnter(key)) {
        return takeCompletion(m_nameField);
    } else if (watched == m_folderCompleter->popup() && isEnter(key)) {
        return takeCompletion(m_folderField);
    }
    return QDialog::eventFilter(watched, event);
}

// Enter that reaches the dialog itself (from the list, the type box, a tool button) ends
// nothing: only the name field and the buttons, which take it first, act on it.
void FileDialog::keyPressEvent(QKeyEvent *event)
{
    if (isEnter(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FileDialog::accept()
{
    const QString typed = m_nameField->text();
    if (typed.isEmpty())
        return;
    FilePath path = namedPath();
    if (path.isEmpty()) {
        // None of the entries shown so is taken for the others, nor is a new file of the
        // shown name made beside them. The user chooses again.
        tell(Texts::ambiguousFileName.arg(typed));
        return;
    }
    if (isFolder(path)) {
        m_nameField->clear();
        open(path, History::Record, true);
        return;
    }
    // A name without an extension gets ".txt", unless it is a file that is there already
    // and the user opens it.
    if (!path.fileName().contains('.') &&
        !(m_purpose == Purpose::Open && fileExists(path, Links::Kept)))
        path = FilePath(path.native() + ".txt");
    if (m_purpose == Purpose::Save && fileExists(path, Links::Kept)) {
        const QString question = qtText("%1 already exists.\nDo you want to replace it?")
                                     .arg(FilePath::shownName(path.fileName()));
        if (m_ask(this, {windowTitle(), question, Question::Buttons::YesNo,
                         Question::Icon::Warning}) != QMessageBox::Yes)
            return;
    }
    m_chosen = path;
    m_state.folder = canonical(path.folder()).value_or(m_folder);
    remember();
    QDialog::accept();
}
