#pragma once

#include "colourkeys.h"
#include "common/editbox.h"
#include "common/questionbox.h"

#include <QDialog>

#include <memory>

class Ini;
class QScrollBar;
class QLabel;

namespace Ui {
class frmset;
}

// The appearance dialog: the edit area's colours on six bars, its font size and its
// alignment, each acting at once on the edit area and on the sample. Closing stores the
// bars as the working colours; "保存" also stores them as the start-up colours.
class frmset : public QDialog
{
    Q_OBJECT

public:
    frmset(EditBox &box, const Ini &ini, AskFunction ask, QWidget *parent = nullptr);
    ~frmset() override;

    // Sets bar `number` (1 to 6) with the full effect of a user's move: its number label,
    // the edit area and the sample follow, even when the bar already stands there.
    void setBar(int number, int value);

    void done(int result) override;

private:
    void load();
    void onBarChanged(int number);
    void chooseFontSize();
    void chooseAlignment(EditBox::Alignment alignment);
    void chooseScheme(int row);
    void askToSave();

    QScrollBar *bar(int number) const;
    QLabel *numberLabel(int number) const;
    int barValue(int number) const;
    ColourComponents barValues() const; // hs1..hs6
    void applyTextColour();
    void applyBackgroundColour();
    void setSampleColour(QPalette::ColorRole role, const QColor &colour);

    std::unique_ptr<Ui::frmset> ui;
    EditBox &m_box;
    const Ini &m_ini;
    AskFunction m_ask;
};
