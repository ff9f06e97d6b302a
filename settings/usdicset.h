#pragma once

#include "common/questionbox.h"
#include "phrases.h"

#include <QDialog>

#include <array>
#include <memory>

class Ini;
class QLineEdit;

namespace Ui {
class usDicset;
}

// The phrase editor: the ten user phrases in ten boxes. "保存" writes the phrases changed
// here, and the others as they were read unless another window has saved them since
// (savePhrases); "キャンセル" and the close box write none. Nor does "保存" while a phrase
// holds a character that Data.ini's code page cannot keep: `ask` tells the user which,
// and the editor stays open with the edits.
class usDicset : public QDialog
{
    Q_OBJECT

public:
    usDicset(const Ini &ini, AskFunction ask, QWidget *parent = nullptr);
    ~usDicset() override;

private:
    void save();
    std::array<QLineEdit *, 10> boxes() const;

    std::unique_ptr<Ui::usDicset> ui;
    const Ini &m_ini;
    AskFunction m_ask;
    Phrases m_loaded; // what the boxes were filled with
};
