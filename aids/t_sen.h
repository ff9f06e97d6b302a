#pragma once

#include <QDialog>

#include <memory>

class EditBox;

namespace Ui {
class t_sen;
}

// The character-line window: OK inserts the pattern, repeated as often as the whole part
// of the count says, at the caret of the document and closes the window.
class t_sen : public QDialog
{
    Q_OBJECT

public:
    explicit t_sen(EditBox &box, QWidget *owner = nullptr);
    ~t_sen() override;

private:
    void insertLine();

    std::unique_ptr<Ui::t_sen> ui;
    EditBox &m_box;
};
