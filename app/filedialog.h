#pragma once

#include "common/questionbox.h"
#include "platform/encodings/documentcodec.h"
#include "platform/files/filedialogstate.h"
#include "platform/files/filepath.h"
#include "platform/files/folderlisting.h"
#include "platform/files/userfolders.h"
#include "platform/files/userplaces.h"

#include <QDialog>
#include <QList>
#include <QModelIndex>

class FolderModel;
class PlacesList;
class QAction;
class QComboBox;
class QCompleter;
class QLineEdit;
class QListWidgetItem;
class QStringListModel;
class QToolButton;
class QTreeView;

// The dialog that picks a file to open or to save as. It lists a folder as the system
// stores it, names that are not UTF-8 included (shown with substitutes), and answers
// with the exact bytes of the entry picked. A name may also be typed, or a whole path.
//
// Only the Open (Save) button and Enter in the name field end it with a file; Enter
// elsewhere moves about. Beside the list are the user's places and recent files; the
// folder shown last, whether hidden files show and the sort order are remembered in the
// state folder from one run to the next.
class FileDialog final : public QDialog
{
    Q_OBJECT

public:
    enum class Purpose { Open, Save };

    // Opens the folder shown last (in this run or an earlier one), or the current folder.
    // `ask` shows the dialog's questions and messages.
    FileDialog(QWidget *parent, Purpose purpose, const QStringList &types,
               AskFunction ask = showQuestion);
    ~FileDialog() override;

    // Opens `folder`; when it cannot be listed, says why and stays where it was.
    void showFolder(const FilePath &folder);
    const FilePath &folder() const { return m_folder; }
    void setFileName(const QString &name) const;
    // `type` indexes the types given at construction.
    void setType(int type);
    int type() const;
    // The encoding chosen in the 文字コード list; nothing for 自動判定.
    std::optional<DocumentEncoding> encoding() const;
    // The path taken by the last accept.
    const FilePath &chosen() const { return m_chosen; }
    // Whether the folder shown is still being read; listed() tells when it is whole.
    bool isListing() const;

    void accept() override;

signals:
    void listed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum class History { Record, Keep };
    bool open(const FilePath &folder, History history, bool tell);
    void goBack();
    void goForward();
    void goUp();
    void step(QList<FilePath> &from, QList<FilePath> &to);
    QModelIndex rowNamed(const QByteArray &name) const;
    void pickWhenListed(const QByteArray &name, bool edit);
    void pickWanted();
    void goToTypedFolder();
    void refill();
    void fillPlaces();
    void choosePlace(const QListWidgetItem *item);
    void activate(const QModelIndex &index);
    void makeFolder();
    void renameMadeFolder(const QByteArray &made, const QString &typed);
    void setHiddenShown(bool shown);
    void enterInList();
    void complete(QLineEdit *field, const QString &text);
    bool takeCompletion(QLineEdit *field);
    void remember();
    FilePath typedPath(const QString &typed) const;
    FilePath namedPath() const;
    void readType();
    bool shownByType(const QString &shown) const;
    void tell(const QString &text);

    Purpose m_purpose;
    QStringList m_types;
    // The name endings the type chosen shows, or every file.
    QStringList m_endings;
    bool m_everyFile = false;
    AskFunction m_ask;
    UserFolders m_userFolders;
    FileDialogState m_state;
    FilePath m_folder;
    QList<FilePath> m_back;
    QList<FilePath> m_forward;
    QList<Place> m_placeList;
    QList<FilePath> m_recentFiles;
    FilePath m_chosen;
    QByteArray m_madeFolder; // the folder just made, while its name is edited
    // The entry to make the current row (and to edit) once it is listed.
    QByteArray m_wanted;
    bool m_wantedEdited = false;
    QLineEdit *m_folderField;
    QToolButton *m_backButton;
    QToolButton *m_forwardButton;
    PlacesList *m_places;
    FolderModel *m_model;
    QTreeView *m_list;
    QLineEdit *m_nameField;
    QComboBox *m_typeBox;
    QComboBox *m_encodingBox;
    QAction *m_hiddenAction;
    QCompleter *m_nameCompleter;
    QCompleter *m_folderCompleter;
    // Completions of a path typed into a folder other than the one shown.
    QStringListModel *m_completions;
    FilePath m_completedFolder;
    bool m_completedFoldersOnly = false;
};
