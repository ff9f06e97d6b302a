#pragma once

#include "platform/filepath.h"
#include "platform/folderlisting.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

// The dialog that picks a file to open or to save as. It lists a folder as the system
// stores it, names that are not UTF-8 included (shown with substitutes), and answers
// with the exact bytes of the entry picked. A name may also be typed, or a whole path.
class FileDialog final : public QDialog
{
    Q_OBJECT

public:
    enum class Purpose { Open, Save };

    FileDialog(QWidget *parent, Purpose purpose, const QStringList &types);

    // Opens `folder`, or the current folder when it cannot be listed.
    void showFolder(const FilePath &folder);
    void setFileName(const QString &name) const;
    // `type` indexes the types given at construction.
    void setType(int type);
    int type() const;
    // The path taken by the last accept.
    const FilePath &chosen() const { return m_chosen; }

    void accept() override;

private:
    void refill();
    void enter(const QTreeWidgetItem *item);
    FilePath typedPath() const;
    bool shownByType(const FolderEntry &entry) const;

    Purpose m_purpose;
    QStringList m_types;
    FilePath m_folder;
    QList<FolderEntry> m_entries;
    FilePath m_chosen;
    QLineEdit *m_folderField;
    QTreeWidget *m_list;
    QLineEdit *m_nameField;
    QComboBox *m_typeBox;
};
