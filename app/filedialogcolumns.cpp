#include "filedialogcolumns.h"

#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QMimeDatabase>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

enum Column { Name, Size, Type, Date, ColumnCount };

// The widest texts each column shows for a document, as Qt's file model writes them.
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

// Widens the dialog once it has been shown and laid out at its usual size, by what its
// view lacks, keeping it centred where Qt placed it. A hidden dialog lays nothing out,
// so before that the view's width is not known.
class WidenOnShow final : public QObject
{
public:
    WidenOnShow(QDialog &dialog, QAbstractScrollArea &view, int needed)
        : QObject(&dialog), m_dialog(dialog), m_view(view), m_needed(needed)
    {
        dialog.installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            m_dialog.removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                const int lacking = m_needed - m_view.viewport()->width();
                if (lacking > 0)
                    m_dialog.setGeometry(
                        m_dialog.geometry().adjusted(-lacking / 2, 0, lacking - lacking / 2, 0));
                deleteLater();
            });
        }
        return false;
    }

private:
    QDialog &m_dialog;
    QAbstractScrollArea &m_view;
    int m_needed;
};

} // namespace

void showEveryColumn(QFileDialog &dialog)
{
    auto *view = dialog.findChild<QTreeView *>(u"treeView"_s);
    if (!view)
        return;
    QHeaderView *header = view->header();
    const QFontMetrics metrics = view->fontMetrics();
    const QStyle *style = view->style();
    // A cell's margins, and a space for the fractions of a pixel that glyphs add up to.
    const int cellMargins = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) +
                            metrics.horizontalAdvance(u' ');
    // The caption, its margins and the room of the sort arrow.
    const int captionMargins = 2 * style->pixelMetric(QStyle::PM_HeaderMargin) +
                               style->pixelMetric(QStyle::PM_HeaderMarkSize);
    int needed = header->sectionSize(Name);
    for (int column = Size; column < ColumnCount; ++column) {
        const QString caption = header->model()->headerData(column, Qt::Horizontal).toString();
        int width = metrics.horizontalAdvance(caption) + captionMargins;
        for (const QString &text : samples(Column(column)))
            width = std::max(width, metrics.horizontalAdvance(text) + cellMargins);
        width = std::max(width, header->sectionSize(column));
        header->resizeSection(column, width);
        needed += width;
    }
    // The width it gains goes to the view, not to the list of places beside it.
    if (auto *splitter = dialog.findChild<QSplitter *>(u"splitter"_s)) {
        splitter->setStretchFactor(0, 0);
        splitter->setStretchFactor(1, 1);
    }
    new WidenOnShow(dialog, *view, needed);
}
