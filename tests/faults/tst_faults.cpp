// Faults injected while the program saves and while it uses its settings file. After a
// save that fails, the old file is whole, the text is still in the window, the modified
// flag is still set, the user was told, and closing the window does not lose the text.

#include "app/mainwindow.h"
#include "app/textbox.h"
#include "app/texts.h"
#include "common/questionbox.h"
#include "tests/support/otheruser.h"

#include "tests/support/testfiles.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Answers for the user: every question gets `answer`; every file dialog is cancelled.
struct User
{
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    QList<Question> asked;

    DocumentPrompts prompts()
    {
        return {[this](QWidget *, const Question &question) {
                    asked << question;
                    return answer;
                },
                [](QWidget *, ComdlgFile::Mode) { return FilePath(); }};
    }
};

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

void run(MainWindow &window, const char *item)
{
    window.findChild<QAction *>(QString::fromLatin1(item))->trigger();
}

// Whether this process has a mount namespace of its own, so that a file system mounted
// for a test goes with the process (set up in main, before any thread starts).
bool ownMounts = false;

// A fault that lasts as long as the object.
class Fault
{
public:
    virtual ~Fault() = default;
};

// Writes stop at a file size, as a full disk would stop them, and say so with an error.
class FileSizeLimit final : public Fault
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() override
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

// The saves run as a user for whom the folder's permissions count.
class OtherUser final : public Fault
{
    AsOtherUser m_user;
};

// A file system of a few kilobytes over a folder.
class SmallFileSystem final : public Fault
{
public:
    explicit SmallFileSystem(const QString &folder) : m_folder(QFile::encodeName(folder))
    {
        m_mounted = mount("tessera-faults", m_folder.constData(), "tmpfs", 0, "size=16k") == 0;
    }
    ~SmallFileSystem() override
    {
        if (m_mounted)
            umount(m_folder.constData());
    }
    bool mounted() const { return m_mounted; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};

} // namespace

class FaultsTest : public QObject
{
    Q_OBJECT

private slots:
    void failedSaveLosesNothing_data();
    void failedSaveLosesNothing();
    void fileChangedSinceOpenIsWrittenAnew_data();
    void fileChangedSinceOpenIsWrittenAnew();
    void settingsFileFaults_data();
    void settingsFileFaults();
};

void FaultsTest::failedSaveLosesNothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("the write stops part-way at the file size limit") << u"size limit"_s;
    QTest::newRow("the file system is full") << u"full"_s;
    // A file in such a folder is written in place, with its space reserved first.
    QTest::newRow("the folder may not be written, the write stops at the size limit")
        << u"folder not writable, size limit"_s;
    QTest::newRow("the folder may not be written, the file system is full")
        << u"folder not writable, full"_s;
    QTest::newRow("the file is read-only") << u"read-only"_s;
    QTest::newRow("the file was replaced by a folder") << u"now a folder"_s;
    QTest::newRow("the file was replaced by a read-only file") << u"now read-only"_s;
    QTest::newRow("the folder was removed") << u"folder removed"_s;
}

void FaultsTest::failedSaveLosesNothing()
{
    QFETCH(QString, fault);
    QTemporaryDir top;
    QVERIFY(QFile::setPermissions(top.path(), QFileDevice::Permissions(0x7755)));
    const QString folder = top.filePath(u"docs"_s);
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + u"/doc.txt"_s;

    std::unique_ptr<SmallFileSystem> small;
    if (fault.endsWith(u"full")) {
        if (!ownMounts)
            QSKIP("no mount namespace of this test's own");
        small = std::make_unique<SmallFileSystem>(folder);
        if (!small->mounted())
            QSKIP("no small file system could be mounted");
    }

    const QByteArray old = "old text\r\n"_ba.repeated(100);
    writeFile(path, old);
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions(0x6666)));
    User user;
    auto *window = new MainWindow(Ini(top.path()), FilePath::fromText(path), user.prompts());
    window->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<MainWindow> alive = window;
    window->show();
    // 40000 bytes in CP932: more than the size limit and the small file system hold.
    const QString typed = u"あいうえお\r\n"_s.repeated(2900);
    window->textBox()->setSelection(0, 0);
    window->textBox()->replaceSelection(typed);
    const QString text = window->textBox()->text();
    QByteArray expected = old; // what stands at the path and must stay whole
    QStringList names{u"doc.txt"_s};

    std::vector<std::unique_ptr<Fault>> injected;
    if (fault.startsWith(u"folder not writable")) {
        if (geteuid() == 0 && !AsOtherUser::nobody())
            QSKIP("no unprivileged user to save as");
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x5555)));
        injected.push_back(std::make_unique<OtherUser>());
        QVERIFY(geteuid() != 0);
    }
    if (fault.endsWith(u"size limit")) {
        injected.push_back(std::make_unique<FileSizeLimit>(16384));
    } else if (fault == u"read-only") {
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions(0x4444)));
    } else if (fault == u"now a folder") {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
        expected = "<missing>";
    } else if (fault == u"now read-only") {
        expected = "another program's text"_ba;
        QVERIFY(QFile::remove(path));
        writeFile(path, expected);
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions(0x4444)));
    } else if (fault == u"folder removed") {
        QVERIFY(QDir(folder).removeRecursively());
        expected = "<missing>";
        names.clear();
    }

    run(*window, "mnuFileSave");
    // Over what another program put in the file's place, the save asks first (Yes).
    const bool replaced = fault.startsWith(u"now ");
    QCOMPARE(user.asked.size(), replaced ? 2 : 1);
    if (replaced)
        QVERIFY(user.asked.first().text.contains(u"上書きしますか"_s));
    const Question told = user.asked.last();
    QCOMPARE(told.title, Texts::errorTitle);
    QVERIFY2(told.text.startsWith(Texts::saveFailed + u'\n' + path + u'\n'), qPrintable(told.text));
    QVERIFY(window->textBox()->isModified());
    QCOMPARE(window->textBox()->text(), text);

    // Closing asks, tries again, fails again, and stays open with the text.
    user.asked.clear();
    QVERIFY(!window->close());
    QVERIFY(alive);
    QCOMPARE(user.asked.size(), 2);
    QCOMPARE(user.asked.first().title, Question::confirmTitle);
    QCOMPARE(user.asked.last().title, Texts::errorTitle);
    QCOMPARE(window->textBox()->text(), text);
    QVERIFY(window->textBox()->isModified());
    injected.clear();

    QCOMPARE(fileContents(path), expected);
    if (QFileInfo::exists(folder)) {
        QCOMPARE(entries(folder), names); // no temporary file is left behind
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
    }
    delete window;
}

void FaultsTest::fileChangedSinceOpenIsWrittenAnew_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("removed") << u"removed"_s;
    QTest::newRow("replaced by another file") << u"replaced"_s;
    QTest::newRow("replaced by a link, which stays a link") << u"link"_s;
}

// Saving writes the text to the document's path, whatever stands there now; over what
// another program put there, once the user agrees.
void FaultsTest::fileChangedSinceOpenIsWrittenAnew()
{
    QFETCH(QString, change);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"doc.txt"_s);
    const QString other = folder.filePath(u"other.txt"_s);
    writeFile(path, "old"_ba);
    User user;
    MainWindow window(Ini(folder.path()), FilePath::fromText(path), user.prompts());
    window.textBox()->setSelection(3, 0);
    window.textBox()->replaceSelection(u" and new"_s);

    QVERIFY(QFile::remove(path));
    if (change == u"replaced") {
        writeFile(path, "another program's text"_ba);
    } else if (change == u"link") {
        writeFile(other, "the link's target"_ba);
        QVERIFY(QFile::link(u"other.txt"_s, path));
    }
    run(window, "mnuFileSave");
    QCOMPARE(user.asked.size(), change == u"removed" ? 0 : 1);
    if (!user.asked.isEmpty())
        QVERIFY(user.asked.first().text.contains(u"上書きしますか"_s));
    QVERIFY(!window.textBox()->isModified());
    QCOMPARE(fileContents(path), "old and new\r\n"_ba);
    QCOMPARE(QFileInfo(path).isSymLink(), change == u"link");
    if (change == u"link")
        QCOMPARE(fileContents(other), "old and new\r\n"_ba);
}

void FaultsTest::settingsFileFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("Data.ini is a folder") << u"folder"_s;
    QTest::newRow("Data.ini is read-only") << u"read-only"_s;
    QTest::newRow("Data.ini is a link, whose target is written") << u"link"_s;
    QTest::newRow("the settings folder is removed while the program runs") << u"removed"_s;
}

// A settings file that cannot be written costs the settings only: the program starts,
// saves the document and closes as ever, and tells nothing, as it never reports a failed
// settings write.
void FaultsTest::settingsFileFaults()
{
    QFETCH(QString, fault);
    QTemporaryDir top;
    const QString settings = top.filePath(u"settings"_s);
    QVERIFY(QDir().mkdir(settings));
    const QString ini = settings + u"/Data.ini"_s;
    const QString target = top.filePath(u"real.ini"_s);
    const QByteArray stored = "[sevColor]\r\nflg=1\r\nhs1=10\r\nhs4=20\r\n"
                              "[setColor]\r\nhs1=1\r\nhs4=2\r\n"_ba;
    if (fault == u"folder") {
        QVERIFY(QDir().mkdir(ini));
    } else if (fault == u"read-only") {
        writeFile(ini, stored);
        QVERIFY(QFile::setPermissions(ini, QFileDevice::Permissions(0x4444)));
    } else if (fault == u"link") {
        writeFile(target, stored);
        QVERIFY(QFile::link(target, ini));
    } else {
        writeFile(ini, stored);
    }

    const QString path = top.filePath(u"doc.txt"_s);
    User user;
    auto *window = new MainWindow(Ini(settings), FilePath::fromText(path), user.prompts());
    window->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<MainWindow> alive = window;
    window->show();
    if (fault == u"removed")
        QVERIFY(QDir(settings).removeRecursively());
    window->textBox()->replaceSelection(u"text"_s);
    run(*window, "mnuFileSave");
    QCOMPARE(fileContents(path), "text\r\n"_ba);
    user.answer = QMessageBox::No;
    QVERIFY(window->close());
    QTRY_VERIFY(!alive);
    QVERIFY2(user.asked.isEmpty(), qPrintable(user.asked.value(0).text));

    if (fault == u"folder") {
        QVERIFY(QFileInfo(ini).isDir());
    } else if (fault == u"read-only") {
        QCOMPARE(fileContents(ini), stored);
    } else if (fault == u"link") {
        QVERIFY(QFileInfo(ini).isSymLink());
        // The start-up copied sevColor into setColor and the shut-down reset it.
        QCOMPARE(fileContents(target), "[sevColor]\r\nflg=1\r\nhs1=10\r\nhs4=20\r\n"
                                       "[setColor]\r\nhs1=0\r\nhs4=255\r\nhs2=0\r\nhs3=0\r\n"
                                       "hs5=255\r\nhs6=255\r\n"_ba);
    } else if (fault == u"removed") {
        QVERIFY(!QFileInfo::exists(settings));
    }
}

int main(int argc, char **argv)
{
    // A mount namespace of its own, before Qt starts any thread: what a test mounts is
    // seen by nothing else and goes when the process ends.
    ownMounts = unshare(CLONE_NEWNS) == 0 &&
                mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    QApplication application(argc, argv);
    FaultsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_faults.moc"
