#pragma once

#include "platform/files/filepath.h"
#include "platform/files/userplaces.h"

#include <QListWidget>

#include <optional>

// The file dialog's side list: the user's places (home, the user folders, bookmarks,
// removable volumes, the root), then under 履歴 the files used last. An item stands
// for a folder to show or, for a recent file, the file to pick in its folder.
class PlacesList final : public QListWidget
{
    Q_OBJECT

public:
    explicit PlacesList(QWidget *parent = nullptr);

    void fill(const QList<Place> &places, const QList<FilePath> &recentFiles);
    // Wide enough for its longest name (up to sixteen full-width characters) and tall
    // enough for its rows (up to twenty).
    QSize sizeHint() const override;

    struct Choice
    {
        FilePath path;
        bool isFile = false;
    };
    // What `item` stands for; nothing for the heading.
    static std::optional<Choice> choiceOf(const QListWidgetItem *item);

private:
    void fillRows(const QList<Place> &places, const QList<FilePath> &recentFiles);
};
