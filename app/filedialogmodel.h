#pragma once

#include "platform/files/folderlisting.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QLocale>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// The rows of the file dialog's list: the entries of one folder that its filter lets
// through, folders first, sorted by a column. A folder is listed in the background: the
// first entries at once, the rest as they are read, so that the dialog shows and answers
// while a large folder is still being read. Only what is shown is formatted.
class FolderModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { NameColumn, SizeColumn, TypeColumn, DateColumn, ColumnCount };

    // One entry as the list shows it.
    struct Row
    {
        FolderEntry entry;
        QString shown;  // the name as the list shows it
        QString folded; // the name's case folded, for sorting
    };
    // Which entries are rows.
    using Filter = std::function<bool(const Row &)>;

    FolderModel(QIcon folderIcon, QIcon fileIcon, QObject *parent = nullptr);
    ~FolderModel() override;

    // Shows the entries that `reader` reads, in place of those shown before. The first
    // entries are read now: a small folder is whole when this returns.
    void list(std::unique_ptr<FolderReader> reader);
    bool isListing() const { return m_worker.joinable() && !m_done; }
    // Lets through the entries that `filter` accepts, now and from now on.
    void setFilter(Filter filter);
    // Runs the filter again over every entry, after what it depends on changed.
    void refilter();

    const FolderEntry &entry(int row) const { return m_entries[size_t(m_rows[size_t(row)])].entry; }
    // The row of the entry named `name`, or -1 while it is not shown.
    int rowNamed(const QByteArray &name) const;
    // Every entry read so far, whether it is shown or not.
    QList<FolderEntry> entries() const;
    // The entry named `name` may be renamed in the list; its new name is told by
    // nameEdited and changes nothing here.
    void setEditableName(const QByteArray &name) { m_editable = name; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    // Entries read in the background have joined the rows.
    void rowsJoined();
    // The whole folder has been read.
    void listed();
    void nameEdited(const QByteArray &name, const QString &typed);

private:
    void stop();
    void readRest(std::unique_ptr<FolderReader> reader, std::shared_ptr<std::atomic<bool>> stopped,
                  quint64 generation);
    void join(std::vector<Row> rows, bool sorted);
    bool lessThan(int a, int b) const;
    void sortIds(std::vector<int> &ids) const;
    int typeOf(int id) const;
    void rankTypes() const;
    void changeRows(const std::function<void()> &change);

    QIcon m_folderIcon;
    QIcon m_fileIcon;
    QLocale m_locale = QLocale::system();
    Filter m_filter;
    std::vector<Row> m_entries;
    std::vector<int> m_order; // every entry, sorted
    std::vector<int> m_rows;  // the entries let through, in order
    int m_sortColumn = NameColumn;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QByteArray m_editable;

    // The file types' names, each name ending's type looked up once, each entry's type
    // (-1 until asked for), and while sorting by type, each entry's type's rank.
    mutable QStringList m_typeNames;
    mutable QHash<QString, int> m_typeOfKey;
    mutable std::vector<int> m_typeOfEntry;
    mutable std::vector<int> m_typeRank;

    std::atomic<int> m_sortKey = 0; // the sort, for the reading thread
    std::thread m_worker;
    std::shared_ptr<std::atomic<bool>> m_stop;
    quint64 m_generation = 0;
    bool m_done = true;
};
