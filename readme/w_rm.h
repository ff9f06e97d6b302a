#pragma once

#include "readme/composereadme.h"

#include <QDialog>

#include <memory>

class EditBox;

namespace Ui {
class w_rm;
}

// The readme wizard: a form describing a piece of software, whose readme it composes
// and inserts at the caret of the document.
class w_rm : public QDialog
{
    Q_OBJECT

public:
    // Result of a wizard closed by "すべて初期化(&R)": its opener shows a fresh one.
    static constexpr int ResetRequested = 2;

    w_rm(EditBox &box, QWidget *owner);
    ~w_rm() override;

    // The entries as they stand now.
    ReadmeFields fields() const;

private:
    void generate();

    std::unique_ptr<Ui::w_rm> ui;
    EditBox &box;
};
