#pragma once

#include "common/editbox.h"
#include "common/questionbox.h"

#include <QColor>

class Ini;
class QWidget;

// The edit area's plain look: the given window colours, 9 points, left aligned.
struct PlainAppearance
{
    QColor text;
    QColor background;
};

inline constexpr double plainFontSize = 9;

// Asks under "確認" whether to reset the start-up colours; on Yes gives the edit area
// its plain look and writes the reset values: sevColor/flg, then setColor hs1..hs6,
// then sevColor hs1..hs6. Any other answer changes nothing.
void resetAppearance(QWidget *parent, EditBox &box, const Ini &ini, const AskFunction &ask,
                     const PlainAppearance &plain);
