#pragma once

#include <QString>

// The program's own texts of the settings windows, kept in one place.
namespace SettingsTexts {

// Appearance dialog frmset
inline const QString frmsetCaption = QStringLiteral("環境設定");
inline const QString alignmentFrame = QStringLiteral("整列");
inline const QString alignLeft = QStringLiteral("左揃え");
inline const QString alignCentre = QStringLiteral("中央揃え");
inline const QString alignRight = QStringLiteral("右揃え");
inline const QString textColourHeading = QStringLiteral("文字色");
inline const QString backgroundHeading = QStringLiteral("背景色");
inline const QString red = QStringLiteral("Red");
inline const QString green = QStringLiteral("Green");
inline const QString blue = QStringLiteral("Blue");
inline const QString fontSizeHeading = QStringLiteral("文字の大きさ");
inline const QString sample = QStringLiteral("Aあ１");
inline const QString save = QStringLiteral("保存(&S)");
inline const QString ok = QStringLiteral("OK(&O)");
inline const QString initialNumber = QStringLiteral("0");
inline const QString schemeName = QStringLiteral("配色");

// Questions that guard the stored start-up colours
inline const QString saveStartupQuestion =
    QStringLiteral("起動時の色彩に設定します。\r\nよろしいですか？");
inline const QString resetStartupQuestion =
    QStringLiteral("起動時の色彩をリセットします。\r\nよろしいですか？");

// Phrase list usDic
inline const QString usDicCaption = QStringLiteral("ユーザー定型");
inline const QString usDicHint = QStringLiteral("ダブルクリックによりテキストに出力できます。");
inline const QString usDicEdit = QStringLiteral("設定(&S)");
inline const QString usDicClose = QStringLiteral("閉じる(&C)");

// Phrase editor usDicset
inline const QString usDicsetCaption = QStringLiteral("ユーザー定型設定");
inline const QString usDicsetCancel = QStringLiteral("キャンセル(&C)");
inline const QString usDicsetSave = QStringLiteral("保存(&S)");
// The accessible name of the box of slot %1.
inline const QString usDicsetSlotName = QStringLiteral("ユーザー定型 %1");
// Shown instead of saving when a phrase holds characters that Data.ini cannot keep;
// %1 is those characters.
inline const QString unstorableCharacters = QStringLiteral(
    "次の文字は保存できません。\r\n%1\r\n取り除くか置き換えてから保存してください。");

} // namespace SettingsTexts
