#pragma once

#include <QDialog>

#include <memory>

class EditBox;
class QListWidgetItem;

namespace Ui {
class T_koto;
}

// The proverb dictionary: selecting a proverb shows its meaning below the list; a
// double-click inserts the proverb at the caret of the document and closes the window.
class T_koto : public QDialog
{
    Q_OBJECT

public:
    explicit T_koto(EditBox &box, QWidget *owner = nullptr);
    ~T_koto() override;

private:
    void showMeaning();
    void insertProverb(QListWidgetItem *item);

    std::unique_ptr<Ui::T_koto> ui;
    EditBox &m_box;
};
