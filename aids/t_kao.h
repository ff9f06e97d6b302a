#pragma once

#include <QDialog>

#include <memory>

class EditBox;
class QListWidgetItem;

namespace Ui {
class t_kao;
}

// The emoticon picker: a double-click on an emoticon inserts it at the caret of the
// document and closes the picker.
class t_kao : public QDialog
{
    Q_OBJECT

public:
    explicit t_kao(EditBox &box, QWidget *owner = nullptr);
    ~t_kao() override;

private:
    void insertEmoticon(QListWidgetItem *item);

    std::unique_ptr<Ui::t_kao> ui;
    EditBox &m_box;
};
