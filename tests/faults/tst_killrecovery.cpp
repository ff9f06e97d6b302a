// An editing session killed (SIGKILL) at random moments, a thousand times: each time, the
// journal a next start finds holds the text and title of the last completed edit when
// there were unsaved changes (an untitled text emptied again has none), and there is
// none when there were not.

#include "platform/journal/recoveryjournal.h"
#include "tests/support/testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

using namespace Qt::StringLiterals;

namespace {

constexpr int kills = 1000;

pid_t startSession(const QString &state, const QString &work, int seed, const QString &report,
                   const QString &file)
{
    QList<QByteArray> arguments = {RECOVERYCHILD, QFile::encodeName(state), QFile::encodeName(work),
                                   QByteArray::number(seed), QFile::encodeName(report)};
    if (!file.isEmpty())
        arguments << QFile::encodeName(file);
    std::vector<char *> argv;
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

void pause(qint64 microseconds)
{
    const timespec span{time_t(microseconds / 1000000), long(microseconds % 1000000) * 1000};
    nanosleep(&span, nullptr);
}

struct DocumentState
{
    bool modified = false;
    QByteArray title;
    QString text;
};

// What a killed session's report says: the state after its last reported change, and
// the kind of the action under way ('e' an edit, 's' a save or New; 0: none).
struct Report
{
    DocumentState last;
    char underWay = 0;
    int steps = 0;
};

DocumentState stateOf(const QList<QByteArray> &fields)
{
    const QByteArray text = QByteArray::fromHex(fields[3]);
    return {fields[1] == "1", QByteArray::fromHex(fields[2]),
            QString(reinterpret_cast<const QChar *>(text.constData()), text.size() / 2)};
}

Report readReport(const QByteArray &bytes)
{
    Report report;
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeLast(); // the part after the last line end, cut short by the kill
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields[0] == "B") {
            report.underWay = fields[2][0];
            ++report.steps;
        } else if (fields[0] == "S") {
            report.last = stateOf(fields);
        } else {
            report.last = stateOf(fields);
            report.underWay = 0;
        }
    }
    return report;
}

} // namespace

class KillRecoveryTest : public QObject
{
    Q_OBJECT

private slots:
    void killedSessionLeavesItsLastEdit();
};

void KillRecoveryTest::killedSessionLeavesItsLastEdit()
{
    QTemporaryDir top;
    const QString state = top.filePath(u"state"_s);
    const QString work = top.filePath(u"work"_s);
    QVERIFY(QDir().mkpath(work));
    const QString reportFile = top.filePath(u"report"_s);
    const QString lfFile = top.filePath(u"lf.txt"_s);
    writeFile(lfFile, "first\nsecond\rthird\r\n\x82\xa0\xff"_ba);

    // How long a session takes to start and run a few dozen actions.
    QElapsedTimer clock;
    clock.start();
    const pid_t probe = startSession(state, work, 1, reportFile, QString());
    QVERIFY(probe > 0);
    qint64 started = -1;
    while (fileContents(reportFile).count("\nE ") < 60 && clock.elapsed() < 20000) {
        if (started < 0 && QFile::exists(reportFile))
            started = clock.nsecsElapsed() / 1000;
        pause(500);
    }
    const qint64 span = clock.nsecsElapsed() / 1000;
    kill(probe, SIGKILL);
    waitpid(probe, nullptr, 0);

    // Four sessions at a time, each killed at its own moment, keep the test short.
    constexpr int together = 4;
    int offered = 0, none = 0, inFlight = 0;
    QRandomGenerator random(16016);
    for (int first = 0; first < kills; first += together) {
        std::vector<std::pair<qint64, int>> deaths; // when, which slot
        pid_t pids[together];
        for (int slot = 0; slot < together; ++slot) {
            const int round = first + slot;
            const QString slotState = state + QString::number(slot);
            QDir(slotState).removeRecursively();
            QFile::remove(reportFile + QString::number(slot));
            // Each session has files of its own, which no other one changes under it.
            const QString slotWork = work + QString::number(slot);
            QVERIFY(QDir().mkpath(slotWork));
            const QString slotFile = slotWork + u"/lf.txt"_s;
            QFile::remove(slotFile);
            QVERIFY(QFile::copy(lfFile, slotFile));
            pids[slot] =
                startSession(slotState, slotWork, round, reportFile + QString::number(slot),
                             round % 3 == 0 ? slotFile : QString());
            QVERIFY(pids[slot] > 0);
            // Most kills fall into the editing, some into the start.
            deaths.emplace_back(random.bounded(10) ? started + random.bounded(span - started)
                                                   : random.bounded(span),
                                slot);
        }
        std::sort(deaths.begin(), deaths.end());
        QElapsedTimer since;
        since.start();
        for (const auto &[at, slot] : deaths) {
            pause(std::max<qint64>(0, at - since.nsecsElapsed() / 1000));
            kill(pids[slot], SIGKILL);
        }
        for (int slot = 0; slot < together; ++slot) {
            int status = 0;
            QCOMPARE(waitpid(pids[slot], &status, 0), pids[slot]);
            QVERIFY(WIFSIGNALED(status));

            const Report report = readReport(fileContents(reportFile + QString::number(slot)));
            const auto journals = claimLeftoverJournals(state + QString::number(slot), {});
            const QString at = u"round %1 at step %2"_s.arg(first + slot).arg(report.steps);
            // A session holds one document at a time, and each journal goes before the next.
            QVERIFY2(journals.size() <= 1, qPrintable(at));
            if (!journals.empty()) {
                const auto &journal = journals.front();
                QVERIFY2(journal->problem() == LeftoverJournal::Problem::None, qPrintable(at));
                if (report.underWay && journal->state().text != report.last.text) {
                    ++inFlight; // killed between the journal's record and the report of it
                    continue;
                }
                QVERIFY2(report.last.modified || report.underWay, qPrintable(at));
                QVERIFY2(journal->state().text == report.last.text, qPrintable(at));
                QVERIFY2(journal->state().title.displayName().toUtf8() == report.last.title,
                         qPrintable(at));
                ++offered;
            } else {
                // A save or New under way may have removed it; a first change may not yet
                // have made it, and then it is not reported either; an untitled text
                // emptied again has nothing to keep.
                const bool nothingToKeep =
                    report.last.text.isEmpty() && report.last.title.startsWith("no title");
                QVERIFY2(!report.last.modified || report.underWay == 's' || nothingToKeep,
                         qPrintable(at));
                ++none;
            }
        }
    }
    qInfo("%d sessions killed: %d left a journal of their last change, %d none, %d a change "
          "not yet reported; a session edits from %lld us on and has run 60 actions at %lld us",
          kills, offered, none, inFlight, started, span);
}

QTEST_GUILESS_MAIN(KillRecoveryTest)

#include "tst_killrecovery.moc"
