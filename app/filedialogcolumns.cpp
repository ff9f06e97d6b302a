#include "filedialogcolumns.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QMimeDatabase>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

enum Column { Name, Size, Type, Date, ColumnCount };

// The widest texts each column shows for a document, as the file dialog's list writes them.
QStringList samples(Column column)
{
    const QLocale locale = QLocale::system();
    switch (column) {
    case Size:
        return {locale.formattedDataSize(999), locale.formattedDataSize(1023 * 1024 + 1023),
                locale.formattedDataSize(qint64(1023) * 1024 * 1024 + 1023 * 1024)};
    case Type: {
        const QMimeDatabase types;
        QStringList comments;
        for (const QString &name :
             {u"text/plain"_s, u"text/html"_s, u"inode/directory"_s, u"application/octet-stream"_s})
            comments << types.mimeTypeForName(name).comment();
        return comments;
    }
    case Date:
        return {locale.toString(QDateTime(QDate(2026, 12, 28), QTime(23, 59, 59)),
                                QLocale::ShortFormat)};
    case Name:
    case ColumnCount:
        break;
    }
    return {};
}

} // namespace

void fitColumns(QTreeView &view)
{
    QHeaderView *header = view.header();
    const QFontMetrics metrics = view.fontMetrics();
    const QStyle *style = view.style();
    // A cell's margins, and a space for the fractions of a pixel that glyphs add up to.
    const int cellMargins = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) +
                            metrics.horizontalAdvance(u' ');
    // The caption, its margins and the room of the sort arrow.
    const int captionMargins = 2 * style->pixelMetric(QStyle::PM_HeaderMargin) +
                               style->pixelMetric(QStyle::PM_HeaderMarkSize);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(Name, QHeaderView::Stretch);
    // Room for a name of twenty full-width characters beside the other columns.
    int needed = metrics.horizontalAdvance(QString(20, u'\u3042'));
    for (int column = Size; column < ColumnCount; ++column) {
        const QString caption = header->model()->headerData(column, Qt::Horizontal).toString();
        int width = metrics.horizontalAdvance(caption) + captionMargins;
        for (const QString &text : samples(Column(column)))
            width = std::max(width, metrics.horizontalAdvance(text) + cellMargins);
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        header->resizeSection(column, width);
        needed += width;
    }
    view.setMinimumWidth(needed + 2 * view.frameWidth() +
                         style->pixelMetric(QStyle::PM_ScrollBarExtent));
}
