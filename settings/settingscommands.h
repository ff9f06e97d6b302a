#pragma once

#include "common/editbox.h"
#include "common/questionbox.h"

class Ini;
class QWidget;

// The menu commands of the settings windows. Each opens its window modally over `owner`
// and returns when it has closed.

// 環境設定: the appearance dialog frmset; `ask` puts the question of its 保存 button.
void mnuVset(QWidget *owner, EditBox &box, const Ini &ini, const AskFunction &ask);
// デフォルト: asks, then returns the edit area to the system's window colours, 9 points and
// left alignment, and resets the stored colours.
void mnuVsetB(QWidget *owner, EditBox &box, const Ini &ini, const AskFunction &ask);
// ユーザー定型: the phrase list usDic; `ask` tells the user when a phrase cannot be saved.
void mnuToolCust(QWidget *owner, EditBox &box, const Ini &ini, const AskFunction &ask);
