#pragma once

#include <QDialog>

#include <array>
#include <memory>

class Ini;
class QLineEdit;

namespace Ui {
class usDicset;
}

// The phrase editor: the ten user phrases in ten boxes. "保存" writes all ten slots;
// "キャンセル" and the close box write none.
class usDicset : public QDialog
{
    Q_OBJECT

public:
    explicit usDicset(const Ini &ini, QWidget *parent = nullptr);
    ~usDicset() override;

private:
    void save();
    std::array<QLineEdit *, 10> boxes() const;

    std::unique_ptr<Ui::usDicset> ui;
    const Ini &m_ini;
};
