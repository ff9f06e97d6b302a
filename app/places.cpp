#include "places.h"

#include <QCoreApplication>
#include <QStyle>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int pathRole = Qt::UserRole;
constexpr int fileRole = Qt::UserRole + 1;

QIcon iconOf(const QStyle &style, const Place &place)
{
    switch (place.kind) {
    case Place::Kind::Home:
        return style.standardIcon(QStyle::SP_DirHomeIcon);
    case Place::Kind::UserFolder:
        return style.standardIcon(place.userFolder == "DESKTOP" ? QStyle::SP_DesktopIcon
                                                                : QStyle::SP_DirIcon);
    case Place::Kind::Bookmark:
        return style.standardIcon(QStyle::SP_DirLinkIcon);
    case Place::Kind::Volume:
        return style.standardIcon(QStyle::SP_DriveHDIcon);
    case Place::Kind::Root:
        break;
    }
    return style.standardIcon(QStyle::SP_ComputerIcon);
}

// A tool tip that shows `path` as it is: a name that looks like markup stays text.
QString tipOf(const FilePath &path)
{
    return u"<p style=\"white-space:pre\">%1</p>"_s.arg(path.displayName().toHtmlEscaped());
}

QString nameOf(const FilePath &path)
{
    const QByteArray name = path.fileName();
    return name.isEmpty() ? path.displayName() : FilePath::shownName(name);
}

} // namespace

PlacesList::PlacesList(QWidget *parent) : QListWidget(parent)
{
    setObjectName(u"sidebar"_s);
    setAccessibleName(QCoreApplication::translate("QFileDialog", "Sidebar"));
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
}

QSize PlacesList::sizeHint() const
{
    const int most = fontMetrics().horizontalAdvance(QString(16, u'\u3042'));
    const int frame = 2 * frameWidth();
    const int width = std::min(sizeHintForColumn(0), most) + frame +
                      style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int rows = std::clamp(count(), 8, 20);
    const int height = rows * std::max(sizeHintForRow(0), fontMetrics().height()) + frame;
    return {width, height};
}

void PlacesList::fill(const QList<Place> &places, const QList<FilePath> &recentFiles)
{
    fillRows(places, recentFiles);
    // The names are not cut as long as they fit the width the list asks for.
    setMinimumWidth(sizeHint().width());
}

void PlacesList::fillRows(const QList<Place> &places, const QList<FilePath> &recentFiles)
{
    clear();
    for (const Place &place : places) {
        auto *item =
            new QListWidgetItem(iconOf(*style(), place),
                                place.label.isEmpty() ? nameOf(place.path) : place.label, this);
        item->setToolTip(tipOf(place.path));
        item->setData(pathRole, place.path.native());
    }
    if (recentFiles.isEmpty())
        return;
    auto *heading =
        new QListWidgetItem(QCoreApplication::translate("QFileDialog", "Recent Places"), this);
    heading->setFlags(Qt::NoItemFlags);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const FilePath &file : recentFiles) {
        auto *item = new QListWidgetItem(fileIcon, nameOf(file), this);
        item->setToolTip(tipOf(file));
        item->setData(pathRole, file.native());
        item->setData(fileRole, true);
    }
}

std::optional<PlacesList::Choice> PlacesList::choiceOf(const QListWidgetItem *item)
{
    if (!item || !item->data(pathRole).isValid())
        return std::nullopt;
    return Choice{FilePath(item->data(pathRole).toByteArray()), item->data(fileRole).toBool()};
}
