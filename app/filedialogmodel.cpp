#include "filedialogmodel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QMimeDatabase>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// Read before the dialog shows: a folder of this many entries is whole in its first frame.
constexpr int firstEntries = 256;
// The rest joins the rows this long after the first, and then at this interval, each
// time at least half as many as have joined before, so that the joins (each a merge of
// every row and a layout of the list) stay few and cost no more together than a few
// merges of the whole folder.
constexpr qint64 firstJoinMs = 30;
constexpr qint64 joinIntervalMs = 100;

FolderModel::Row rowOf(FolderEntry &&entry)
{
    FolderModel::Row row;
    row.shown = FilePath::shownName(entry.name);
    row.folded = row.shown.toCaseFolded();
    row.entry = std::move(entry);
    return row;
}

// What the file type of a name is looked up by: its ending from the last dot, with the
// one before it where that is short (".tar.gz"), so that every name of one ending costs
// one look-up. A name without an ending is looked up whole, as some are known by their
// whole name ("Makefile"); a folder by "/", which no name holds.
QString typeKey(const FolderModel::Row &row)
{
    if (row.entry.isFolder)
        return u"/"_s;
    const QString &name = row.shown;
    const qsizetype last = name.lastIndexOf(u'.');
    if (last <= 0)
        return name;
    qsizetype from = last;
    const qsizetype before = name.lastIndexOf(u'.', last - 1);
    if (before > 0 && last - before - 1 <= 4 &&
        std::all_of(name.begin() + before + 1, name.begin() + last,
                    [](QChar c) { return c.isLetterOrNumber(); }))
        from = before;
    return name.mid(from);
}

QString typeNamed(const QString &key)
{
    static const QMimeDatabase types;
    const QMimeType type = key == u"/"_s ? types.mimeTypeForName(u"inode/directory"_s)
                           : key.startsWith(u'.')
                               ? types.mimeTypeForFile(u"x"_s + key, QMimeDatabase::MatchExtension)
                               : types.mimeTypeForFile(key, QMimeDatabase::MatchExtension);
    return type.comment();
}

template <typename T> int compareValues(const T &a, const T &b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

// The order of two rows by a column other than the type, before the sort order applies:
// names without case, then as bytes; sizes and times as numbers, then by name.
int compareRows(const FolderModel::Row &x, const FolderModel::Row &y, int column)
{
    int order = 0;
    if (column == FolderModel::SizeColumn)
        order = compareValues(x.entry.size, y.entry.size);
    else if (column == FolderModel::DateColumn)
        order = compareValues(x.entry.modified, y.entry.modified);
    if (order == 0)
        order = x.folded.compare(y.folded);
    if (order == 0)
        order = compareValues(x.entry.name, y.entry.name);
    return order;
}

// Folders stay above files whichever way a column sorts them.
bool folderFirst(const FolderModel::Row &x, const FolderModel::Row &y, int order,
                 Qt::SortOrder sortOrder)
{
    if (x.entry.isFolder != y.entry.isFolder)
        return x.entry.isFolder;
    return sortOrder == Qt::AscendingOrder ? order < 0 : order > 0;
}

// A sort as one number, for the reading thread.
int sortKey(int column, Qt::SortOrder order)
{
    return column * 2 + (order == Qt::DescendingOrder ? 1 : 0);
}

} // namespace

FolderModel::FolderModel(QIcon folderIcon, QIcon fileIcon, QObject *parent)
    : QAbstractTableModel(parent), m_folderIcon(std::move(folderIcon)),
      m_fileIcon(std::move(fileIcon))
{
}

FolderModel::~FolderModel()
{
    stop();
}

void FolderModel::stop()
{
    if (m_worker.joinable()) {
        *m_stop = true;
        m_worker.join();
    }
    m_done = true;
}

void FolderModel::list(std::unique_ptr<FolderReader> reader)
{
    stop();
    ++m_generation;
    std::vector<Row> first;
    std::optional<FolderEntry> entry;
    while (first.size() < firstEntries && (entry = reader->next()))
        first.push_back(rowOf(std::move(*entry)));
    const bool whole = first.size() < firstEntries || !(entry = reader->next());
    if (entry)
        first.push_back(rowOf(std::move(*entry)));

    beginResetModel();
    m_entries.clear();
    m_order.clear();
    m_rows.clear();
    m_typeOfEntry.clear();
    m_editable.clear();
    join(std::move(first), false);
    endResetModel();
    if (whole) {
        emit listed();
        return;
    }
    m_done = false;
    m_stop = std::make_shared<std::atomic<bool>>(false);
    m_worker = std::thread(&FolderModel::readRest, this, std::move(reader), m_stop, m_generation);
}

// Reads the rest of a folder on the worker thread, and sends what it read to the model's
// own thread from time to time, sorted as the list is sorted then.
void FolderModel::readRest(std::unique_ptr<FolderReader> reader,
                           std::shared_ptr<std::atomic<bool>> stopped, quint64 generation)
{
    QElapsedTimer clock;
    clock.start();
    qint64 due = firstJoinMs;
    size_t joined = firstEntries;
    std::vector<Row> rows;
    for (;;) {
        if (*stopped)
            return;
        std::optional<FolderEntry> entry = reader->next();
        if (entry) {
            rows.push_back(rowOf(std::move(*entry)));
            if (rows.size() % 64 != 0 || rows.size() < joined / 2 || clock.elapsed() < due)
                continue;
        }
        joined += rows.size();
        const bool done = !entry;
        // By type only the model's thread can sort.
        const int sorted = m_sortKey;
        if (sorted / 2 != TypeColumn) {
            const auto order = Qt::SortOrder(sorted % 2);
            std::sort(rows.begin(), rows.end(), [&](const Row &x, const Row &y) {
                return folderFirst(x, y, compareRows(x, y, sorted / 2), order);
            });
        }
        // A model that has listed another folder since drops them.
        QMetaObject::invokeMethod(
            this,
            [this, generation, rows = std::move(rows), done, sorted]() mutable {
                if (generation != m_generation)
                    return;
                changeRows([&] {
                    join(std::move(rows), sorted == sortKey(m_sortColumn, m_sortOrder) &&
                                              m_sortColumn != TypeColumn);
                });
                if (done) {
                    m_worker.join();
                    m_done = true;
                }
                emit rowsJoined();
                if (done)
                    emit listed();
            },
            Qt::QueuedConnection);
        if (done)
            return;
        rows = {};
        due = clock.elapsed() + joinIntervalMs;
    }
}

// Adds `rows` to the entries, each in its place in the order, and those the filter lets
// through to the rows, each in its place; `sorted` when they come in the order already.
void FolderModel::join(std::vector<Row> rows, bool sorted)
{
    std::vector<int> ids(rows.size());
    std::iota(ids.begin(), ids.end(), int(m_entries.size()));
    m_entries.reserve(m_entries.size() + rows.size());
    for (Row &row : rows)
        m_entries.push_back(std::move(row));
    if (m_sortColumn == TypeColumn)
        rankTypes();
    if (!sorted)
        sortIds(ids);
    const auto less = [this](int a, int b) { return lessThan(a, b); };
    std::vector<int> order;
    order.reserve(m_order.size() + ids.size());
    std::merge(m_order.begin(), m_order.end(), ids.begin(), ids.end(), std::back_inserter(order),
               less);
    m_order = std::move(order);
    std::vector<int> shown;
    for (const int id : ids) {
        if (!m_filter || m_filter(m_entries[size_t(id)]))
            shown.push_back(id);
    }
    std::vector<int> rowsNow;
    rowsNow.reserve(m_rows.size() + shown.size());
    std::merge(m_rows.begin(), m_rows.end(), shown.begin(), shown.end(),
               std::back_inserter(rowsNow), less);
    m_rows = std::move(rowsNow);
}

void FolderModel::setFilter(Filter filter)
{
    m_filter = std::move(filter);
    refilter();
}

void FolderModel::refilter()
{
    changeRows([this] {
        m_rows.clear();
        for (const int id : m_order) {
            if (!m_filter || m_filter(m_entries[size_t(id)]))
                m_rows.push_back(id);
        }
    });
}

// Makes `change` to the rows; the current row and the selection stay on their entries.
void FolderModel::changeRows(const std::function<void()> &change)
{
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<int> ids;
    ids.reserve(size_t(before.size()));
    for (const QModelIndex &index : before)
        ids.push_back(m_rows[size_t(index.row())]);
    change();
    std::vector<int> rowOfId(m_entries.size(), -1);
    for (size_t row = 0; row < m_rows.size(); ++row)
        rowOfId[size_t(m_rows[row])] = int(row);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype at = 0; at < before.size(); ++at) {
        const int row = rowOfId[size_t(ids[size_t(at)])];
        after << (row < 0 ? QModelIndex() : index(row, before.at(at).column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

bool FolderModel::lessThan(int a, int b) const
{
    const Row &x = m_entries[size_t(a)];
    const Row &y = m_entries[size_t(b)];
    int order = m_sortColumn == TypeColumn
                    ? compareValues(m_typeRank[size_t(a)], m_typeRank[size_t(b)])
                    : 0;
    if (order == 0)
        order = compareRows(x, y, m_sortColumn == TypeColumn ? NameColumn : m_sortColumn);
    return folderFirst(x, y, order, m_sortOrder);
}

void FolderModel::sortIds(std::vector<int> &ids) const
{
    std::sort(ids.begin(), ids.end(), [this](int a, int b) { return lessThan(a, b); });
}

int FolderModel::typeOf(int id) const
{
    if (m_typeOfEntry.size() < m_entries.size())
        m_typeOfEntry.resize(m_entries.size(), -1);
    int &type = m_typeOfEntry[size_t(id)];
    if (type < 0) {
        const QString key = typeKey(m_entries[size_t(id)]);
        auto known = m_typeOfKey.constFind(key);
        if (known == m_typeOfKey.cend()) {
            const QString name = typeNamed(key);
            qsizetype index = m_typeNames.indexOf(name);
            if (index < 0) {
                index = m_typeNames.size();
                m_typeNames << name;
            }
            known = m_typeOfKey.insert(key, int(index));
        }
        type = *known;
    }
    return type;
}

// The place of each entry's type among the types' names, in the order a type column
// sorts them.
void FolderModel::rankTypes() const
{
    for (size_t id = 0; id < m_entries.size(); ++id)
        typeOf(int(id));
    std::vector<int> byName(size_t(m_typeNames.size()));
    std::iota(byName.begin(), byName.end(), 0);
    std::sort(byName.begin(), byName.end(), [this](int a, int b) {
        return m_typeNames.at(a).compare(m_typeNames.at(b), Qt::CaseInsensitive) < 0;
    });
    std::vector<int> rankOfType(byName.size());
    for (size_t rank = 0; rank < byName.size(); ++rank)
        rankOfType[size_t(byName[rank])] = int(rank);
    m_typeRank.resize(m_entries.size());
    for (size_t id = 0; id < m_entries.size(); ++id)
        m_typeRank[id] = rankOfType[size_t(m_typeOfEntry[id])];
}

int FolderModel::rowNamed(const QByteArray &name) const
{
    for (size_t row = 0; row < m_rows.size(); ++row) {
        if (m_entries[size_t(m_rows[row])].entry.name == name)
            return int(row);
    }
    return -1;
}

QList<FolderEntry> FolderModel::entries() const
{
    QList<FolderEntry> all;
    all.reserve(qsizetype(m_entries.size()));
    for (const Row &row : m_entries)
        all << row.entry;
    return all;
}

int FolderModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int FolderModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FolderModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    const int id = m_rows[size_t(index.row())];
    const Row &row = m_entries[size_t(id)];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case NameColumn:
            return row.shown;
        case SizeColumn:
            return row.entry.isFolder ? QString() : m_locale.formattedDataSize(row.entry.size);
        case TypeColumn:
            return m_typeNames.at(typeOf(id));
        case DateColumn:
            return m_locale.toString(QDateTime::fromSecsSinceEpoch(row.entry.modified),
                                     QLocale::ShortFormat);
        }
        break;
    case Qt::DecorationRole:
        if (index.column() == NameColumn)
            return row.entry.isFolder ? m_folderIcon : m_fileIcon;
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == SizeColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        break;
    }
    return {};
}

QVariant FolderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Qt's own file list's captions, so that they come in its translation.
    static const char *const captions[] = {"Name", "Size", "Type", "Date Modified"};
    if (section < 0 || section >= ColumnCount)
        return {};
    return QCoreApplication::translate("QFileSystemModel", captions[section]);
}

// Asked of every row whenever the view lays the rows out: kept cheap.
Qt::ItemFlags FolderModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (!m_editable.isEmpty() && index.column() == NameColumn &&
        entry(index.row()).name == m_editable)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool FolderModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    emit nameEdited(entry(index.row()).name, value.toString());
    return true;
}

void FolderModel::sort(int column, Qt::SortOrder order)
{
    m_sortColumn = std::clamp(column, 0, ColumnCount - 1);
    m_sortOrder = order;
    m_sortKey = sortKey(m_sortColumn, m_sortOrder);
    if (m_sortColumn == TypeColumn)
        rankTypes();
    changeRows([this] {
        sortIds(m_order);
        std::vector<int> rows;
        rows.reserve(m_rows.size());
        for (const int id : m_order) {
            if (!m_filter || m_filter(m_entries[size_t(id)]))
                rows.push_back(id);
        }
        m_rows = std::move(rows);
    });
}
