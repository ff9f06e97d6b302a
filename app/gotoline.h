#pragma once

#include "common/questionbox.h"

#include <QDialog>

class QLineEdit;

// The go-to-line dialog: the number of a line, counted from 1, typed in half-width or
// full-width digits. OK with anything but a whole number of at least 1 says so and
// leaves the dialog open.
class GoToLine final : public QDialog
{
    Q_OBJECT

public:
    GoToLine(qsizetype current, AskFunction ask, QWidget *parent = nullptr);

    // The line chosen, once the dialog is accepted.
    qsizetype line() const { return m_line; }

    void accept() override;

private:
    AskFunction m_ask;
    QLineEdit *txtLine = nullptr;
    qsizetype m_line = 0;
};
