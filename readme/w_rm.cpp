/*
 * Fills the form with its starting values, gathers the entries into a ReadmeFields and puts the
 * composed readme into the edit box. The constructor does all the setup and connects the menu,
 * whose three actions each end the dialog with a different result: generating accepts, quitting
 * rejects, and a reset reports its own code to the opener. The edit box is written to only in
 * generate().
 */
#include "readme/w_rm.h"

#include "common/accessibility.h"
#include "common/dialogframe.h"
#include "common/editbox.h"
#include "readme/readmetexts.h"
#include "ui_w_rm.h"

#include <QLayout>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Initial text and list items of each combo box. An initial text need not be an item.
struct ComboEntry
{
    // A pointer to member lets the table exist without a form; the constructor applies it to its
    // own `ui`.
    QComboBox *Ui::w_rm::*box;
    QString initialText;
    QStringList items;
};

QList<ComboEntry> comboEntries()
{
    using U = Ui::w_rm;
    return {
        {&U::Combo6,
         u"オールラウンド"_s,
         {u"シミュレーション"_s, u"RPG"_s, u"テーブルゲーム"_s, u"ツール"_s, u"アドベンチャー"_s,
          u"マルチメディアプレイヤー"_s, u"デジタルノベル"_s, u"その他"_s}},
        {&U::Combo1, u"非公開"_s, {u"2001"_s, u"2002"_s, u"2003"_s, u"不明"_s}},
        {&U::Combo2,
         u"01"_s,
         {u"02"_s, u"03"_s, u"04"_s, u"05"_s, u"06"_s, u"07"_s, u"08"_s, u"09"_s, u"10"_s, u"11"_s,
          u"12"_s}},
        {&U::Combo3, u"日付"_s, {u"初旬"_s, u"中旬"_s, u"下旬"_s}},
        {&U::Combo5,
         u"非設定"_s,
         {u"free soft"_s, u"free were"_s, u"フリーソフト"_s, u"フリーウェア"_s, u"share were"_s,
          u"シェアウェア"_s, u"カンパウェア"_s, u"フリーウェア（寄付歓迎）"_s, u"メールウェア"_s}},
        {&U::Combo4,
         u"不明"_s,
         {u"Windows98"_s, u"Windows95"_s, u"Windows2000"_s, u"WindowsNT"_s, u"WindowsMe"_s,
          u"Windows汎用"_s}},
        {&U::Combo7,
         u"不明"_s,
         {u"VB6ランタイム"_s, u"VB5ランタイム"_s, u"VB4ランタイム"_s, u"不必要"_s}},
        // Placeholders only: no real address is suggested.
        {&U::Combo8, u"***@*"_s, {u"@"_s}},
        {&U::Combo9, u"http://www.***"_s, {u"http://www."_s}},
        {&U::Combo10,
         u"メモリ64MB以上"_s,
         {u"266MHz以上,メモリ64MB以上"_s, u"150MHz以上,メモリ64MB以上"_s, u"特に指定はなし"_s}},
        {&U::Combo11,
         u"不明"_s,
         {u"zip形式"_s, u"lzh形式"_s, u"cab形式"_s, u"exe形式"_s, u"自己解凍形式"_s}},
        {&U::Combo12, u"000"_s, {u"001"_s, u"002"_s, u"003"_s, u"004"_s, u"005"_s, u"000"_s}},
    };
}

} // namespace

// `box` is kept as a reference, so the edit box must live at least as long as the wizard.
w_rm::w_rm(EditBox &box, QWidget *owner)
    : QDialog(owner), ui(std::make_unique<Ui::w_rm>()), box(box)
{
    ui->setupUi(this);
    // A QDialog has no menu bar area of its own; the layout reserves the room above the fields.
    layout()->setMenuBar(ui->menuBar);

    // The fields take text of any length (QLineEdit stops at 32767 characters by default).
    for (QLineEdit *edit : {ui->Text1, ui->Text3, ui->Text4})
        edit->setMaxLength(std::numeric_limits<int>::max());
    ui->Text1->setText(u"非設定"_s);
    ui->Text3->setText(u".exe"_s);
    ui->Text4->setText(u"非公開"_s);
    for (const ComboEntry &entry : comboEntries()) {
        QComboBox *combo = (*ui).*entry.box;
        // No completion: a typed text is the field's value exactly as typed.
        combo->setCompleter(nullptr);
        combo->lineEdit()->setMaxLength(std::numeric_limits<int>::max());
        combo->addItems(entry.items);
        // findText gives -1 for a text that is not in the list, which leaves no row current.
        // Combo12 starts on a real row: "000" is its last item, at index 5.
        combo->setCurrentIndex(combo->findText(entry.initialText));
        // This has to come after the index is set, because index -1 empties the edit field. Combo2
        // thus shows "01" although its list runs from "02" to "12".
        combo->setEditText(entry.initialText);
    }
    // The option buttons start as the form sets them; no redistribution rule is chosen.
    ui->List1->addItems(RedistributionItem::all());

    // Two rows high; the scroll bar reaches the others.
    ui->List1->setFixedHeight(2 * ui->List1->sizeHintForRow(0) + 2 * ui->List1->frameWidth());

    // One label captions the three parts of the date; the second line of the liability
    // caption goes with the first.
    nameControlsByTheirLabels(*this);
    nameControl(*ui->Combo2, DateNames::Month);
    nameControl(*ui->Combo3, DateNames::MonthPart);
    for (QComboBox *datePart : {ui->Combo2, ui->Combo3})
        datePart->setAccessibleDescription(ui->Label5->text());
    ui->Frame2->setAccessibleDescription(ui->Label17->text());

    connect(ui->mnuFileSaveAs, &QAction::triggered, this, &w_rm::generate);
    connect(ui->mnuQuit, &QAction::triggered, this, &QDialog::reject);
    // The code 2 differs from Rejected (0) and Accepted (1), so exec() and the finished signal
    // both tell a reset from the other endings.
    connect(ui->mnuEditReset, &QAction::triggered, this, [this] { done(ResetRequested); });

    setFixedDialogFrame(*this);
}

// Defined here because unique_ptr can delete Ui::w_rm only where that type is complete.
w_rm::~w_rm() = default;

ReadmeFields w_rm::fields() const
{
    ReadmeFields f;
    f.title = ui->Text1->text();
    f.genre = ui->Combo6->currentText();
    f.dataName = ui->Text3->text();
    f.author = ui->Text4->text();
    f.year = ui->Combo1->currentText();
    f.month = ui->Combo2->currentText();
    f.monthPart = ui->Combo3->currentText();
    f.kind = ui->Combo5->currentText();
    f.systems = ui->Combo4->currentText();
    f.runtime = ui->Combo7->currentText();
    f.mail = ui->Combo8->currentText();
    f.web = ui->Combo9->currentText();
    f.environment = ui->Combo10->currentText();
    f.archive = ui->Combo11->currentText();
    f.number = ui->Combo12->currentText();
    f.copyright =
        ui->Option2->isChecked() ? ReadmeFields::Copyright::Waived : ReadmeFields::Copyright::Kept;
    f.liability =
        ui->Option4->isChecked() ? ReadmeFields::Liability::Author : ReadmeFields::Liability::None;
    // No selected row gives an empty string, which is not the same as choosing the first row,
    // whose text is passed on like that of the others.
    const QList<QListWidgetItem *> chosen = ui->List1->selectedItems();
    f.redistribution = chosen.isEmpty() ? QString() : chosen.first()->text();
    // Must stay in the order of ReadmeFields::Section, as one index serves both arrays: 0 pairs
    // Check5 with Contents, 6 pairs Check11 with Thanks. A section added to the enum without a box
    // here would leave a null pointer for the loop to dereference.
    const QCheckBox *checks[ReadmeFields::SectionCount] = {
        ui->Check5, ui->Check6, ui->Check7, ui->Check8, ui->Check9, ui->Check10, ui->Check11,
    };
    for (int i = 0; i < ReadmeFields::SectionCount; ++i)
        f.sections[i] = checks[i]->isChecked();
    return f;
}

void w_rm::generate()
{
    // The text is inserted before the dialog closes; the Accepted result then makes the opener
    // show no further wizard.
    box.replaceSelection(ComposeReadme(fields()));
    accept();
}
