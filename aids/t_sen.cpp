#include "t_sen.h"

#include "ui_t_sen.h"

#include "aids/compose.h"
#include "common/accessibility.h"
#include "common/dialogframe.h"
#include "common/editbox.h"
#include "common/numericvalue.h"
#include "common/plaindecimal.h"

#include <QValidator>

namespace {

// The length limit of a box counts 16-bit characters and can cut a surrogate pair in
// two; this drops the half so that no broken character reaches the document.
class WholeCharacters final : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override
    {
        for (qsizetype i = 0; i < input.size();) {
            const bool pair =
                input[i].isHighSurrogate() && i + 1 < input.size() && input[i + 1].isLowSurrogate();
            if (pair) {
                i += 2;
            } else if (input[i].isSurrogate()) {
                input.remove(i, 1);
                if (pos > i)
                    --pos;
            } else {
                ++i;
            }
        }
        return Acceptable;
    }
};

} // namespace

t_sen::t_sen(EditBox &box, QWidget *owner)
    : QDialog(owner), ui(std::make_unique<Ui::t_sen>()), m_box(box)
{
    ui->setupUi(this);
    ui->Cmbmozisen->setValidator(new WholeCharacters(ui->Cmbmozisen));

    // Room for two full-width characters in the pattern and a long count.
    const int em = fontMetrics().height();
    ui->Cmbmozisen->setFixedWidth(em * 3);
    ui->textnom->setFixedWidth(em * 5);

    nameControlsByTheirLabels(*this);
    connect(ui->Command1, &QPushButton::clicked, this, &t_sen::insertLine);
    setFixedDialogFrame(*this);
}

t_sen::~t_sen() = default;

void t_sen::insertLine()
{
    // The box shows the count that is used, and the count is read back from it.
    ui->textnom->setText(plainDecimal(characterLineCount(ui->textnom->text())));
    const double count = numericValue(ui->textnom->text());
    if (const std::optional<QString> line = ComposeCharacterLine(ui->Cmbmozisen->text(), count))
        m_box.replaceSelection(*line);
    accept();
}
