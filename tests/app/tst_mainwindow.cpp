/*
 * Starts main windows on temporary settings folders and checks what a user would then find: menus,
 * colours, document text, title and character count. A window test first writes the files the
 * window is to read, then builds the window from an Ini on that folder, a path as start argument
 * and a recording ask function, and compares labels, text box and settings afterwards. The layout
 * test needs no window, because it calls the geometry function directly. Questions go to a list
 * instead of the screen, so the tests can count them.
 */
#include "tests.h"

#include "app/documentlayout.h"
#include "app/mainwindow.h"
#include "app/textbox.h"
#include "settings/colourkeys.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Records the questions a window asks and answers each with `answer`.
struct RecordingAsk
{
    QList<Question> asked;
    QMessageBox::StandardButton answer = QMessageBox::Ok;

    // The lambda captures `this`, so the recorder has to outlive the window that holds the
    // function and must stay at its address. The tests declare it before the window, which is
    // therefore destroyed first.
    AskFunction function()
    {
        return [this](QWidget *, const Question &question) {
            asked << question;
            return answer;
        };
    }
};

// A label with this object name must exist in the window, since the result of the lookup is
// dereferenced directly.
QString label(const MainWindow &window, const char *name)
{
    return window.findChild<QLabel *>(QString::fromLatin1(name))->text();
}

// Without the Text flag the bytes reach the file unchanged, so a row decides itself between LF and
// CR LF. A failed QVERIFY marks the test as failed but leaves just this helper; the caller runs
// on.
void writeIni(const QTemporaryDir &folder, const QByteArray &content)
{
    QFile file(folder.filePath(u"Data.ini"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The values come in the order of ColourKeys::hs, which the expected lists have to follow: three
// for the text, then three for the background.
QStringList section(const Ini &ini, const QString &name)
{
    QStringList values;
    for (const QString &key : ColourKeys::hs)
        values << ini.GetIniValue(name, key);
    return values;
}

} // namespace

void MainWindowTest::menuTreeIsComplete()
{
    QTemporaryDir folder;
    RecordingAsk ask;
    MainWindow window(Ini(folder.path()), FilePath(), {ask.function()});
    QStringList menus;
    for (QAction *action : window.menuBar()->actions())
        menus << action->text();
    QCOMPARE(menus, (QStringList{u"ファイル(&F)"_s, u"編集(&E)"_s, u"表示(&V)"_s, u"ツール(&T)"_s,
                                 u"テンプレート(&M)"_s, u"ヘルプ(&H)"_s}));

    // The file commands have the keys of every desktop editor beside their access keys.
    const struct
    {
        const char *name;
        QString caption;
        QKeySequence shortcut;
    } items[] = {
        {"mnuFileNew", u"新規作成(&N)"_s, Qt::CTRL | Qt::Key_N},
        {"mnuFileOpen", u"開く(&O)"_s, Qt::CTRL | Qt::Key_O},
        {"mnuFileSave", u"上書き保存(&S)"_s, Qt::CTRL | Qt::Key_S},
        {"mnuFileSaveAs", u"名前を付けて保存(&A)"_s, Qt::CTRL | Qt::SHIFT | Qt::Key_S},
        {"mnuFileExit", u"終了(&X)"_s, {}},
        {"mnuEditWarpE", u"文末(&E)"_s, {}},
        {"mnuVfontM", u"明朝(&M)"_s, {}},
        {"mnuToolSpSea", u"海(24×5)"_s, {}},
        {"mnuTempMailt", u"返信(&T)"_s, {}},
        {"mnuHelpSys", u"ファイル情報(&F)"_s, {}},
    };
    // An entry with {} as shortcut is a check too: the action must have no shortcut at all.
    for (const auto &[name, caption, shortcut] : items) {
        const auto *action = window.findChild<QAction *>(QString::fromLatin1(name));
        QVERIFY2(action, name);
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->shortcut(), shortcut);
    }
    // A submenu is a QMenu with a title, not an action with a text, so it is looked up apart from
    // the table.
    const auto *warp = window.findChild<QMenu *>(u"mnuEditWarp"_s);
    QVERIFY(warp);
    QCOMPARE(warp->title(), u"移動(&W)"_s);
    QVERIFY(window.findChild<QAction *>(u"mnuFS8"_s)->isSeparator());
}

void MainWindowTest::layoutKeepsSizesPositive_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QRect>("text");
    QTest::addColumn<QRect>("title");
    QTest::addColumn<QRect>("count");
    // The text is 17 lower than the client area (387 - 17 = 370) and the count starts 43 from the
    // right edge (433 - 43 = 390), where the title ends.
    QTest::newRow("initial size") << QSize(433, 387) << QRect(0, 0, 433, 370)
                                  << QRect(0, 370, 390, 22) << QRect(390, 370, 43, 22);
    // 10 - 17 would be -7; the expected height is its absolute value, 7, and both labels start
    // there.
    QTest::newRow("lower than the strip")
        << QSize(433, 10) << QRect(0, 0, 433, 7) << QRect(0, 7, 390, 22) << QRect(390, 7, 43, 22);
    // 20 - 43 gives -23, so the title is 23 wide and the count begins at 23, outside the client
    // area.
    QTest::newRow("narrower than the count") << QSize(20, 387) << QRect(0, 0, 20, 370)
                                             << QRect(0, 370, 23, 22) << QRect(23, 370, 43, 22);
    QTest::newRow("minimised") << QSize(0, 0) << QRect(0, 0, 0, 17) << QRect(0, 17, 43, 22)
                               << QRect(43, 17, 43, 22);
}

void MainWindowTest::layoutKeepsSizesPositive()
{
    QFETCH(QSize, client);
    const DocumentGeometry geometry = layoutDocument(client);
    QTEST(geometry.text, "text");
    QTEST(geometry.title, "title");
    QTEST(geometry.count, "count");
    QCOMPARE(initialClientSize(), QSize(433, 387));
}

void MainWindowTest::startUpColours_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QStringList>("copied");
    // Black text on a white background, the values expected in the working section when there is
    // nothing usable to copy.
    const QStringList reset = {u"0"_s, u"0"_s, u"0"_s, u"255"_s, u"255"_s, u"255"_s};
    // The two triples run in different orders: hs3=255 makes the text blue, while hs4=0 is the
    // missing blue of the yellow background.
    QTest::newRow("flag 1: blue on yellow")
        << QByteArray("[sevColor]\r\nflg=1\r\n"
                      "hs1=0\r\nhs2=0\r\nhs3=255\r\nhs4=0\r\nhs5=255\r\nhs6=255\r\n")
        << true << QColor(0, 0, 255) << QColor(255, 255, 0)
        << QStringList{u"0"_s, u"0"_s, u"255"_s, u"0"_s, u"255"_s, u"255"_s};
    // The invalid colours are placeholders: with `applied` false the test compares with the
    // application's palette instead.
    QTest::newRow("flag 0: system colours, values copied")
        << QByteArray("[sevColor]\nflg=0\nhs1=10\nhs2=20\nhs3=30\nhs4=40\nhs5=50\nhs6=60\n")
        << false << QColor() << QColor()
        << QStringList{u"10"_s, u"20"_s, u"30"_s, u"40"_s, u"50"_s, u"60"_s};
    QTest::newRow("leading zeros dropped")
        << QByteArray("[sevColor]\nflg=1\nhs1=0\nhs2=007\nhs3=0\nhs4=255\nhs5=255\nhs6=255\n")
        << true << QColor(0, 7, 0) << QColor(255, 255, 255)
        << QStringList{u"0"_s, u"7"_s, u"0"_s, u"255"_s, u"255"_s, u"255"_s};
    QTest::newRow("no Data.ini") << QByteArray() << false << QColor() << QColor() << reset;
    // Section and key names are found in either case. Values are clamped to 0..255 (-40 becomes 0,
    // 999 becomes 255), and the empty hs4 and the absent hs5 fall back to 255.
    QTest::newRow("garbage and out of range")
        << QByteArray("[SEVCOLOR]\nFLG=1\nhs1=abc\nhs2=-40\nhs3=999\nhs4=\nhs6=1E+300\n") << true
        << QColor(0, 0, 255) << QColor(255, 255, 255)
        << QStringList{u"0"_s, u"0"_s, u"255"_s, u"255"_s, u"255"_s, u"255"_s};
    // The length 10 is given because the data holds zero bytes, at which a plain C string would
    // end.
    QTest::newRow("binary file") << QByteArray("\x00\xff\x81[\x00]=\x1a\n\x82", 10) << false
                                 << QColor() << QColor() << reset;
}

void MainWindowTest::startUpColours()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, applied);
    QTemporaryDir folder;
    // Empty data means that no Data.ini is made, which is the "no Data.ini" row.
    if (!ini.isEmpty())
        writeIni(folder, ini);
    RecordingAsk ask;
    const Ini settings(folder.path());
    MainWindow window(settings, FilePath(), {ask.function()});
    const QPalette palette = window.textBox()->palette();
    if (applied) {
        QTEST(palette.color(QPalette::Text), "text");
        QTEST(palette.color(QPalette::Base), "background");
    } else {
        QCOMPARE(palette.color(QPalette::Text), QApplication::palette().color(QPalette::Text));
        QCOMPARE(palette.color(QPalette::Base), QApplication::palette().color(QPalette::Base));
    }
    // Read after the window was built, this shows what the start copied into the working section,
    // whether or not the colours were applied.
    QTEST(section(settings, ColourKeys::setColor), "copied");
    QCOMPARE(label(window, "title"), u"no title"_s);
    QCOMPARE(label(window, "txtlong"), u"0"_s);
    QVERIFY(!window.textBox()->isModified());
    QVERIFY(ask.asked.isEmpty());
}

void MainWindowTest::startUpReadsArgumentFile()
{
    QTemporaryDir folder;
    // A path with a blank and quotes is taken whole, quotes included.
    const QString path = folder.filePath(u"my \"doc\".txt"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\x93\xfa\x96\x7b\r\nab\nc"); // 日本 CR LF ab LF c
    // Closing flushes the buffered bytes, so the window built next reads the whole file.
    file.close();
    RecordingAsk ask;
    MainWindow window(Ini(folder.path()), FilePath::fromText(path), {ask.function()});
    QCOMPARE(window.textBox()->text(), u"日本\r\nab\nc"_s);
    QCOMPARE(label(window, "title"), path);
    // 2 characters, CR LF as 2, "ab", LF as 1 and "c": 2 + 2 + 2 + 1 + 1 = 8.
    QCOMPARE(label(window, "txtlong"), u"8"_s);
    QVERIFY(!window.textBox()->isModified());
    QVERIFY(ask.asked.isEmpty());
}

void MainWindowTest::startUpWithMissingOrUnreadableFile()
{
    QTemporaryDir folder;
    RecordingAsk ask;
    const QString missing = folder.filePath(u"new.txt"_s);
    // A path that does not exist yet is no error: the window takes it as title and starts empty.
    MainWindow fresh(Ini(folder.path()), FilePath::fromText(missing), {ask.function()});
    QCOMPARE(label(fresh, "title"), missing);
    QCOMPARE(fresh.textBox()->text(), QString());
    QVERIFY(ask.asked.isEmpty());

    // A folder cannot be read as a document. The recorder is shared with the first window, which
    // asked nothing, so the one message belongs to this one.
    MainWindow directory(Ini(folder.path()), FilePath::fromText(folder.path()), {ask.function()});
    QCOMPARE(ask.asked.size(), 1);
    QVERIFY(ask.asked.first().text.contains(folder.path()));
    QCOMPARE(label(directory, "title"), u"no title"_s);
    QVERIFY(!directory.textBox()->isModified());
}

void MainWindowTest::closingResetsWorkingColours()
{
    QTemporaryDir folder;
    writeIni(folder, "[sevColor]\nflg=1\nhs1=1\nhs2=2\nhs3=3\nhs4=4\nhs5=5\nhs6=6\n");
    RecordingAsk ask;
    const Ini settings(folder.path());
    MainWindow window(settings, FilePath(), {ask.function()});
    window.show();
    QCOMPARE(section(settings, ColourKeys::setColor),
             (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s}));
    QVERIFY(window.close());
    // Closing puts black on white back into the working section, while the saved colours in
    // sevColor stay as they were.
    QCOMPARE(section(settings, ColourKeys::setColor),
             (QStringList{u"0"_s, u"0"_s, u"0"_s, u"255"_s, u"255"_s, u"255"_s}));
    QCOMPARE(section(settings, ColourKeys::sevColor),
             (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s}));
}

void MainWindowTest::typingUpdatesCountAndFlag()
{
    QTemporaryDir folder;
    RecordingAsk ask;
    MainWindow window(Ini(folder.path()), FilePath(), {ask.function()});
    TextBox *box = window.textBox();
    QTest::keyClicks(box, u"ab"_s);
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, u"c"_s);
    // Enter inserts CR LF, which counts as two: 2 + 2 + 1 = 5.
    QCOMPARE(label(window, "txtlong"), u"5"_s);
    QVERIFY(box->isModified());
    // An end at 3 lies between CR and LF. The 5 expected below means that just "ab" is replaced
    // and the old break stays whole: 5 - 2 + 2 = 5.
    box->setSelection(0, 3);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(label(window, "txtlong"), u"5"_s);
}

static RegisterTest<MainWindowTest> registerMainWindowTest;
