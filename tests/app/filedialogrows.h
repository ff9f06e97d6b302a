#pragma once

#include "app/filedialog.h"

#include <QStringList>
#include <QTest>
#include <QTreeView>

// The names the file dialog lists, as shown, top to bottom.
inline QStringList listedNames(const FileDialog &dialog)
{
    const QAbstractItemModel *rows =
        dialog.findChild<QTreeView *>(QStringLiteral("treeView"))->model();
    QStringList names;
    for (int row = 0; row < rows->rowCount(); ++row)
        names << rows->index(row, 0).data().toString();
    return names;
}

// The row shown as `shown`, which must be one row.
inline QModelIndex rowShownAs(const FileDialog &dialog, const QString &shown)
{
    const QAbstractItemModel *rows =
        dialog.findChild<QTreeView *>(QStringLiteral("treeView"))->model();
    const QModelIndexList found =
        rows->match(rows->index(0, 0), Qt::DisplayRole, shown, -1, Qt::MatchExactly);
    return found.size() == 1 ? found.constFirst() : QModelIndex();
}

// Makes the row shown as `shown` the current one, as a click on it does.
inline void pickRow(FileDialog &dialog, const QString &shown)
{
    const QModelIndex row = rowShownAs(dialog, shown);
    QVERIFY2(row.isValid(), qPrintable(shown));
    dialog.findChild<QTreeView *>(QStringLiteral("treeView"))->setCurrentIndex(row);
}
