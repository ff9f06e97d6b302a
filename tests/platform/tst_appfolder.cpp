/*
 * Checks where the program keeps its settings: in its own folder when that can be written,
 * otherwise in a per-user folder found through XDG_CONFIG_HOME or HOME. The tests build folders
 * below a temporary directory, set the two variables, compare the answer of settingsFolderFor()
 * and then look on the disk for what it made or copied. The variables belong to the whole process,
 * so init() notes them before a test row and cleanup() puts them back after it.
 */
#include "testhelpers.h"

#include "platform/files/filepath.h"
#include "platform/profile/appfolder.h"
#include "platform/profile/profile.h"
#include "tests/support/otheruser.h"
#include "tests/support/testfiles.h"
#include "tests/support/testregistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

class AppFolderTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::optional<QByteArray> savedConfigHome;
    std::optional<QByteArray> savedHome;

    // Keeps an unset variable apart from one set to an empty value. qgetenv() returns an empty
    // array for both, so restoring from that alone would create a variable that was not there
    // before.
    static std::optional<QByteArray> saved(const char *name)
    {
        if (!qEnvironmentVariableIsSet(name))
            return std::nullopt;
        return qgetenv(name);
    }

    static void restore(const char *name, const std::optional<QByteArray> &value)
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }

private slots:
    // Qt Test calls this before each data row, not once per function, so no row finds files left
    // by another.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        savedConfigHome = saved("XDG_CONFIG_HOME");
        savedHome = saved("HOME");
    }

    // Runs after a failed row too, so variables changed by a test that returned early do not reach
    // the next one.
    void cleanup()
    {
        restore("XDG_CONFIG_HOME", savedConfigHome);
        restore("HOME", savedHome);
        dir.reset();
    }

    void folderWithSlash_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        QTest::newRow("root keeps its one slash") << u"/"_s << u"/"_s;
        QTest::newRow("a folder gets a slash") << u"/opt/tessera"_s << u"/opt/tessera/"_s;
        QTest::newRow("a slash is not doubled") << u"/opt/tessera/"_s << u"/opt/tessera/"_s;
    }

    void folderWithSlash()
    {
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        // The leading :: picks the function under test; inside the class the bare name means this
        // slot, which hides it.
        QCOMPARE(::folderWithSlash(folder), expected);
    }

    void programFolderIsTheExecutablesFolder()
    {
        const QString folder = programFolder();
        QCOMPARE(folder, QCoreApplication::applicationDirPath() + u'/');
        QVERIFY(QDir::isAbsolutePath(folder));
        QVERIFY(!folder.contains(u"//"_s));
        QVERIFY(QFileInfo::exists(folder +
                                  QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
    }

    void settingsFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        // <program>, <config> and <home> are marks that the test fills in: the _data function runs
        // before init(), when there is no temporary directory to name yet.
        QTest::newRow("writable program folder") << u"writable"_s << u"<program>/"_s;
        QTest::newRow("writable program folder with Data.ini")
            << u"with Data.ini"_s << u"<program>/"_s;
        QTest::newRow("program folder that cannot be written")
            << u"unwritable"_s << u"<config>/tessera/"_s;
        // A Data.ini that cannot be written does not move the settings to the per-user folder
        // while the program folder itself is writable.
        QTest::newRow("read-only Data.ini") << u"read-only Data.ini"_s << u"<program>/"_s;
        QTest::newRow("Data.ini is a folder") << u"Data.ini folder"_s << u"<config>/tessera/"_s;
        QTest::newRow("no XDG_CONFIG_HOME") << u"no config home"_s << u"<home>/.config/tessera/"_s;
        QTest::newRow("relative XDG_CONFIG_HOME is ignored")
            << u"relative config home"_s << u"<home>/.config/tessera/"_s;
    }

    void settingsFolder()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        const QString program = dir->filePath(u"program"_s);
        const QString config = dir->filePath(u"config"_s);
        const QString home = dir->filePath(u"home"_s);
        QVERIFY(QDir().mkdir(program));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        qputenv("HOME", QFile::encodeName(home));

        QString programFolder = program;
        if (kind == u"with Data.ini") {
            writeBytes(program + u"/Data.ini"_s, "[a]\r\n"_ba);
        } else if (kind == u"unwritable") {
            // Under a regular file nothing can be created, not even by root.
            writeBytes(program + u"/file"_s, "x"_ba);
            programFolder = program + u"/file/"_s;
        } else if (kind == u"read-only Data.ini") {
            writeBytes(program + u"/Data.ini"_s, "[a]\r\n"_ba);
            QVERIFY(QFile::setPermissions(program + u"/Data.ini"_s, QFile::ReadOwner));
        } else if (kind == u"Data.ini folder") {
            // A folder of this name cannot serve as the settings file, so the per-user folder is
            // expected although the program folder is writable.
            QVERIFY(QDir().mkdir(program + u"/Data.ini"_s));
        } else if (kind == u"no config home" || kind == u"relative config home") {
            if (kind == u"no config home")
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", "config"_ba);
            // The program folder must be unusable here as well: a writable one would be the answer
            // itself, and the variables would decide nothing.
            programFolder = program + u"/file/"_s;
            writeBytes(program + u"/file"_s, "x"_ba);
        }

        // replace() changes `expected` in place and returns it, hence the chain:
        // "<config>/tessera/" becomes the path of `config` followed by "/tessera/".
        expected.replace(u"<program>"_s, program)
            .replace(u"<config>"_s, config)
            .replace(u"<home>"_s, home);
        const QString folder = settingsFolderFor(programFolder);
        QCOMPARE(folder, expected);
        // The test creates neither `config` nor `home`, so in the per-user rows the call itself
        // must have made the folder and its missing parents.
        QVERIFY(QFileInfo(folder).isDir());
    }

    // Folder names that are not UTF-8 (Shift_JIS names unpacked from old archives, a stray
    // 0xFF) are the very folders: their settings are read and written there, not in a
    // folder of a look-alike name.
    void foldersNamedByBytes_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("home");
        QTest::newRow("Shift_JIS program folder") << "\x90\xdd\x92\xe8"_ba << false;
        QTest::newRow("program folder with 0xFF") << "tool\xff"_ba << false;
        QTest::newRow("Shift_JIS home folder") << "\x90\xdd\x92\xe8"_ba << true;
    }

    void foldersNamedByBytes()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, home);
        const TemporaryFolder top; // removes the names QTemporaryDir cannot spell
        const FilePath named = FilePath(QFile::encodeName(top.path())).child(name);
        // The system call takes the bytes as they are; QDir would encode the name from a QString
        // first.
        QCOMPARE(mkdir(named.c_str(), 0700), 0);
        QString program = named.text();
        QByteArray expected = named.native() + '/';
        if (home) {
            // The program's folder cannot hold a file, so the per-user one is used.
            writeBytes(top.filePath(u"file"_s), "x"_ba);
            program = top.filePath(u"file"_s);
            qunsetenv("XDG_CONFIG_HOME");
            qputenv("HOME", named.native());
            expected = named.native() + "/.config/tessera/";
        }
        const QString folder = settingsFolderFor(program);
        // The answer is text, so it is turned back into bytes: the odd bytes of the name must
        // survive the way through QString and back.
        QCOMPARE(FilePath::fromText(folder).native(), expected);
        QVERIFY(writeProfileString(folder + u"Data.ini"_s, u"sevColor"_s, u"hs1"_s, u"12"_s));
        QCOMPARE(readProfileString(folder + u"Data.ini"_s, u"sevColor"_s, u"hs1"_s, u""_s, 254),
                 u"12"_s);
        // Looks for the file by its raw bytes. A write and a read that both misspelt the folder in
        // the same way would still agree with each other.
        struct stat st;
        QCOMPARE(stat((expected + "Data.ini").constData(), &st), 0);
    }

    // A program folder the user cannot write: the per-user file starts as a copy of the
    // Data.ini there, and from then on is the user's own.
    void readOnlyProgramFolder_data()
    {
        QTest::addColumn<QByteArray>("preset");
        // An empty array in `preset` or `userFile` means that the file is not created; in
        // `expected`, that none may exist afterwards.
        QTest::addColumn<QByteArray>("userFile");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray preset = "[sevColor]\r\nflg=1\r\nhs1=10\r\n"_ba;
        QTest::newRow("the program's Data.ini is copied") << preset << QByteArray() << preset;
        QTest::newRow("the user's own file is kept") << preset << "[usDic]\nlt1=mine\n"_ba
                                                     << "[usDic]\nlt1=mine\n"_ba;
        QTest::newRow("nothing to copy") << QByteArray() << QByteArray() << QByteArray();
    }

    void readOnlyProgramFolder()
    {
        QFETCH(QByteArray, preset);
        QFETCH(QByteArray, userFile);
        QFETCH(QByteArray, expected);
        // Permission bits do not stop root from writing, so as root the test needs another user to
        // run the call.
        if (geteuid() == 0 && !AsOtherUser::nobody())
            QSKIP("no unprivileged user to run as");
        const QString program = dir->filePath(u"program"_s);
        const QString config = dir->filePath(u"config"_s);
        const QString userIni = config + u"/tessera/Data.ini"_s;
        // Qt's permissions have one hex digit each for owner, current user, group and others, so
        // 0x7755 is mode 0755. QTemporaryDir makes its folder for the owner alone, and another
        // user could not get through it.
        QVERIFY(QFile::setPermissions(dir->path(), QFileDevice::Permissions(0x7755)));
        QVERIFY(QDir().mkpath(config + u"/tessera"_s));
        QVERIFY(QDir().mkdir(program));
        if (!preset.isEmpty())
            writeBytes(program + u"/Data.ini"_s, preset);
        if (!userFile.isEmpty())
            writeBytes(userIni, userFile);
        if (geteuid() == 0) {
            const passwd *nobody = AsOtherUser::nobody();
            // The other user must be able to write the per-user folder that root has just made.
            // Where `userIni` does not exist, chown() fails and changes nothing.
            for (const QString &path : {config, config + u"/tessera"_s, userIni})
                chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid);
        }
        // Mode 0555: readable, but closed to new files. It comes after the preset is written,
        // which needs a writable folder.
        QVERIFY(QFile::setPermissions(program, QFileDevice::Permissions(0x5555)));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));

        QString folder;
        {
            const AsOtherUser user;
            folder = settingsFolderFor(program);
        }
        // Comes before the comparisons, which return on failure: in a folder without write
        // permission an ordinary user could not delete Data.ini, and the temporary directory would
        // stay behind.
        QVERIFY(QFile::setPermissions(program, QFileDevice::Permissions(0x7755)));
        QCOMPARE(folder, config + u"/tessera/"_s);
        QCOMPARE(QFileInfo::exists(userIni), !expected.isEmpty());
        if (!expected.isEmpty())
            QCOMPARE(readBytes(userIni), expected);
        // Hidden names count too, so a temporary file left over from the copying would show up
        // here beside Data.ini.
        QCOMPARE(entriesOf(config + u"/tessera"_s).size(), expected.isEmpty() ? 0 : 1);
    }
};

// Its constructor runs before main() and puts a factory for the class into testFactories().
static RegisterTest<AppFolderTest> registerAppFolderTest;

#include "tst_appfolder.moc"
