/*
 * Holds the document window's menus as one tree of entries and turns that tree into Qt menus and
 * actions. documentMenus() owns the tree, and buildMenus() makes the top-level menus and leaves
 * their contents to addEntries(), which calls itself for submenus. The object names given on the
 * way are how the window later finds an action to connect, so a name changed here must be changed
 * there too.
 */
#include "menutree.h"

#include <QMenu>
#include <QMenuBar>

using namespace Qt::StringLiterals;

namespace {

// The kind of an entry follows from its contents: a caption of "-" makes a separator, a list of
// items a submenu, and anything else a command. The caption is tested first, so items given to a
// separator would be passed over.
void addEntries(QMenu *menu, const std::vector<MenuEntry> &entries)
{
    for (const MenuEntry &entry : entries) {
        if (entry.caption == u"-") {
            menu->addSeparator()->setObjectName(QString::fromLatin1(entry.name));
        } else if (!entry.items.empty()) {
            QMenu *submenu = menu->addMenu(entry.caption);
            submenu->setObjectName(QString::fromLatin1(entry.name));
            // A submenu is both a QMenu and the QAction that opens it. The suffix tells them
            // apart: mnuEditWarp is the menu, mnuEditWarpAction its action.
            submenu->menuAction()->setObjectName(QString::fromLatin1(entry.name) + u"Action"_s);
            addEntries(submenu, entry.items);
        } else {
            QAction *item = menu->addAction(entry.caption);
            item->setObjectName(QString::fromLatin1(entry.name));
            // An entry without a shortcut passes an empty key sequence, which leaves the action
            // without one.
            item->setShortcut(entry.shortcut);
        }
    }
}

} // namespace

// Built at the first call and shared by reference afterwards. Standard keys such as
// QKeySequence::New become the platform's own key at that moment, so the application object should
// exist before the first call.
const std::vector<MenuEntry> &documentMenus()
{
    // The tree is laid out as the menus appear on screen.
    // clang-format off
    static const std::vector<MenuEntry> menus = {
        {"mnuFile", u"ファイル(&F)"_s, {
            {"mnuFileNew", u"新規作成(&N)"_s, {}, QKeySequence::New},
            {"mnuFileOpen", u"開く(&O)"_s, {}, QKeySequence::Open},
            {"mnuFS1", u"-"_s},
            {"mnuFileSave", u"上書き保存(&S)"_s, {}, QKeySequence::Save},
            {"mnuFileSaveAs", u"名前を付けて保存(&A)"_s, {}, Qt::CTRL | Qt::SHIFT | Qt::Key_S},
            {"mnuFS2", u"-"_s},
            {"mnuFileExit", u"終了(&X)"_s},
        }},
        {"mnuEdit", u"編集(&E)"_s, {
            {"mnuEditUndo", u"元に戻す(&U)"_s},
            {"mnuFS7", u"-"_s},
            {"mnuEditCut", u"切り取り(&T)"_s},
            {"mnuEditCopy", u"コピー(&C)"_s},
            {"mnuEditPaste", u"貼り付け(&P)"_s},
            {"mnuFS3", u"-"_s},
            {"mnuEditAll", u"全て選択(&A)"_s},
            {"mnuEditDate", u"日付と時間(&D)"_s},
            {"mnuEditFile", u"フルパス(&F)"_s},
            {"mnuFS6", u"-"_s},
            {"mnuEditWarp", u"移動(&W)"_s, {
                {"mnuEditWarpH", u"文頭(&H)"_s},
                {"mnuEditWarpE", u"文末(&E)"_s},
            }},
            {"mnuFS9", u"-"_s},
            {"mnuEditFind", u"検索(&S)"_s, {}, Qt::CTRL | Qt::Key_F},
            {"mnuEditFindNext", u"次を検索(&N)"_s, {}, Qt::Key_F3},
            {"mnuEditFindPrev", u"前を検索(&V)"_s, {}, Qt::SHIFT | Qt::Key_F3},
            {"mnuEditReplace", u"置換(&R)"_s, {}, Qt::CTRL | Qt::Key_H},
            {"mnuEditGoto", u"行へ移動(&G)"_s, {}, Qt::CTRL | Qt::Key_G},
        }},
        {"mnuV", u"表示(&V)"_s, {
            {"mnuVtext", u"整列(&P)"_s, {
                {"mnuVtextL", u"左揃(&L)"_s},
                {"mnuVtextS", u"中央揃(&S)"_s},
                {"mnuVtextR", u"右揃(&R)"_s},
            }},
            {"mnuVfont", u"フォント(&F)"_s, {
                {"mnuVfontG", u"ゴシック(&G)"_s},
                {"mnuVfontM", u"明朝(&M)"_s},
            }},
            {"mnuFS5", u"-"_s},
            {"mnuVset", u"環境設定(&S)"_s},
            {"mnuVsetB", u"デフォルト(&B)"_s},
            {"mnuFS9", u"-"_s},
            {"mnuVvertical", u"縦書き(&T)"_s},
        }},
        {"mnuTool", u"ツール(&T)"_s, {
            {"mnuToolCust", u"ユーザー定型(&C)"_s},
            {"mnuFS8", u"-"_s},
            {"mnuToolKao", u"顔文字(&K)"_s},
            {"mnuToolMozi", u"文字線(&M)"_s},
            {"mnuToolGraph", u"簡易グラフ(&G)"_s},
            {"mnuToolKotowaza", u"ことわざ辞典(&W)"_s},
            {"mnuFS4", u"-"_s},
            {"mnuToolRandom", u"ランダム文書(&R)"_s},
            {"mnuToolSp", u"特殊効果(&S)"_s, {
                {"mnuToolSpSnow", u"雪(20×3)"_s},
                {"mnuToolSpField", u"草原(20×2)"_s},
                {"mnuToolSpSea", u"海(24×5)"_s},
            }},
        }},
        {"mnuTemp", u"テンプレート(&M)"_s, {
            {"mnuTempRm", u"read me(&R)"_s},
            {"mnuTempMail", u"手紙(&M)"_s, {
                {"mnuTempMailn", u"通常(&N)"_s},
                {"mnuTempMailr", u"謹む(&R)"_s},
                {"mnuTempMailb", u"急用(&B)"_s},
                {"mnuTempMailt", u"返信(&T)"_s},
            }},
        }},
        {"mnuHelp", u"ヘルプ(&H)"_s, {
            {"mnuHelpAbout", u"version情報(&V)"_s},
            {"mnuHelpSys", u"ファイル情報(&F)"_s},
        }},
    };
    // clang-format on
    return menus;
}

// Adds to what the bar already holds, so a second call would double the menus. The bar owns the
// menus made here, which puts their actions within reach of a search by name from the window.
// Top-level menus are named on the QMenu alone, without the extra action name that submenus get.
void buildMenus(QMenuBar *bar)
{
    for (const MenuEntry &menu : documentMenus()) {
        QMenu *created = bar->addMenu(menu.caption);
        created->setObjectName(QString::fromLatin1(menu.name));
        addEntries(created, menu.items);
    }
}
