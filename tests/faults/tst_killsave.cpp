// A save killed (SIGKILL) at random moments, five hundred times each way: the document is
// either its old bytes or its new ones, and the next save into the folder removes what
// a killed one left. The new file has no name while it is written, so that only a save
// killed in the instant between naming it and the rename leaves it; where the file
// system cannot make unnamed files, a named one is left by every save killed while
// writing.

#include "savedversions.h"

#include "tests/support/testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

using namespace Qt::StringLiterals;

namespace {

// Each way, so that the test under the sanitizers stays well within a minute.
constexpr int kills = 500;

// Starts the child that saves `version` to `path`, with a named temporary file when
// `named`; its process id, or -1.
pid_t startSave(const QString &path, int version, bool named)
{
    QByteArray program = SAVECHILD;
    QByteArray file = QFile::encodeName(path);
    QByteArray number = QByteArray::number(version);
    QByteArray kind = named ? "named" : "unnamed";
    char *argv[] = {program.data(), file.data(), number.data(), kind.data(), nullptr};
    pid_t pid = -1;
    return posix_spawn(&pid, program.constData(), nullptr, nullptr, argv, environ) == 0 ? pid : -1;
}

void pause(qint64 microseconds)
{
    const timespec span{time_t(microseconds / 1000000), long(microseconds % 1000000) * 1000};
    nanosleep(&span, nullptr);
}

} // namespace

class KillSaveTest : public QObject
{
    Q_OBJECT

private slots:
    void killedSaveLeavesOldOrNew_data();
    void killedSaveLeavesOldOrNew();
};

void KillSaveTest::killedSaveLeavesOldOrNew_data()
{
    QTest::addColumn<bool>("named");
    QTest::newRow("unnamed temporary file") << false;
    QTest::newRow("named temporary file") << true;
}

void KillSaveTest::killedSaveLeavesOldOrNew()
{
    QFETCH(bool, named);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"doc.txt"_s);
    const QRegularExpression temporary(u"\\A\\.doc\\.txt\\.tessera-[0-9a-z]+\\.tmp\\z"_s);

    // How long a whole save takes, so that the kills fall before, inside and after it.
    std::vector<qint64> durations;
    for (int version = 0; version < 9; ++version) {
        QElapsedTimer clock;
        clock.start();
        const pid_t pid = startSave(path, version, named);
        QVERIFY(pid > 0);
        int status = 0;
        QCOMPARE(waitpid(pid, &status, 0), pid);
        durations.push_back(clock.nsecsElapsed() / 1000);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QCOMPARE(fileContents(path), savedVersion(version));
    }
    std::sort(durations.begin(), durations.end());
    const qint64 span = durations[durations.size() / 2] * 5 / 4;

    int current = 8;
    int keptOld = 0, tookNew = 0, finished = 0, leftBehind = 0;
    QRandomGenerator random(20240607);
    for (int round = 0; round < kills; ++round) {
        const int next = current + 1;
        const pid_t pid = startSave(path, next, named);
        QVERIFY(pid > 0);
        pause(random.bounded(span));
        kill(pid, SIGKILL);
        int status = 0;
        QCOMPARE(waitpid(pid, &status, 0), pid);
        if (WIFEXITED(status)) {
            QCOMPARE(WEXITSTATUS(status), 0);
            ++finished;
        }

        const QByteArray now = fileContents(path);
        if (now == savedVersion(next)) {
            ++tookNew;
            current = next;
        } else {
            QVERIFY2(now == savedVersion(current),
                     qPrintable(u"round %1: the document is neither version %2 nor %3"_s.arg(round)
                                    .arg(current)
                                    .arg(next)));
            ++keptOld;
        }
        // Each save removes what the killed ones left before it: one file at most.
        QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        QVERIFY(left.removeOne(u"doc.txt"_s));
        QVERIFY2(left.size() <= 1, qPrintable(left.join(u", ")));
        if (!left.isEmpty()) {
            QVERIFY2(temporary.match(left.first()).hasMatch(), qPrintable(left.first()));
            ++leftBehind;
        }
    }

    // A save that completes leaves the document alone in the folder.
    const pid_t pid = startSave(path, current + 1, named);
    int status = 0;
    QCOMPARE(waitpid(pid, &status, 0), pid);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QCOMPARE(fileContents(path), savedVersion(current + 1));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"doc.txt"_s});

    qInfo("%d saves killed: %d left the old bytes, %d the new ones (%d had finished); "
          "%d left a temporary file for the next save to remove; a whole save takes %lld us",
          kills, keptOld, tookNew, finished, leftBehind,
          qlonglong(durations[durations.size() / 2]));
}

QTEST_GUILESS_MAIN(KillSaveTest)

#include "tst_killsave.moc"
