#include "t_kao.h"

#include "ui_t_kao.h"

#include "aids/emoticons.h"
#include "common/accessibility.h"
#include "common/dialogframe.h"
#include "common/editbox.h"

#include <algorithm>

t_kao::t_kao(EditBox &box, QWidget *owner)
    : QDialog(owner), ui(std::make_unique<Ui::t_kao>()), m_box(box)
{
    ui->setupUi(this);
    for (QStringView emoticon : emoticons)
        ui->ListKao->addItem(emoticon.toString());

    // Narrow and tall: every emoticon in view at once, without a scroll bar. The list
    // fills the window, which may be wider than the rows for its title.
    QListWidget *list = ui->ListKao;
    const int frame = 2 * list->frameWidth();
    int rows = 0;
    for (int row = 0; row < list->count(); ++row)
        rows += list->sizeHintForRow(row);
    const int width = std::max(list->sizeHintForColumn(0) + list->fontMetrics().height() * 2,
                               list->fontMetrics().height() * 10);
    list->setMinimumWidth(width + frame);
    list->setFixedHeight(rows + frame);
    list->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    // The list is the whole window; it goes by the window's caption.
    list->setAccessibleName(windowTitle());
    connect(list, &QListWidget::itemDoubleClicked, this, &t_kao::insertEmoticon);
    pickWithEnter(*list, [this](QListWidgetItem *item) { insertEmoticon(item); });
    setFixedDialogFrame(*this);
}

t_kao::~t_kao() = default;

void t_kao::insertEmoticon(QListWidgetItem *item)
{
    m_box.replaceSelection(item->text());
    accept();
}
