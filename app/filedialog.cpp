/*
 * Lets the user walk through folders and pick one path to open or to save to. showFolder reads a
 * folder into m_entries and sorts it; refill turns those entries into rows and runs again when the
 * file type changes. Selecting a file row only fills the name field, and accept later turns that
 * field back into a path through typedPath. Names travel in two forms, the bytes the folder stores
 * and the text shown for them, and each row carries both so that the bytes reach the answer.
 */
#include "filedialog.h"

#include "app/filedialogcolumns.h"
#include "app/texts.h"
#include "common/questionbox.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeDatabase>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The stored bytes of the name, which the row's text cannot give back once it shows substitutes.
constexpr int nameRole = Qt::UserRole;
constexpr int folderRole = Qt::UserRole + 1;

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

// lstat does not follow links, so a link whose target is gone still counts as there.
bool exists(const FilePath &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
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

QString typeOf(const FolderEntry &entry)
{
    static const QMimeDatabase types;
    if (entry.isFolder)
        return types.mimeTypeForName(u"inode/directory"_s).comment();
    // Goes by the extension alone, so listing a folder opens none of its files.
    return types.mimeTypeForFile(QString::fromUtf8(entry.name), QMimeDatabase::MatchExtension)
        .comment();
}

} // namespace

FileDialog::FileDialog(QWidget *parent, Purpose purpose, const QStringList &types)
    : QDialog(parent), m_purpose(purpose), m_types(types), m_folderField(new QLineEdit),
      m_list(new QTreeWidget), m_nameField(new QLineEdit), m_typeBox(new QComboBox)
{
    setObjectName(u"ComdlgFile"_s);
    setWindowTitle(purpose == Purpose::Open ? qtText("Open") : qtText("Save As"));

    auto *up = new QToolButton;
    up->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    up->setToolTip(qtText("Parent Directory"));
    up->setAccessibleName(qtText("Parent Directory"));
    connect(up, &QToolButton::clicked, this, [this] { showFolder(m_folder.folder()); });
    connect(m_folderField, &QLineEdit::returnPressed, this,
            [this] { showFolder(FilePath::fromDisplayName(m_folderField->text())); });

    m_folderField->setObjectName(u"folderEdit"_s);
    m_list->setObjectName(u"treeView"_s);
    m_nameField->setObjectName(u"fileNameEdit"_s);
    m_typeBox->setObjectName(u"fileTypeCombo"_s);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QCoreApplication::translate("QFileSystemModel", "Name"),
                             QCoreApplication::translate("QFileSystemModel", "Size"),
                             QCoreApplication::translate("QFileSystemModel", "Type"),
                             QCoreApplication::translate("QFileSystemModel", "Date Modified")});
    fitColumns(*m_list);
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        // The item is null when no row is current. A folder row leaves the name field alone, so a
        // name typed for saving is not lost on the way through the list.
        if (item && !item->data(0, folderRole).toBool())
            m_nameField->setText(item->text(0));
    });
    connect(m_list, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem *item) { enter(item); });

    // Filled before the signal is connected: adding the first type makes it current, and refill
    // would otherwise run with no folder read yet.
    m_typeBox->addItems(types);
    connect(m_typeBox, &QComboBox::currentIndexChanged, this, [this] { refill(); });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)
        ->setText(purpose == Purpose::Open ? qtText("&Open") : qtText("&Save"));
    connect(buttons, &QDialogButtonBox::accepted, this, &FileDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FileDialog::reject);

    const auto labelled = [](const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption);
        // The buddy gets the focus when the label's access key is pressed. The accessible name
        // drops the "&", so "File &name:" becomes "File name:".
        label->setBuddy(field);
        field->setAccessibleName(withoutAccessKey(caption));
        return label;
    };
    auto *layout = new QGridLayout(this);
    layout->addWidget(labelled(qtText("Look in:"), m_folderField), 0, 0);
    layout->addWidget(m_folderField, 0, 1);
    layout->addWidget(up, 0, 2);
    layout->addWidget(m_list, 1, 0, 1, 3);
    layout->addWidget(labelled(qtText("File &name:"), m_nameField), 2, 0);
    layout->addWidget(m_nameField, 2, 1, 1, 2);
    layout->addWidget(labelled(qtText("Files of type:"), m_typeBox), 3, 0);
    layout->addWidget(m_typeBox, 3, 1, 1, 2);
    layout->addWidget(buttons, 4, 0, 1, 3);
    m_nameField->setFocus();
    // Comes last, because it writes to the folder field and the list, and refill reads the chosen
    // type.
    showFolder(FilePath(QByteArrayLiteral(".")));
}

void FileDialog::showFolder(const FilePath &folder)
{
    const std::optional<FilePath> resolved = canonical(folder);
    const std::optional<QList<FolderEntry>> entries =
        resolved ? listFolder(*resolved) : std::nullopt;
    if (!entries) {
        // Kept at once, since building the message may change errno.
        const int error = errno;
        showQuestion(this, {Texts::errorTitle,
                            Texts::folderUnreadable.arg(
                                folder.displayName(), QString::fromLocal8Bit(std::strerror(error))),
                            Question::Buttons::Ok, Question::Icon::Warning});
        // With a folder already open, its listing stays. m_folder is empty only during the
        // constructor's call; then the root stands in, with no rows if that cannot be listed
        // either.
        if (!m_folder.isEmpty())
            return;
        m_folder = FilePath(QByteArrayLiteral("/"));
        m_entries = listFolder(m_folder).value_or(QList<FolderEntry>());
    } else {
        m_folder = *resolved;
        m_entries = *entries;
    }
    // Folders come first, then names as shown, without regard to case: a folder "Zoo" stands
    // before a file "apple".
    std::sort(m_entries.begin(), m_entries.end(), [](const FolderEntry &a, const FolderEntry &b) {
        if (a.isFolder != b.isFolder)
            return a.isFolder;
        return QString::fromUtf8(a.name).compare(QString::fromUtf8(b.name), Qt::CaseInsensitive) <
               0;
    });
    m_folderField->setText(m_folder.displayName());
    m_list->setAccessibleName(m_folder.displayName());
    refill();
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

bool FileDialog::shownByType(const FolderEntry &entry) const
{
    if (entry.isFolder)
        return true;
    const QString name = QString::fromUtf8(entry.name);
    for (const QString &pattern : patternsOf(m_types.value(type()))) {
        // "*.*" means every file, as it does on Windows, not only names with a dot.
        if (pattern == u"*.*"_s || pattern == u"*"_s)
            return true;
        // "*.txt" is compared by its tail ".txt", so "NOTES.TXT" matches. A pattern of another
        // form, such as "a*.txt", matches nothing.
        if (pattern.startsWith(u"*."_s) && name.endsWith(pattern.mid(1), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void FileDialog::refill()
{
    m_list->clear();
    const QLocale locale = QLocale::system();
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const FolderEntry &entry : std::as_const(m_entries)) {
        if (entry.name.startsWith('.') || !shownByType(entry))
            continue;
        auto *item = new QTreeWidgetItem(
            m_list, {QString::fromUtf8(entry.name),
                     entry.isFolder ? QString() : locale.formattedDataSize(entry.size),
                     typeOf(entry), locale.toString(entry.modified, QLocale::ShortFormat)});
        item->setIcon(0, entry.isFolder ? folderIcon : fileIcon);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setData(0, nameRole, entry.name);
        item->setData(0, folderRole, entry.isFolder);
    }
}

// A file goes through accept, which reads the name field and not the row. A folder is opened by
// its stored bytes.
void FileDialog::enter(const QTreeWidgetItem *item)
{
    if (!item->data(0, folderRole).toBool()) {
        accept();
        return;
    }
    showFolder(m_folder.child(item->data(0, nameRole).toByteArray()));
}

// The path the name field stands for. A name picked in the list is that entry's bytes;
// a typed name that shows substitutes is the one entry shown so. Empty when several are.
FilePath FileDialog::typedPath() const
{
    const QString typed = m_nameField->text();
    // When several entries show the same text, the current row settles which one is meant, as long
    // as the field still holds that text.
    if (const QTreeWidgetItem *item = m_list->currentItem();
        item && item->text(0) == typed && !item->data(0, folderRole).toBool())
        return m_folder.child(item->data(0, nameRole).toByteArray());
    if (typed.startsWith(u'/'))
        return FilePath::fromDisplayName(typed);
    return m_folder.childShownAs(typed);
}

void FileDialog::accept()
{
    if (m_nameField->text().isEmpty())
        return;
    FilePath path = typedPath();
    if (path.isEmpty()) {
        // None of the entries shown so is taken for the others, nor is a new file of the
        // shown name made beside them. The user chooses again.
        showQuestion(this, {Texts::errorTitle, Texts::ambiguousFileName.arg(m_nameField->text()),
                            Question::Buttons::Ok, Question::Icon::Warning});
        return;
    }
    // A folder's name is a place to go and not an answer. This is tested before the extension is
    // added, or "docs" would become "docs.txt".
    if (isFolder(path)) {
        m_nameField->clear();
        showFolder(path);
        return;
    }
    // A name without an extension gets ".txt", unless it is a file that is there already
    // and the user opens it.
    if (!path.fileName().contains('.') && !(m_purpose == Purpose::Open && exists(path)))
        path = FilePath(path.native() + ".txt");
    // Set only on the way out with an accepted path, "notes" being "notes.txt" by now where the
    // rule above applies. Cancel leaves the earlier value.
    m_chosen = path;
    QDialog::accept();
}
