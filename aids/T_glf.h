#pragma once

#include <QDialog>

#include <array>
#include <memory>

class EditBox;
class QLineEdit;

namespace Ui {
class T_glf;
}

// The bar graph wizard: 作成 inserts a bar graph of the values A to E against the
// maximum at the caret of the document. A complete graph closes the wizard; a number
// out of range leaves the error text in the document and the wizard open.
class T_glf : public QDialog
{
    Q_OBJECT

public:
    explicit T_glf(EditBox &box, QWidget *owner = nullptr);
    ~T_glf() override;

private:
    void createGraph();

    std::unique_ptr<Ui::T_glf> ui;
    EditBox &m_box;
};
