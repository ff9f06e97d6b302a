#pragma once

#include "app/filedialog.h"

#include <QStringList>
#include <QTest>
#include <QTreeWidget>

// The names the file dialog lists, as shown, top to bottom.
inline QStringList listedNames(const FileDialog &dialog)
{
    const auto *list = dialog.findChild<QTreeWidget *>(QStringLiteral("treeView"));
    QStringList names;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        names << list->topLevelItem(row)->text(0);
    return names;
}

// Makes the row shown as `shown` the current one, as a click on it does.
inline void pickRow(FileDialog &dialog, const QString &shown)
{
    auto *list = dialog.findChild<QTreeWidget *>(QStringLiteral("treeView"));
    const QList<QTreeWidgetItem *> rows = list->findItems(shown, Qt::MatchExactly);
    QVERIFY2(rows.size() == 1, qPrintable(shown));
    list->setCurrentItem(rows.constFirst());
}
