#pragma once

#include "platform/encodings/documentcodec.h"

#include <QString>

// The document window's own texts, beside the menu captions of menutree.cpp.
namespace Texts {
using namespace Qt::StringLiterals;

inline const QString programName = u"tessera"_s;
inline const QString untitled = u"no title"_s;
// The accessible name of the edit box.
inline const QString documentTextName = u"本文"_s;

inline const QString gothicFace = u"ＭＳ Ｐゴシック"_s;
inline const QString minchoFace = u"ＭＳ Ｐ明朝"_s;

inline const QString unsavedQuestion = u"文書は保存されていません。\r\n保存しますか？"_s;

inline const QString fileInformationTitle = u"ファイル情報"_s;
inline const QString characterCountLabel = u"文字数  "_s;
inline const QString encodingLabel = u"文字コード  "_s;

// The file dialog's list of encodings: its caption, and the choice that leaves it to the
// bytes (or, when saving, to the document).
inline const QString encodingCaption = u"文字コード(&E):"_s;
inline const QString automaticEncoding = u"自動判定"_s;

// The name of a document's encoding, for the file information and the save question.
inline QString encodingName(DocumentEncoding encoding)
{
    switch (encoding) {
    case DocumentEncoding::Utf8:
        return u"UTF-8"_s;
    case DocumentEncoding::Utf8WithBom:
        return u"UTF-8 (BOM付き)"_s;
    case DocumentEncoding::Utf16LE:
        return u"UTF-16LE (BOM付き)"_s;
    case DocumentEncoding::Utf16BE:
        return u"UTF-16BE (BOM付き)"_s;
    case DocumentEncoding::EucJp:
        return u"EUC-JP"_s;
    case DocumentEncoding::Iso2022Jp:
        return u"JIS (ISO-2022-JP)"_s;
    case DocumentEncoding::Cp932:
        break;
    }
    return u"シフトJIS (CP932)"_s;
}

// Messages of failed file operations, followed by the path and the reason, a line each.
inline const QString errorTitle = u"エラー"_s;
inline const QString readFailed = u"ファイルを読み込めませんでした。"_s;
inline const QString openFailed = u"ファイルを開けませんでした。"_s;
inline const QString saveFailed = u"ファイルを保存できませんでした。"_s;

// The reason: the step that failed, and the system's words for why (%1).
inline const QString followLinkFailed = u"リンクをたどれません（%1）"_s;
inline const QString inspectFailed = u"ファイルの情報を得られません（%1）"_s;
inline const QString openStepFailed = u"ファイルを開けません（%1）"_s;
inline const QString readStepFailed = u"読み込めません（%1）"_s;
inline const QString createFailed = u"ファイルを作れません（%1）"_s;
inline const QString writeFailed = u"書き込めません（%1）"_s;
inline const QString keepAttributesFailed = u"ファイルの属性を引き継げません（%1）"_s;
inline const QString syncFailed = u"ディスクへの書き込みを確かめられません（%1）"_s;
inline const QString replaceFailed = u"ファイルを置き換えられません（%1）"_s;
inline const QString syncFolderFailed = u"フォルダーの更新をディスクに書き込めません（%1）"_s;
inline const QString notRegularFile = u"通常のファイルではありません"_s;
// A write in place that failed and could not put the old bytes back either: %1 is the
// system's reason, %2 the copy of the old bytes.
inline const QString restoreFailed =
    u"書き込めず、元の内容も書き戻せませんでした（%1）\n元の内容の写しは次の場所にあります: %2"_s;

// The file dialog's answer to a name that several files of the folder show as (%1).
inline const QString ambiguousFileName =
    u"%1\nこの名前で表示されるファイルが複数あるため、どのファイルか決められません。"
    u"別のファイルを選んでください。"_s;

// The file dialog's answer to a new folder it could not make or rename: the folder, the
// system's reason.
inline const QString folderNotMade = u"フォルダーを作れません。\n%1\n%2"_s;
inline const QString folderNotRenamed = u"フォルダーの名前を変えられません。\n%1\n%2"_s;

// The file dialog's answer to a folder it cannot list: the folder, the system's reason.
inline const QString folderUnreadable = u"フォルダーを開けません。\n%1\n%2"_s;

// Questions before a save that would lose something; %1 and %2 are filled in.
inline const QString unencodableQuestion =
    u"この文書には、%1で保存できない文字があります: %2\r\n"
    u"UTF-8で保存しますか？（「いいえ」では保存しません。）"_s;
// Told once, when a file longer than the edit box takes is read.
inline const QString noticeTitle = u"お知らせ"_s;
inline const QString cutFileNotice =
    u"%1\r\nこのファイルは長すぎるため、全体の%2バイトのうち、先頭の%3バイトだけを"
    u"読み込みました。\r\n上書き保存すると残りの%4バイトは失われます。"
    u"保存の前に、失ってよいかを確認します。"_s;
// The document's file, %1, changed or gone by another program's doing.
inline const QString changedOnDisk =
    u"%1\r\nこのファイルは、ほかのプログラムによって変更されました。\r\n読み込み直しますか？"_s;
inline const QString changedOnDiskUnsaved =
    u"%1\r\nこのファイルは、ほかのプログラムによって変更されました。\r\n"
    u"読み込み直すと、この文書の保存されていない変更は失われます。読み込み直しますか？"_s;
inline const QString goneFromDisk =
    u"%1\r\nこのファイルは、ほかのプログラムによって削除されたか、名前が変えられました。\r\n"
    u"文字は画面に残っています。保存すると、このファイルを作り直します。"_s;
inline const QString overwriteChangeQuestion =
    u"%1\r\nこのファイルは、読み込んだ後にほかのプログラムによって変更されています。\r\n"
    u"上書きすると、その変更は失われます。上書きしますか？"_s;

// Several files dropped at once: the first was opened; %1 lists the others, a line each.
inline const QString othersNotOpened =
    u"一度に開けるファイルは一つです。最初のファイルだけを開き、次のファイルは開いていません:"
    u"\r\n%1"_s;
inline const QString cutFileQuestion =
    u"このファイルは長すぎたため、先頭の57000バイトだけを読み込みました。\r\n"
    u"上書きすると、残りの%1バイトが失われます。\r\n保存しますか？"_s;

// The recovery of a document that was not saved when the program last ended. %3 holds
// those of the notes below that apply, each a line of its own.
inline const QString untitledDocument = u"無題の文書"_s;
inline const QString restoreQuestion =
    u"前回、保存されずに終了した文書があります。\r\n"
    u"文書: %1\r\n最後の変更: %2\r\n%3\r\n復元しますか？（「いいえ」では破棄します。）"_s;
inline const QString restoreFileChanged =
    u"このファイルは、文書を読み込んだか保存した後に、ほかのプログラムによって変更されています。"
    u"復元した文書で上書きする前に確認します。\r\n"_s;
inline const QString restoreFileGone =
    u"このファイルは、文書を読み込んだか保存した後に、削除されたか名前が変えられました。\r\n"_s;
// %1: how many other documents can be restored.
inline const QString restoreOthersWaiting =
    u"ほかにも%1件の文書が復元を待っています。「はい」のときは、次回の起動時に尋ねます。\r\n"_s;
// %1 is one of the reasons below, %2 the time of the last change, %3 the kept file.
inline const QString journalUnreadable =
    u"前回、保存されずに終了した文書を復元できません。%1\r\n"
    u"最後の変更: %2\r\n記録のファイルは削除せずに残してあります:\r\n%3"_s;
// Several at once: %1 how many, %2 a journalUnreadableItem for each (the first few).
inline const QString journalsUnreadable =
    u"前回、保存されずに終了した文書のうち%1件を復元できません。"
    u"記録のファイルは削除せずに残してあります:%2"_s;
// %1 the kept file, %2 the reason, %3 the time of the last change.
inline const QString journalUnreadableItem = u"\r\n\r\n%1\r\n%2最後の変更: %3"_s;
// %1: how many more are not listed.
inline const QString journalsNotListed = u"\r\n\r\nほかに%1件あります。"_s;
// The time of the last change when the file's time cannot be read.
inline const QString journalTimeUnknown = u"不明"_s;
inline const QString journalDamaged = u"記録が壊れています。"_s;
inline const QString journalNewer = u"新しい版のtesseraで書かれた記録です。"_s;
inline const QString journalUnsafe = u"記録のファイルの所有者かアクセス権が正しくありません。"_s;
inline const QString journalNotAFile =
    u"記録のファイルが、普通のファイルではありません（リンク、FIFO、デバイスなど）。"_s;
inline const QString journalFailed =
    u"復元用の記録を書き込めません。保存するまで、異常終了時の復元はできません。"_s;

// The find window, in its two forms, and the go-to-line dialog.
inline const QString findTitle = u"検索"_s;
inline const QString replaceTitle = u"置換"_s;
inline const QString findWhat = u"検索する文字列(&N):"_s;
inline const QString replaceWith = u"置換後の文字列(&P):"_s;
inline const QString findNextButton = u"次を検索(&F)"_s;
inline const QString findPreviousButton = u"前を検索(&B)"_s;
inline const QString replaceButton = u"置換して次に(&R)"_s;
inline const QString replaceAllButton = u"すべて置換(&A)"_s;
inline const QString closeButton = u"閉じる"_s;
inline const QString matchCase = u"大文字と小文字を区別する(&C)"_s;
inline const QString matchWidth = u"全角と半角を区別する(&Z)"_s;
inline const QString matchKana = u"ひらがなとカタカナを区別する(&K)"_s;
inline const QString regularExpression = u"正規表現(&E)"_s;
inline const QString wrapAround = u"末尾まで来たら先頭から続ける(&W)"_s;
// Which match is selected of how many: "3 / 17"; "? / 17" when none is; the count still
// running.
inline const QString matchOfMatches = u"%1 / %2"_s;
inline const QString noMatchSelected = u"?"_s;
inline const QString counting = u"…"_s;
inline const QString matchCountName = u"一致した数"_s;
// %1: the search text.
inline const QString notFound = u"\"%1\" が見つかりません。"_s;
// %1: how many were replaced.
inline const QString replacedCount = u"%1 個の項目を置換しました。"_s;
// %1: the position in the expression, %2 Qt's words for the fault.
inline const QString invalidExpression = u"正規表現が正しくありません（%1 文字目）: %2"_s;
inline const QString invalidExpressionAt = u"正規表現が正しくありません（%1 文字目）"_s;
// Qt gives PCRE2's own words for the fault, in English only: the common ones in
// Japanese, any other as it is.
inline QString expressionFault(const QString &english)
{
    static const std::pair<const char *, const char16_t *> faults[] = {
        {"missing closing parenthesis", u"「)」が足りません"},
        {"unmatched closing parenthesis", u"対応する「(」のない「)」があります"},
        {"missing terminating ] for character class", u"文字クラスの「]」がありません"},
        {"quantifier does not follow a repeatable item", u"繰り返す対象のない量指定子があります"},
        {"\\ at end of pattern", u"末尾が「\\」で終わっています"},
        {"range out of order in character class", u"文字クラスの範囲が逆順です"},
        {"numbers out of order in {} quantifier", u"{} の数が逆順です"},
        {"number too big in {} quantifier", u"{} の数が大きすぎます"},
        {"lookbehind assertion is not fixed length", u"後読みの長さが一定ではありません"},
        {"reference to non-existent subpattern", u"存在しないグループを参照しています"},
        {"unrecognized character follows \\", u"「\\」の後の文字が使えません"},
    };
    for (const auto &[words, japanese] : faults) {
        if (english == QLatin1StringView(words))
            return QString::fromUtf16(japanese);
    }
    return english;
}
inline const QString goToLineTitle = u"行へ移動"_s;
inline const QString lineNumberCaption = u"行番号(&L):"_s;
inline const QString invalidLineNumber = u"行番号には 1 以上の整数を入力してください。"_s;
} // namespace Texts
