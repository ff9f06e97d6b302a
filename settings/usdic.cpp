/*
 * Shows the stored phrases in a list and puts the picked one into the edit area in place of the
 * selection. Double click and Enter both lead to the same insertion, which leaves the window open.
 * The phrases are read from Data.ini again whenever the window is activated or the editor closes,
 * so the list holds no state that needs saving.
 */
#include "usdic.h"
#include "ui_usdic.h"

#include "common/accessibility.h"
#include "common/dialogframe.h"
#include "phrases.h"
#include "settingstexts.h"
#include "usdicset.h"

#include <QEvent>

namespace {
constexpr QSize clientSize(280, 160);
}

usDic::usDic(EditBox &box, const Ini &ini, AskFunction ask, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::usDic>()), m_box(box), m_ini(ini),
      m_ask(std::move(ask))
{
    ui->setupUi(this);
    setWindowTitle(SettingsTexts::usDicCaption);
    ui->Label1->setText(SettingsTexts::usDicHint);
    ui->Command1->setText(SettingsTexts::usDicEdit);
    ui->Command2->setText(SettingsTexts::usDicClose);
    // With auto-default off, Enter in the list does not press a button.
    for (QPushButton *button : {ui->Command1, ui->Command2})
        button->setAutoDefault(false);

    ui->usDicList->setSelectionMode(QAbstractItemView::SingleSelection);
    // The rows are created once, empty. They must exist before fillList runs, since it sets the
    // text of existing items.
    for (int row = 0; row < PhraseKeys::slotCount; ++row)
        ui->usDicList->addItem(QString());
    fillList();

    connect(ui->usDicList, &QListWidget::itemDoubleClicked, this, &usDic::insertSelectedPhrase);
    pickWithEnter(*ui->usDicList, [this](QListWidgetItem *) { insertSelectedPhrase(); });
    // The list is the window's one field; the hint below it says how to use it.
    ui->usDicList->setAccessibleName(SettingsTexts::usDicCaption);
    ui->usDicList->setAccessibleDescription(SettingsTexts::usDicHint);
    connect(ui->Command1, &QPushButton::clicked, this, &usDic::openEditor);
    connect(ui->Command2, &QPushButton::clicked, this, &usDic::reject);
    setFixedDialogFrame(*this, clientSize);
}

usDic::~usDic() = default;

void usDic::fillList()
{
    // Changing texts instead of rebuilding the rows keeps the user's selection across a refresh.
    const Phrases phrases = readPhrases(m_ini);
    for (int row = 0; row < PhraseKeys::slotCount; ++row)
        ui->usDicList->item(row)->setText(phrases[std::size_t(row)]);
}

bool usDic::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        fillList();
    // The event still goes to QDialog, which needs it for its own handling.
    return QDialog::event(event);
}

void usDic::insertSelectedPhrase()
{
    // Pressing Enter can arrive with no row selected; then the document stays untouched.
    const QList<QListWidgetItem *> selected = ui->usDicList->selectedItems();
    if (selected.isEmpty())
        return;
    m_box.replaceSelection(selected.first()->text());
}

void usDic::openEditor()
{
    usDicset editor(m_ini, m_ask, this);
    editor.exec();
    // The list becomes active again now; read the phrases here as well, in case the
    // window system does not report the activation.
    fillList();
}
