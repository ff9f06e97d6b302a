#pragma once

#include "common/editbox.h"
#include "common/questionbox.h"

#include <QDialog>

#include <memory>

class Ini;

namespace Ui {
class usDic;
}

// The phrase list: the ten user phrases, each put into the document at the caret by a
// double-click. The rows are read from Data.ini afresh whenever the list becomes active.
class usDic : public QDialog
{
    Q_OBJECT

public:
    usDic(EditBox &box, const Ini &ini, AskFunction ask, QWidget *parent = nullptr);
    ~usDic() override;

    // Replaces the ten rows with the stored phrases.
    void fillList();

protected:
    bool event(QEvent *event) override;

private:
    void insertSelectedPhrase();
    void openEditor();

    std::unique_ptr<Ui::usDic> ui;
    EditBox &m_box;
    const Ini &m_ini;
    AskFunction m_ask;
};
