/*
 * Turns six typed numbers into a text bar graph and puts it in place of the document's selection.
 * Text1 supplies the maximum and Text2 to Text6 the five values, in that order. The dialog keeps
 * only a reference to the EditBox, so the box must outlive it.
 */
#include "T_glf.h"

#include "ui_T_glf.h"

#include "aids/compose.h"
#include "common/accessibility.h"
#include "common/dialogframe.h"
#include "common/editbox.h"
#include "common/numericvalue.h"
#include "common/plaindecimal.h"

T_glf::T_glf(EditBox &box, QWidget *owner)
    : QDialog(owner), ui(std::make_unique<Ui::T_glf>()), m_box(box)
{
    // Creates the widgets that ui points to, so it has to come before any use of them.
    ui->setupUi(this);
    const int em = fontMetrics().height();
    for (QLineEdit *number : {ui->Text1, ui->Text2, ui->Text3, ui->Text4, ui->Text5, ui->Text6})
        number->setFixedWidth(em * 4);

    nameControlsByTheirLabels(*this);
    connect(ui->Command1, &QPushButton::clicked, this, &T_glf::createGraph);
    setFixedDialogFrame(*this);
}

T_glf::~T_glf() = default;

void T_glf::createGraph()
{
    // Each box is rewritten in plain decimal form, and its number is read back from it.
    const auto readBack = [](QLineEdit *box) {
        box->setText(plainDecimal(numericValue(box->text())));
        return numericValue(box->text());
    };
    BarGraphNumbers numbers;
    numbers.max = readBack(ui->Text1);
    const std::array<QLineEdit *, 5> values = {ui->Text2, ui->Text3, ui->Text4, ui->Text5,
                                               ui->Text6};
    for (std::size_t i = 0; i < values.size(); ++i)
        numbers.values[i] = readBack(values[i]);

    const BarGraph graph = ComposeBarGraph(numbers);
    // Runs for an incomplete graph too, so each further failing click inserts its text again.
    m_box.replaceSelection(graph.text);
    if (graph.completed)
        accept();
}
