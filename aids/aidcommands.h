#pragma once

class EditBox;
class QWidget;

// The menu commands of the writing aids, one per menu item of the document window.
// Each inserts at the caret of `box` with one edit (one undo step); the windows open
// modally over `owner` and the command returns when they have closed.
namespace aids {

void mnuToolKao(QWidget *owner, EditBox &box);   // 顔文字: the emoticon picker t_kao
void mnuToolMozi(QWidget *owner, EditBox &box);  // 文字線: the character-line window t_sen
void mnuToolGraph(QWidget *owner, EditBox &box); // 簡易グラフ: the bar graph wizard T_glf
void mnuToolKotowaza(QWidget *owner, EditBox &box); // ことわざ辞典: the proverb dictionary T_koto
void mnuToolRandom(QWidget *owner, EditBox &box);  // ランダム文書: one random sentence
void mnuToolSpSnow(QWidget *owner, EditBox &box);  // 雪: the snow picture
void mnuToolSpField(QWidget *owner, EditBox &box); // 草原: the meadow picture
void mnuToolSpSea(QWidget *owner, EditBox &box);   // 海: the sea picture
void mnuTempMailn(QWidget *owner, EditBox &box);   // 通常: letter 拝啓 … 敬具
void mnuTempMailr(QWidget *owner, EditBox &box);   // 謹む: letter 謹啓 … 敬具
void mnuTempMailb(QWidget *owner, EditBox &box);   // 急用: letter 急啓 … 草々
void mnuTempMailt(QWidget *owner, EditBox &box);   // 返信: letter 拝復 … 敬具

} // namespace aids
