// A scripted editing session for the recovery kill test, endless until it is killed:
//   recoverychild STATE WORK SEED REPORT [FILE]
// The document window journals in STATE; its files and settings live in WORK; FILE, when
// given, is opened at start-up. To REPORT it appends, each line with one write: before
// each action "B <n> <kind>" (e an edit, s a save or New), after each change of the text,
// once the journal has it, "S <state>", and after the action "E <state>", where <state>
// is "<modified> <title as shown, UTF-8 in hex> <text in hex>".

#include "app/documentsession.h"
#include "app/textbox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

namespace {

void run(MainWindow &window, const char *item)
{
    window.findChild<QAction *>(QString::fromLatin1(item))->trigger();
}

// The writing aids that insert without a window of their own, and the Edit menu's two.
const char *const insertions[] = {
    "mnuToolRandom", "mnuToolSpSnow", "mnuToolSpField", "mnuToolSpSea", "mnuTempMailn",
    "mnuTempMailr",  "mnuTempMailb",  "mnuTempMailt",   "mnuEditDate",  "mnuEditFile"};

// Saves and New end the journal; edits change it.
char kindOf(int action)
{
    return action >= 9 ? 's' : 'e';
}

// Opens a writing aid's own window and makes it insert: a row chosen in the lists of
// emoticons and proverbs, the insert button of the character line and the bar graph.
void useWindowedAid(MainWindow &window, QRandomGenerator &random)
{
    const char *const aids[] = {"mnuToolKao", "mnuToolKotowaza", "mnuToolMozi", "mnuToolGraph"};
    const int row = random.bounded(5);
    QTimer::singleShot(0, &window, [row] {
        QWidget *aid = QApplication::activeModalWidget();
        if (!aid)
            return;
        if (auto *list = aid->findChild<QListWidget *>())
            emit list->itemDoubleClicked(list->item(row));
        else if (auto *insert = aid->findChild<QPushButton *>(QStringLiteral("Command1")))
            insert->click();
        if (aid->isVisible())
            aid->close();
    });
    run(window, aids[random.bounded(int(std::size(aids)))]);
}

void act(MainWindow &window, int action, QRandomGenerator &random)
{
    TextBox &box = *window.textBox();
    const int count = box.characterCount();
    const auto somewhere = [&] { box.setSelection(random.bounded(count + 1), 0); };
    if (action < 0) { // keeps the reports short
        box.setSelection(0, count / 2);
        run(window, "mnuEditCut");
        return;
    }
    switch (action) {
    case 0:
    case 1:
        QTest::keyClicks(&box, QStringLiteral("type it "));
        break;
    case 2:
        QTest::keyClick(&box, Qt::Key_Return);
        break;
    case 3:
        QGuiApplication::clipboard()->setText(QStringLiteral("貼り付け\nfrom\r\nelsewhere"));
        somewhere();
        run(window, "mnuEditPaste");
        break;
    case 4: {
        const int start = random.bounded(count + 1);
        box.setSelection(start, random.bounded(count - start + 1));
        run(window, "mnuEditCut");
        break;
    }
    case 5:
        run(window, "mnuEditUndo");
        break;
    case 6:
        somewhere();
        if (random.bounded(3) == 0)
            useWindowedAid(window, random);
        else
            run(window, insertions[random.bounded(int(std::size(insertions)))]);
        break;
    case 7:
        somewhere();
        QTest::keyClick(&box, random.bounded(2) ? Qt::Key_Backspace : Qt::Key_Delete);
        break;
    case 8:
        somewhere();
        box.replaceSelection(QStringLiteral("漢字\xdc81"));
        break;
    case 9:
        run(window, "mnuFileSave");
        break;
    default:
        run(window, "mnuFileNew");
        break;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5)
        return 2;
    QApplication application(argc, argv);
    const QString work = QString::fromLocal8Bit(argv[2]);
    QRandomGenerator random(quint32(std::atoi(argv[3])));
    const int report = ::open(argv[4], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const auto say = [report](const QByteArray &line) {
        return ::write(report, line.constData(), size_t(line.size())) == line.size();
    };
    int saves = 0;
    DocumentPrompts prompts{[&random](QWidget *, const Question &) {
                                return random.bounded(2) ? QMessageBox::Yes : QMessageBox::No;
                            },
                            [&](QWidget *, ComdlgFile::Mode) {
                                return FilePath::fromText(
                                    work + QStringLiteral("/saved-%1.txt").arg(++saves));
                            }};
    DocumentSession session(Ini(work), argc > 5 ? FilePath(argv[5]) : FilePath(), prompts);
    session.keepRecoveryJournals(QString::fromLocal8Bit(argv[1]));
    const auto stateOf = [&session] {
        const MainWindow &window = *session.window();
        const QString text = window.textBox()->text();
        return QByteArray(window.textBox()->isModified() ? "1 " : "0 ") +
               window.findChild<QLabel *>(QStringLiteral("title"))->text().toUtf8().toHex() + ' ' +
               QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2).toHex() +
               '\n';
    };
    MainWindow *watched = nullptr;
    for (int step = 0;; ++step) {
        // Connected after the window's journal, so each report follows the journal's record.
        if (watched != session.window()) {
            watched = session.window();
            QObject::connect(watched->textBox()->document(), &QTextDocument::contentsChange,
                             watched, [&] { say("S " + stateOf()); });
        }
        const int action =
            session.window()->textBox()->characterCount() > 4000 ? -1 : random.bounded(11);
        if (!say("B " + QByteArray::number(step) + ' ' + kindOf(action) + '\n'))
            return 1;
        act(*session.window(), action, random);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!say("E " + stateOf()))
            return 1;
    }
}
