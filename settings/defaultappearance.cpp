/*
 * Resets the edit area and the stored colours together once the user has agreed. The question
 * comes first, so no other answer leaves a partial reset.
 */
#include "defaultappearance.h"

#include "colourkeys.h"
#include "common/plaindecimal.h"
#include "ini.h"
#include "settingstexts.h"

void resetAppearance(QWidget *parent, EditBox &box, const Ini &ini, const AskFunction &ask,
                     const PlainAppearance &plain)
{
    const Question question{Question::confirmTitle, SettingsTexts::resetStartupQuestion,
                            Question::Buttons::YesNoCancel, Question::Icon::Question};
    if (ask(parent, question) != QMessageBox::Yes)
        return;

    box.setTextColor(plain.text);
    box.setBackgroundColor(plain.background);
    box.setFontSize(plainFontSize);
    box.setAlignment(EditBox::Alignment::Left);

    ini.SetIniValue(ColourKeys::sevColor, ColourKeys::flg, plainDecimal(ColourKeys::resetFlag));
    // The appearance dialog loads its bars from setColor and applies them on opening, so old
    // values left here would bring the former colours back.
    writeColourComponents(ini, ColourKeys::setColor, ColourKeys::resetValues);
    writeColourComponents(ini, ColourKeys::sevColor, ColourKeys::resetValues);
}
