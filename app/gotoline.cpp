/*
 * Builds the go-to-line dialog and holds back its OK until the field reads as a line number. The
 * button box calls accept(), which either reports bad input through the caller's AskFunction and
 * stays open, or stores the number and lets QDialog close. Until that succeeds, line() returns 0.
 */
#include "gotoline.h"

#include "app/texts.h"
#include "common/accessibility.h"
#include "common/dialogframe.h"
#include "common/plaindecimal.h"
#include "common/textsearch.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

GoToLine::GoToLine(qsizetype current, AskFunction ask, QWidget *parent)
    : QDialog(parent), m_ask(std::move(ask))
{
    setObjectName(QStringLiteral("GoToLine"));
    setWindowTitle(Texts::goToLineTitle);
    auto *caption = new QLabel(Texts::lineNumberCaption, this);
    caption->setObjectName(QStringLiteral("lblLine"));
    txtLine = new QLineEdit(plainDecimal(double(current)), this);
    txtLine->setObjectName(QStringLiteral("txtLine"));
    // With the old number selected, the first digit typed replaces it.
    txtLine->selectAll();
    caption->setBuddy(txtLine);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &GoToLine::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &GoToLine::reject);
    auto *grid = new QGridLayout(this);
    grid->addWidget(caption, 0, 0);
    grid->addWidget(txtLine, 0, 1);
    grid->addWidget(buttons, 1, 0, 1, 2);
    nameControlsByTheirLabels(*this);
    setFixedDialogFrame(*this);
}

void GoToLine::accept()
{
    const std::optional<qsizetype> line = readLineNumber(txtLine->text());
    if (!line) {
        m_ask(this, {Texts::goToLineTitle, Texts::invalidLineNumber, Question::Buttons::Ok,
                     Question::Icon::Warning});
        txtLine->selectAll();
        txtLine->setFocus();
        return;
    }
    // Set before the base class closes the dialog, so line() already holds the number when
    // accepted() is emitted.
    m_line = *line;
    QDialog::accept();
}
