/*
 * Checks how the program's arguments become an action and a list of files. Each row gives the
 * arguments, the files that are to exist, the action expected and the files expected; the test
 * hands the parser a lookup in the row's list in place of the disk. Names travel as byte arrays
 * from the table to the comparison, so a name that is no valid text is compared exactly.
 */
#include "tests.h"

#include "app/commandline.h"

#include <QTest>

using namespace Qt::StringLiterals;

void CommandLineTest::eachArgumentIsAFile_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QByteArrayList>("existing"); // the files there are
    QTest::addColumn<int>("action");
    QTest::addColumn<QByteArrayList>("files");
    // The actions go through the table as int, a type Qt Test can store and print without a
    // registration of its own.
    const int edit = int(CommandLine::Action::Edit);
    const int misused = int(CommandLine::Action::Misused);
    using L = QByteArrayList;
    QTest::newRow("none") << L{} << L{} << edit << L{};
    QTest::newRow("one file") << L{"a.txt"} << L{"a.txt"} << edit << L{"a.txt"};
    QTest::newRow("one new file") << L{"new.txt"} << L{} << edit << L{"new.txt"};
    QTest::newRow("two files") << L{"a.txt", "b.txt"} << L{"a.txt", "b.txt"} << edit
                               << L{"a.txt", "b.txt"};
    QTest::newRow("a name with a space, unquoted")
        << L{"my", "notes.txt"} << L{"my notes.txt"} << edit << L{"my notes.txt"};
    QTest::newRow("a name with a space, quoted")
        << L{"my notes.txt"} << L{"my notes.txt"} << edit << L{"my notes.txt"};
    // Here both "my" and "my notes.txt" exist. Since "my" alone is a file, the arguments stay two
    // names; in the unquoted row above "my" is missing, and they are joined with a space.
    QTest::newRow("joined only where the first alone is not a file")
        << L{"my", "notes.txt"} << L{"my", "my notes.txt"} << edit << L{"my", "notes.txt"};
    QTest::newRow("--help") << L{"--help"} << L{} << int(CommandLine::Action::Help) << L{};
    QTest::newRow("-h after a file")
        << L{"a.txt", "-h"} << L{"a.txt"} << int(CommandLine::Action::Help) << L{};
    QTest::newRow("--version") << L{"--version"} << L{} << int(CommandLine::Action::Version) << L{};
    QTest::newRow("-- ends the options")
        << L{"--", "--help", "-x.txt"} << L{} << edit << L{"--help", "-x.txt"};
    // The file exists, and the argument is still misuse: a leading dash is judged before the disk
    // is. After "--" the same kind of name is a file, as the row for it shows.
    QTest::newRow("a name starting with -, without --")
        << L{"-notes.txt"} << L{"-notes.txt"} << misused << L{};
    QTest::newRow("an option of Qt's is no file") << L{"-style", "fusion"} << L{} << misused << L{};
    QTest::newRow("- alone is a name") << L{"-"} << L{} << edit << L{"-"};
    // The bytes must come back unchanged; a passage through QString would turn them into
    // replacement characters and name another file.
    QTest::newRow("bytes that are not UTF-8")
        << L{"\x93\xfa.txt"} << L{"\x93\xfa.txt"} << edit << L{"\x93\xfa.txt"};
}

void CommandLineTest::eachArgumentIsAFile()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(QByteArrayList, existing);
    QFETCH(QByteArrayList, files);
    const CommandLine line = parseCommandLine(
        arguments, [&](const FilePath &path) { return existing.contains(path.native()); });
    QTEST(int(line.action), "action");
    QByteArrayList parsed;
    for (const FilePath &file : line.files)
        parsed << file.native();
    QCOMPARE(parsed, files);
    // The message must quote the argument at fault, which in the misused rows is the first one.
    if (line.action == CommandLine::Action::Misused)
        QVERIFY(commandLineMisuse(line).contains(QString::fromUtf8(arguments.first())));
}

static RegisterTest<CommandLineTest> registerCommandLineTest;
