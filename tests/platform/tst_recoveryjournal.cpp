#include "testhelpers.h"
#include "tests/support/testregistry.h"

#include "platform/recoveryjournal.h"
#include "tests/support/otheruser.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

QStringList journalsIn(const QString &folder)
{
    return QDir(folder).entryList({u"*.journal"_s}, QDir::Files | QDir::System);
}

JournalState stateOf(const QString &text)
{
    JournalState state;
    state.text = text;
    state.title = FilePath::fromText(u"no title"_s);
    return state;
}

struct Edit
{
    int start;
    int removed;
    QString inserted;
};

// Writes `state` and `edits` as one journal and lets it go, as a killed program does;
// returns the texts it held one after the other.
QStringList writeJournal(const QString &folder, const JournalState &state, const QList<Edit> &edits)
{
    RecoveryJournal journal(folder);
    QStringList texts{state.text};
    if (!journal.start(state))
        return {};
    QString text = state.text;
    for (const Edit &edit : edits) {
        journal.recordEdit(edit.start, edit.removed, edit.inserted);
        texts << text.replace(edit.start, edit.removed, edit.inserted);
    }
    journal.close();
    JournalSyncer::instance().waitUntilIdle();
    return texts;
}

const QList<Edit> smallSession = {
    {0, 0, u"ab"_s}, {2, 0, u"\r\n"_s}, {1, 2, u"あ\xdc81"_s}, {0, 1, QString()}};

// A journal offered from `folder`, which must leave its files byte for byte as they were.
std::unique_ptr<LeftoverJournal> claimUntouched(const QString &folder)
{
    std::map<QString, QByteArray> before;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        before[name] = readBytes(folder + u'/' + name);
    auto journal = claimLeftoverJournal(folder, {});
    std::map<QString, QByteArray> after;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        after[name] = readBytes(folder + u'/' + name);
    if (before != after)
        qWarning("the journal's files changed as they were read");
    return before == after ? std::move(journal) : nullptr;
}

// A disk whose syncs wait until they are let go.
class StuckDisk
{
public:
    JournalIo io()
    {
        JournalIo io = JournalIo::system();
        io.sync = [this](int fd) {
            std::unique_lock lock(m_mutex);
            ++m_waiting;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_released; });
            return ::fdatasync(fd);
        };
        return io;
    }
    void waitForSync()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_waiting > 0; });
    }
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_waiting = 0;
    bool m_released = false;
};

// Records what reached the disk: at each sync, the bytes the file held when the sync
// began (they are on the disk once it returns), and each removal.
class DiskRecorder
{
public:
    struct Event
    {
        qint64 at; // ms since the epoch, when it was on the disk
        QString path;
        std::optional<QByteArray> bytes; // none: removed
    };

    JournalIo io()
    {
        return {[this](int fd) {
                    struct stat info
                    {
                    };
                    std::optional<Event> event;
                    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
                        // The journal's own descriptor only writes; read it afresh.
                        const QString path = QFile::symLinkTarget(u"/proc/self/fd/%1"_s.arg(fd));
                        event = Event{0, path, readBytes(path).first(info.st_size)};
                    }
                    const int result = ::fdatasync(fd);
                    if (event) {
                        event->at = QDateTime::currentMSecsSinceEpoch();
                        const std::lock_guard lock(m_mutex);
                        m_events.push_back(*event);
                    }
                    return result;
                },
                [this](const QByteArray &path) {
                    {
                        const std::lock_guard lock(m_mutex);
                        m_events.push_back({QDateTime::currentMSecsSinceEpoch(),
                                            QFile::decodeName(path), std::nullopt});
                    }
                    return ::unlink(path.constData());
                }};
    }

    // Puts into `folder` the files as a power cut at `cut` leaves them: what was synced,
    // and at times a tail of zeros where the file had grown but its data had not yet
    // been written.
    void replay(qint64 cut, const QString &folder, QRandomGenerator &random) const
    {
        std::map<QString, std::optional<QByteArray>> files;
        for (const Event &event : m_events) {
            if (event.at <= cut)
                files[event.path] = event.bytes;
        }
        for (const auto &[path, synced] : files) {
            if (!synced)
                continue;
            QByteArray bytes = *synced;
            if (random.bounded(3) == 0)
                bytes.append(random.bounded(1, 5000), '\0');
            const QString copy = folder + u'/' + QFileInfo(path).fileName();
            writeBytes(copy, bytes);
            QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        }
    }

private:
    std::mutex m_mutex;
    std::vector<Event> m_events;
};

} // namespace

class RecoveryJournalTest : public QObject
{
    Q_OBJECT

private slots:
    void readsBackTheWholeState();
    void newGenerationReplacesTheOld();
    void cutAtEveryByte();
    void damagedBytes();
    void refusedFormatsAndOwners_data();
    void refusedFormatsAndOwners();
    void noCallWaitsForTheDisk();
    void powerCutLeavesARecentText();
    void abandonedStartsAreRemoved();
};

void RecoveryJournalTest::readsBackTheWholeState()
{
    QTemporaryDir state;
    const QString folder = state.filePath(u"tessera/recovery"_s);
    JournalState start;
    start.text = u"one\ntwo\rthree\r\n\xdc82\xdcff"_s;
    start.title = FilePath("/home/\x93\xfa\x96\x7b/memo.txt"_ba); // not UTF-8
    start.encoding = DocumentEncoding::Iso2022Jp;                 // the last of the encodings
    start.cutFile = FileIdentity{dev_t(2049), ino_t(1234567)};
    start.bytesNotRead = 3000;
    const QStringList texts = writeJournal(folder, start, smallSession);

    const QStringList files = journalsIn(folder);
    QCOMPARE(files.size(), 1);
    QCOMPARE(modeOf(folder), mode_t(0700));
    QCOMPARE(modeOf(folder + u'/' + files[0]), mode_t(0600));

    const auto journal = claimLeftoverJournal(folder, {});
    QVERIFY(journal);
    QCOMPARE(journal->problem(), LeftoverJournal::Problem::None);
    JournalState expected = start;
    expected.text = texts.last();
    QCOMPARE(journal->state(), expected);
    QVERIFY(qAbs(journal->lastChange().secsTo(QDateTime::currentDateTime())) < 60);

    // While this copy holds it, no other is offered it.
    QCOMPARE(claimLeftoverJournal(folder, {}).get(), nullptr);
}

void RecoveryJournalTest::newGenerationReplacesTheOld()
{
    // Typing on and on: the journal is written afresh whenever its edits outweigh the
    // snapshot, so its size follows the text, and the older file goes once the new one
    // is on the disk.
    QTemporaryDir state;
    RecoveryJournal journal(state.path());
    QString text(20000, u'字');
    QVERIFY(journal.start(stateOf(text)));
    int generations = 1;
    for (int key = 0; key < 20000; ++key) {
        const int at = (key * 7919) % (text.size() + 1);
        QVERIFY(journal.recordEdit(at, 0, u"x"_s));
        text.insert(at, u'x');
        if (journal.wantsSnapshot()) {
            QVERIFY(journal.start(stateOf(text)));
            ++generations;
        }
    }
    JournalSyncer::instance().waitUntilIdle();
    QVERIFY(generations > 3);
    const QStringList files = journalsIn(state.path());
    QCOMPARE(files.size(), 1);
    QVERIFY(QFileInfo(state.filePath(files[0])).size() < 4 * 2 * text.size());
    journal.close();
    JournalSyncer::instance().waitUntilIdle();
    const auto left = claimLeftoverJournal(state.path(), {});
    QVERIFY(left);
    QCOMPARE(left->state().text, text);
    left->remove();
    QCOMPARE(journalsIn(state.path()), QStringList());
}

void RecoveryJournalTest::cutAtEveryByte()
{
    // A journal cut anywhere gives back one of the texts it held, or nothing (its
    // snapshot is incomplete); never another text, and the file stays.
    QTemporaryDir state;
    const QStringList texts = writeJournal(state.path(), stateOf(u"x\ny"_s), smallSession);
    const QString file = state.filePath(journalsIn(state.path()).constFirst());
    const QByteArray whole = readBytes(file);
    int readable = 0;
    for (qsizetype length = 0; length < whole.size(); ++length) {
        writeBytes(file, whole.first(length));
        const auto journal = claimUntouched(state.path());
        QVERIFY(journal);
        if (journal->problem() == LeftoverJournal::Problem::None) {
            QVERIFY2(texts.contains(journal->state().text), qPrintable(QString::number(length)));
            ++readable;
        } else {
            QCOMPARE(journal->problem(), LeftoverJournal::Problem::Damaged);
        }
    }
    QVERIFY(readable > 0);
}

void RecoveryJournalTest::damagedBytes()
{
    QTemporaryDir state;
    const QStringList texts = writeJournal(state.path(), stateOf(u"x\ny"_s), smallSession);
    const QString file = state.filePath(journalsIn(state.path()).constFirst());
    const QByteArray whole = readBytes(file);
    QRandomGenerator random(1616);
    for (int round = 0; round < 500; ++round) {
        QByteArray bytes = whole;
        for (int flips = 1 + random.bounded(3); flips > 0; --flips)
            bytes[random.bounded(bytes.size())] = char(random.bounded(256));
        if (round % 5 == 0) // or wholly random bytes
            for (char &b : bytes)
                b = char(random.bounded(256));
        writeBytes(file, bytes);
        const auto journal = claimUntouched(state.path());
        QVERIFY(journal);
        if (journal->problem() == LeftoverJournal::Problem::None)
            QVERIFY2(texts.contains(journal->state().text), qPrintable(QString::number(round)));
    }
}

void RecoveryJournalTest::refusedFormatsAndOwners_data()
{
    QTest::addColumn<std::function<void(const QString &folder, const QString &file)>>("spoil");
    QTest::addColumn<LeftoverJournal::Problem>("problem");
    using Spoil = std::function<void(const QString &, const QString &)>;

    QTest::newRow("newer format") << Spoil([](const QString &, const QString &file) {
        QByteArray bytes = readBytes(file);
        bytes[8] = 2;
        writeBytes(file, bytes);
    }) << LeftoverJournal::Problem::NewerFormat;
    QTest::newRow("file readable by others") << Spoil([](const QString &, const QString &file) {
        ::chmod(QFile::encodeName(file).constData(), 0644);
    }) << LeftoverJournal::Problem::Unsafe;
    QTest::newRow("folder writable by others") << Spoil([](const QString &folder, const QString &) {
        ::chmod(QFile::encodeName(folder).constData(), 0777);
    }) << LeftoverJournal::Problem::Unsafe;
    QTest::newRow("a link to another file")
        << Spoil([](const QString &folder, const QString &file) {
               const QString target = folder + u"/../elsewhere"_s;
               QFile::rename(file, target);
               QFile::link(target, file);
           })
        << LeftoverJournal::Problem::Unsafe;
    if (AsOtherUser::nobody() && geteuid() == 0) {
        QTest::newRow("another user's file") << Spoil([](const QString &, const QString &file) {
            QVERIFY(::chown(QFile::encodeName(file).constData(), AsOtherUser::nobody()->pw_uid,
                            AsOtherUser::nobody()->pw_gid) == 0);
        }) << LeftoverJournal::Problem::Unsafe;
    }
}

void RecoveryJournalTest::refusedFormatsAndOwners()
{
    using Spoil = std::function<void(const QString &, const QString &)>;
    QFETCH(Spoil, spoil);
    QFETCH(LeftoverJournal::Problem, problem);
    QTemporaryDir state;
    const QString folder = state.filePath(u"recovery"_s);
    writeJournal(folder, stateOf(u"text"_s), smallSession);
    spoil(folder, folder + u'/' + journalsIn(folder).constFirst());
    const auto journal = claimUntouched(folder);
    QVERIFY(journal);
    QCOMPARE(journal->problem(), problem);
    QCOMPARE(journalsIn(folder).size(), 1); // kept for the user
}

void RecoveryJournalTest::noCallWaitsForTheDisk()
{
    // The disk takes as long as it likes to sync: starting, editing, starting afresh and
    // removing all return at once (the test would hang otherwise).
    StuckDisk disk;
    QTemporaryDir state;
    RecoveryJournal journal(state.path(), disk.io());
    QVERIFY(journal.start(stateOf(QString(1000, u'a'))));
    disk.waitForSync();
    QElapsedTimer clock;
    clock.start();
    qint64 longest = 0;
    for (int key = 0; key < 5000; ++key) {
        const qint64 before = clock.nsecsElapsed();
        QVERIFY(journal.recordEdit(0, 0, u"k"_s));
        if (journal.wantsSnapshot())
            QVERIFY(journal.start(stateOf(QString(1000, u'b'))));
        longest = std::max(longest, clock.nsecsElapsed() - before);
    }
    journal.remove();
    QCOMPARE(journalsIn(state.path()), QStringList());
    qInfo("longest call while the disk is stuck: %lld us", longest / 1000);
    disk.release();
    JournalSyncer::instance().waitUntilIdle();
}

void RecoveryJournalTest::powerCutLeavesARecentText()
{
    // A session of edits, some large enough for new generations, then power cuts at
    // random moments, replayed from what the disk had: the journal gives the text of some
    // moment in the second before the cut, never a mixture and never nothing after it.
    QTemporaryDir state;
    DiskRecorder disk;
    RecoveryJournal journal(state.path(), disk.io());
    QRandomGenerator random(2016);
    QString text = u"始まり\n"_s;
    std::vector<std::pair<qint64, QString>> texts; // each text and when it was complete
    QVERIFY(journal.start(stateOf(text)));
    texts.emplace_back(QDateTime::currentMSecsSinceEpoch(), text);
    const qint64 begin = texts.front().first;
    while (QDateTime::currentMSecsSinceEpoch() < begin + 2500) {
        const int at = random.bounded(text.size() + 1);
        const int removed = random.bounded(3) == 0 ? random.bounded(text.size() - at + 1) % 40 : 0;
        const QString inserted(random.bounded(300), QChar(u'a' + random.bounded(26)));
        QVERIFY(journal.recordEdit(at, removed, inserted));
        text.replace(at, removed, inserted);
        if (journal.wantsSnapshot())
            QVERIFY(journal.start(stateOf(text)));
        texts.emplace_back(QDateTime::currentMSecsSinceEpoch(), text);
        QTest::qSleep(random.bounded(4));
    }
    const qint64 end = QDateTime::currentMSecsSinceEpoch();
    JournalSyncer::instance().waitUntilIdle();

    int recent = 0;
    for (int round = 0; round < 200; ++round) {
        const qint64 cut = begin + random.bounded(int(end + 500 - begin));
        QTemporaryDir after;
        disk.replay(cut, after.path(), random);
        const auto left = claimLeftoverJournal(after.path(), {});
        const QString at = u"cut %1 ms into the session"_s.arg(cut - begin);
        if (!left) {
            QVERIFY2(cut - begin < 1000, qPrintable(at));
            continue;
        }
        QCOMPARE(left->problem(), LeftoverJournal::Problem::None);
        bool found = false;
        for (std::size_t i = 0; i < texts.size() && texts[i].first <= cut; ++i) {
            const qint64 replaced = i + 1 < texts.size() ? texts[i + 1].first : end + 1000;
            if (replaced >= cut - 1000 && texts[i].second == left->state().text)
                found = true;
        }
        QVERIFY2(found, qPrintable(at));
        ++recent;
    }
    qInfo("%d of 200 cuts restored a text of the last second", recent);
}

void RecoveryJournalTest::abandonedStartsAreRemoved()
{
    // A kill while a journal was being started leaves it under its hidden name; the next
    // start removes it, unless a running copy holds it.
    QTemporaryDir state;
    const QString abandoned = state.filePath(u".0123456789abcdef.0.partial"_s);
    const QString starting = state.filePath(u".fedcba9876543210.0.partial"_s);
    writeBytes(abandoned, "half a snap"_ba);
    writeBytes(starting, "half a snap"_ba);
    const int held = ::open(QFile::encodeName(starting).constData(), O_RDONLY);
    QVERIFY(held >= 0 && ::flock(held, LOCK_EX) == 0);
    QCOMPARE(claimLeftoverJournal(state.path(), {}).get(), nullptr);
    QVERIFY(!QFile::exists(abandoned));
    QVERIFY(QFile::exists(starting));
    ::close(held);
}

static RegisterTest<RecoveryJournalTest> registerRecoveryJournalTest;

#include "tst_recoveryjournal.moc"
