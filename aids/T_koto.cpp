#include "T_koto.h"

#include "ui_T_koto.h"

#include "aids/proverbs.h"
#include "aids/texts.h"
#include "common/accessibility.h"
#include "common/dialogframe.h"
#include "common/editbox.h"

#include <QScrollBar>

T_koto::T_koto(EditBox &box, QWidget *owner)
    : QDialog(owner), ui(std::make_unique<Ui::T_koto>()), m_box(box)
{
    ui->setupUi(this);
    QListWidget *list = ui->kotowaza;
    for (const Proverb &entry : proverbs)
        list->addItem(entry.proverb.toString());

    // The list takes the upper two thirds, the meaning the lower third; both are at least
    // as wide as the longest proverb and fill the window, which may be wider for its title.
    const int frame = 2 * list->frameWidth();
    const int width = list->sizeHintForColumn(0) + list->verticalScrollBar()->sizeHint().width() +
                      frame + list->fontMetrics().height();
    const int listHeight = list->sizeHintForRow(0) * 14 + frame;
    list->setFixedHeight(listHeight);
    ui->imi->setFixedHeight(listHeight / 2);
    for (QWidget *part : std::initializer_list<QWidget *>{list, ui->imi}) {
        part->setMinimumWidth(width);
        part->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    // The list goes by the window's caption, as nothing else captions it.
    list->setAccessibleName(windowTitle());
    nameControl(*ui->imi, meaningBoxName.toString());
    connect(list, &QListWidget::itemSelectionChanged, this, &T_koto::showMeaning);
    connect(list, &QListWidget::itemDoubleClicked, this, &T_koto::insertProverb);
    pickWithEnter(*list, [this](QListWidgetItem *item) { insertProverb(item); });
    setFixedDialogFrame(*this);
}

T_koto::~T_koto() = default;

void T_koto::showMeaning()
{
    // With nothing selected the meaning box keeps its text.
    for (int row = 0; row < ui->kotowaza->count(); ++row) {
        if (ui->kotowaza->item(row)->isSelected())
            ui->imi->setPlainText(proverbs[std::size_t(row)].meaning.toString());
    }
}

void T_koto::insertProverb(QListWidgetItem *item)
{
    m_box.replaceSelection(item->text());
    accept();
}
