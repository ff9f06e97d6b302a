/*
 * Exercises the crash-recovery journal from writing to restoring, keeping a plain QString beside
 * it as the model of what must come back. The common path is: RecoveryJournal writes into a
 * temporary folder, JournalSyncer is waited for until idle, claimLeftoverJournals offers what is
 * left, and the restored state is compared with the model. Tests about the disk itself pass in a
 * JournalIo whose sync and remove functions record, delay or replay what happens. Files are
 * examined only after the syncer is idle, except where a test is about not waiting for it. A
 * claimed journal stays held as long as its object lives, so loops that claim repeatedly must let
 * go of it each time.
 */
#include "testhelpers.h"
#include "tests/support/testregistry.h"

#include "platform/journal/recoveryjournal.h"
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
#include <sys/sysmacros.h>
#include <tuple>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Gives the permission bits together with setuid, setgid and sticky. A failed stat gives 0, which
// matches neither 0700 nor 0600, so a missing file fails the comparison instead of passing
// unnoticed.
mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

QStringList journalsIn(const QString &folder)
{
    // QDir::System makes FIFOs and device files show up, which the rows that put one in the
    // journal's place need in order to find it still there. Starts under a ".partial" name do not
    // match the pattern and are not counted.
    return QDir(folder).entryList({u"*.journal"_s}, QDir::Files | QDir::System);
}

// Leaves the other fields at their defaults. The fixed title differs from "/tmp/older.txt", so
// only the older journal can match the preferred title in everyJournalInTheOrderOffered.
JournalState stateOf(const QString &text)
{
    JournalState state;
    state.text = text;
    state.title = FilePath::fromText(u"no title"_s);
    return state;
}

// One replacement with the meaning of QString::replace: `removed` UTF-16 units go at `start`, then
// `inserted` takes their place. Positions refer to the text as the edits before it left it.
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
    // A failed start gives an empty list; otherwise the list has one entry more than `edits`, with
    // the starting text first and the final text last.
    if (!journal.start(state))
        return {};
    QString text = state.text;
    for (const Edit &edit : edits) {
        // The result is not looked at, and ranges are not checked here, so rows can record an edit
        // past the end on purpose. For those rows the returned texts are not compared with
        // anything.
        journal.recordEdit(edit.start, edit.removed, edit.inserted);
        texts << text.replace(edit.start, edit.removed, edit.inserted);
    }
    journal.close();
    // Closing does not mean that the syncer has finished with the file, so the folder is handed to
    // the caller only once nothing is pending.
    JournalSyncer::instance().waitUntilIdle();
    return texts;
}

// Covers an insertion, a split line ending, a lone surrogate and a pure removal. From "x\ny" it
// gives "abx\ny", then "ab\r\nx\ny", then "a", あ, U+DC81 and "\nx\ny" (the third edit takes the
// "b" and the "\r" but leaves the "\n"), and at last the same without the "a".
const QList<Edit> smallSession = {
    {0, 0, u"ab"_s}, {2, 0, u"\r\n"_s}, {1, 2, u"あ\xdc81"_s}, {0, 1, QString()}};

// The first journal offered from `folder`.
std::unique_ptr<LeftoverJournal> claimFirst(const QString &folder, const FilePath &preferred = {})
{
    auto journals = claimLeftoverJournals(folder, preferred);
    // Null when nothing is offered. Further journals that were claimed are destroyed with the
    // vector on return; only the first stays with the caller.
    return journals.empty() ? nullptr : std::move(journals.front());
}

// What shows that a file was changed: a write changes its time or size, a chmod its
// status time.
using FileMarks = std::tuple<qint64, qint64, qint64, mode_t, ino_t>;

// Maps names to marks, so a file added, removed or renamed makes two maps differ just as a changed
// one does. Hidden files are included for the same reason.
std::map<QString, FileMarks> marksIn(const QString &folder)
{
    std::map<QString, FileMarks> marks;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // lstat describes a link itself rather than its target, and it opens nothing, so taking
        // the marks cannot block on a FIFO.
        struct stat info
        {
        };
        ::lstat(QFile::encodeName(folder + u'/' + name).constData(), &info);
        marks[name] = {info.st_size, info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec,
                       info.st_ctim.tv_sec * 1000000000 + info.st_ctim.tv_nsec, info.st_mode,
                       info.st_ino};
    }
    return marks;
}

// The bytes this process has read so far.
qint64 bytesRead()
{
    // The kernel counts in rchar what read calls return, whether or not it came from the page
    // cache, and it counts for the whole process. The number is only useful as a difference
    // between two calls.
    const QByteArray io = readBytes(u"/proc/self/io"_s);
    const qsizetype at = io.indexOf("rchar: ");
    // Skips the 7 characters of "rchar: " and takes the digits up to the line's end. Without the
    // entry the result is 0 both times, and the limit on reading then checks nothing.
    return at < 0 ? 0 : io.mid(at + 7, io.indexOf('\n', at) - at - 7).toLongLong();
}

// A journal offered from `folder`, which must leave its files as they were and read
// no more of them than a journal can hold.
std::unique_ptr<LeftoverJournal> claimUntouched(const QString &folder)
{
    // Both failures come back as null, so a caller's QVERIFY(journal) reports them, and the
    // warning tells which rule was broken.
    const auto before = marksIn(folder);
    const qint64 readBefore = bytesRead();
    auto journal = claimFirst(folder);
    const qint64 read = bytesRead() - readBefore;
    if (before != marksIn(folder)) {
        qWarning("the journal's files changed as they were read");
        return nullptr;
    }
    // The limit is far above the small journals used here but far below the sparse 2 GiB file,
    // which must therefore be refused without being read through.
    if (read > 1024 * 1024) {
        qWarning("%lld bytes read", read);
        return nullptr;
    }
    return journal;
}

// Records the order in which files and folders reach the disk and leave it.
class OrderRecorder
{
public:
    // The functions capture `this`, so the recorder must outlive the journal and any work the
    // syncer still has. Tests declare it before the journal and wait for the syncer before they
    // end.
    JournalIo io()
    {
        return {[this](int fd) {
                    struct stat info
                    {
                    };
                    ::fstat(fd, &info);
                    // Folders and files are synced through the same function, so the descriptor's
                    // type is what tells them apart. A folder's sync is what makes a removal in it
                    // last.
                    note(S_ISDIR(info.st_mode) ? u"folder synced"_s : u"file synced"_s);
                    return ::fdatasync(fd);
                },
                [this](const QByteArray &path) {
                    note(u"removed"_s);
                    return ::unlink(path.constData());
                }};
    }
    QStringList events() const
    {
        const std::lock_guard lock(m_mutex);
        return m_events;
    }

private:
    void note(const QString &event)
    {
        // Syncs run on another thread than the test's, so the list is changed and copied only
        // under the lock.
        const std::lock_guard lock(m_mutex);
        m_events << event;
    }
    // Mutable so that the const events() can lock it.
    mutable std::mutex m_mutex;
    QStringList m_events;
};

// A disk whose syncs wait until they are let go.
class StuckDisk
{
public:
    JournalIo io()
    {
        // Starts from the system's functions and replaces only the sync; removing a file still
        // works at once while syncs are stuck.
        JournalIo io = JournalIo::system();
        io.sync = [this](int fd) {
            std::unique_lock lock(m_mutex);
            ++m_waiting;
            m_changed.notify_all();
            // Waiting gives the mutex up, so that waitForSync() and release() can take it
            // meanwhile. Once set, m_released stays set, and later syncs pass straight through to
            // fdatasync.
            m_changed.wait(lock, [this] { return m_released; });
            return ::fdatasync(fd);
        };
        return io;
    }
    // Returns once a sync has begun. The count is never lowered, so this also returns at once if
    // that sync has gone on since.
    void waitForSync()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_waiting > 0; });
    }
    // Must come before waiting for the syncer to be idle; a sync still held here would make that
    // wait endless.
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
        // For a sync this is taken after fdatasync has returned, for a removal just before the
        // unlink.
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
                    // Stays empty for folders, which are synced but leave no event.
                    std::optional<Event> event;
                    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
                        // The journal's own descriptor only writes; read it afresh.
                        const QString path = QFile::symLinkTarget(u"/proc/self/fd/%1"_s.arg(fd));
                        // The file can grow between fstat and the read. Only the size seen first
                        // is surely covered by the sync: with 100 bytes at fstat and 130 read, 100
                        // are kept. The time is filled in below.
                        event = Event{0, path, readBytes(path).first(info.st_size)};
                    }
                    const int result = ::fdatasync(fd);
                    if (event) {
                        // Stamped after the sync returned, so replay() never grants a power cut
                        // bytes that were still on their way to the disk.
                        event->at = QDateTime::currentMSecsSinceEpoch();
                        const std::lock_guard lock(m_mutex);
                        m_events.push_back(*event);
                    }
                    return result;
                },
                [this](const QByteArray &path) {
                    {
                        // The inner block lets go of the lock before the unlink. Recording the
                        // removal first means that a cut between the two already counts the file
                        // as gone, the harsher of the two outcomes.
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
        // Reads m_events without the lock, so it may run only when the syncer is idle. Later
        // events overwrite earlier ones for the same path: with A synced at 10, B synced at 20 and
        // A removed at 25, a cut at 22 leaves both and a cut at 30 leaves only B.
        std::map<QString, std::optional<QByteArray>> files;
        for (const Event &event : m_events) {
            if (event.at <= cut)
                files[event.path] = event.bytes;
        }
        for (const auto &[path, synced] : files) {
            if (!synced)
                continue;
            QByteArray bytes = *synced;
            // About one file in three gets 1 to 4999 zero bytes, which the reader must take for a
            // torn end and not for damage.
            if (random.bounded(3) == 0)
                bytes.append(random.bounded(1, 5000), '\0');
            const QString copy = folder + u'/' + QFileInfo(path).fileName();
            writeBytes(copy, bytes);
            // The copy's mode would otherwise depend on the umask, and a journal that others can
            // read is reported as Unsafe.
            QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        }
    }

private:
    std::mutex m_mutex;
    std::vector<Event> m_events;
};

} // namespace

// Qt Test runs the private slots, once for each row where a slot of the same name ending in _data
// exists. Tests that use the disk make their own temporary folder; what they share is the one
// JournalSyncer, so they leave it idle.
class RecoveryJournalTest : public QObject
{
    Q_OBJECT

private slots:
    void readsBackTheWholeState();
    void readsTheFormerVersion();
    void replayFollowsTheEdits_data();
    void replayFollowsTheEdits();
    void newGenerationReplacesTheOld();
    void cutAtEveryByte();
    void damagedBytes();
    void refusedFormatsAndOwners_data();
    void refusedFormatsAndOwners();
    void everyJournalInTheOrderOffered_data();
    void everyJournalInTheOrderOffered();
    void textsLongerThanAJournalHoldsAreNotJournaled();
    void removalReachesTheDisk_data();
    void removalReachesTheDisk();
    void noCallWaitsForTheDisk();
    void powerCutLeavesARecentText();
    void abandonedStartsAreRemoved();
};

void RecoveryJournalTest::readsBackTheWholeState()
{
    QTemporaryDir state;
    // Two levels that do not exist yet, so the journal has to create them; the mode checked below
    // is then its own choice and not that of QTemporaryDir.
    const QString folder = state.filePath(u"tessera/recovery"_s);
    JournalState start;
    // Mixes three kinds of line ending and ends in lone surrogates. The text must come back unit
    // for unit, so neither newline conversion nor a pass through UTF-8 is allowed to touch it.
    start.text = u"one\ntwo\rthree\r\n\xdc82\xdcff"_s;
    start.title = FilePath("/home/\x93\xfa\x96\x7b/memo.txt"_ba); // not UTF-8
    start.encoding = DocumentEncoding::Iso2022Jp;                 // the last of the encodings
    start.cutFile = FileIdentity{dev_t(2049), ino_t(1234567)};
    start.bytesNotRead = 3000;
    // The inode differs from that of cutFile, so a mix-up of the two identities would show in the
    // comparison.
    start.fileAsRead = FileStamp{{dev_t(2049), ino_t(7654321)}, 57000, 1700000000123456789};
    const QStringList texts = writeJournal(folder, start, smallSession);

    const QStringList files = journalsIn(folder);
    QCOMPARE(files.size(), 1);
    QCOMPARE(modeOf(folder), mode_t(0700));
    QCOMPARE(modeOf(folder + u'/' + files[0]), mode_t(0600));

    const auto journal = claimFirst(folder);
    QVERIFY(journal);
    QCOMPARE(journal->problem(), LeftoverJournal::Problem::None);
    // Edits change the text alone; every other field must come back as it was at the start.
    JournalState expected = start;
    expected.text = texts.last();
    QCOMPARE(journal->state(), expected);
    QVERIFY(qAbs(journal->lastChange().secsTo(QDateTime::currentDateTime())) < 60);

    // While this copy holds it, no other is offered it.
    QVERIFY(claimLeftoverJournals(folder, {}).empty());
}

void RecoveryJournalTest::readsTheFormerVersion()
{
    // A journal of the first version, without the file's stamp, as it wrote it: a
    // snapshot and an edit that inserts "+" at 2.
    const QByteArray former =
        "\x74\x73\x72\x6a\x72\x6e\x6c\x0a\x01\x00\x00\x00\x48\x00\x00\x00\x2c\x4c\x9a"
        "\xcb\x01\x00\x68\xe5\xcf\x8b\x01\x00\x00\x01\x05\x00\x00\x00\x00\x00\x00\x00"
        "\x01\x01\x08\x00\x00\x00\x00\x00\x00\x4d\x00\x00\x00\x00\x00\x00\x00\x12\x00"
        "\x00\x00\x2f\x74\x6d\x70\x2f\xe5\x89\x8d\xe3\x81\xae\xe7\x89\x88\x2e\x74\x78"
        "\x74\x06\x00\x00\x00\x76\x00\x31\x00\x0d\x00\x0a\x00\x87\x65\x81\xdc\x16\x00"
        "\x00\x00\xd0\x63\x1b\x31\x02\xe8\x6b\xe5\xcf\x8b\x01\x00\x00\x02\x00\x00\x00"
        "\x00\x00\x00\x00\x01\x00\x00\x00\x2b\x00"_ba;
    // Parses from memory, without a folder, a lock or permissions, so this checks the format
    // alone.
    const JournalFormat::Parsed parsed = JournalFormat::parse(former);
    QCOMPARE(parsed.status, JournalFormat::Parsed::Status::Readable);
    // fileAsRead stays at its default, and the comparison therefore also requires the parser not
    // to make up a stamp.
    JournalState expected;
    expected.text = u"v1+\r\n文\xdc81"_s;
    expected.title = FilePath::fromText(u"/tmp/前の版.txt"_s);
    expected.encoding = DocumentEncoding::Utf8;
    expected.cutFile = FileIdentity{dev_t(2049), ino_t(77)};
    expected.bytesNotRead = 5;
    QCOMPARE(parsed.state, expected);
    QCOMPARE(parsed.lastChange, 1700000001000);
}

void RecoveryJournalTest::replayFollowsTheEdits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<Edit>>("edits");
    QTest::addColumn<bool>("readable");

    QTest::newRow("typing at the end")
        << u"a"_s << QList<Edit>{{1, 0, u"b"_s}, {2, 0, u"c"_s}} << true;
    QTest::newRow("typing at the start of an empty text")
        << QString() << QList<Edit>{{0, 0, u"x"_s}, {0, 0, u"y"_s}} << true;
    // Traced: "01234abcdef56789", then "01234abcXdef56789", then "01234aef56789", then
    // "<1234aef56789". The removal starts and ends inside pieces that earlier edits had already
    // split.
    QTest::newRow("into and out of a piece typed before")
        << u"0123456789"_s
        << QList<Edit>{{5, 0, u"abcdef"_s}, {8, 0, u"X"_s}, {6, 4, QString()}, {0, 1, u"<"_s}}
        << true;
    // Traced: "01aa23456789", then "01aa2345bb6789", then "0-789". The removal of 10 units spans
    // both insertions and original text; the last edit changes nothing and must do no harm.
    QTest::newRow("a removal across several pieces")
        << u"0123456789"_s
        << QList<Edit>{{2, 0, u"aa"_s}, {8, 0, u"bb"_s}, {1, 10, u"-"_s}, {2, 0, QString()}}
        << true;
    QTest::newRow("everything removed, then typed anew")
        << u"old\r\ntext"_s << QList<Edit>{{3, 0, u"!"_s}, {0, 10, QString()}, {0, 0, u"new"_s}}
        << true;
    // Position 3 would still be valid as the end of "abc"; 4 is the first that is not.
    QTest::newRow("an edit past the end") << u"abc"_s << QList<Edit>{{4, 0, u"x"_s}} << false;
    // The first edit makes the text 4 units long, so removing 3 from position 2 would reach 5. The
    // range must be judged against the edited text, not the snapshot.
    QTest::newRow("a removal past the end")
        << u"abc"_s << QList<Edit>{{1, 0, u"x"_s}, {2, 3, QString()}} << false;

    // A fixed seed, so a failing run can be repeated.
    QRandomGenerator random(57000);
    QList<Edit> scattered;
    // Must equal the length of the row's starting text below, since the edits are drawn to fit it.
    qint64 length = 3000;
    for (int i = 0; i < 1500; ++i) {
        const int start = random.bounded(int(length) + 1);
        // The bound keeps start + removed within the text, and the remainder keeps a removal to 6
        // units at most, so this row never contains an invalid edit.
        const int removed = random.bounded(int(length) - start + 1) % 7;
        const QString inserted(random.bounded(4), QChar(u'a' + random.bounded(26)));
        scattered << Edit{start, removed, inserted};
        // Follows the length the text will have, so the next edit is drawn for the text as it then
        // is.
        length += inserted.size() - removed;
    }
    QTest::newRow("thousands of edits here and there") << QString(3000, u'字') << scattered << true;
}

void RecoveryJournalTest::replayFollowsTheEdits()
{
    QFETCH(QString, text);
    QFETCH(QList<Edit>, edits);
    QFETCH(bool, readable);
    QTemporaryDir state;
    const QStringList texts = writeJournal(state.path(), stateOf(text), edits);
    const auto journal = claimFirst(state.path());
    QVERIFY(journal);
    // An edit out of range must not be clamped or skipped: the journal is still offered, but as
    // damaged.
    if (!readable) {
        QCOMPARE(journal->problem(), LeftoverJournal::Problem::Damaged);
        return;
    }
    QCOMPARE(journal->problem(), LeftoverJournal::Problem::None);
    QCOMPARE(journal->state().text, texts.last());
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
        // The stride scatters the insertions over the text, and the +1 allows its very end. For
        // key 3 the text has 20003 units, and 23757 % 20004 gives 3753.
        const int at = (key * 7919) % (text.size() + 1);
        QVERIFY(journal.recordEdit(at, 0, u"x"_s));
        text.insert(at, u'x');
        if (journal.wantsSnapshot()) {
            // Starting a journal that is already open begins its next generation with the current
            // text, which must therefore include the edit just recorded.
            QVERIFY(journal.start(stateOf(text)));
            ++generations;
        }
    }
    JournalSyncer::instance().waitUntilIdle();
    QVERIFY(generations > 3);
    const QStringList files = journalsIn(state.path());
    QCOMPARE(files.size(), 1);
    // The text ends at 40000 units of 2 bytes, so the file must stay below 320000 bytes: up to
    // four times the text, however many edits there were.
    QVERIFY(QFileInfo(state.filePath(files[0])).size() < 4 * 2 * text.size());
    journal.close();
    JournalSyncer::instance().waitUntilIdle();
    const auto left = claimFirst(state.path());
    QVERIFY(left);
    QCOMPARE(left->state().text, text);
    // The file must be gone from the folder as soon as this returns; only its sync may come later,
    // so nothing is waited for here.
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
    // Starts with an empty file and stops one byte short of the whole.
    for (qsizetype length = 0; length < whole.size(); ++length) {
        writeBytes(file, whole.first(length));
        // Let go at the end of each round; were it still held, the next claim would not be offered
        // the file.
        const auto journal = claimUntouched(state.path());
        QVERIFY(journal);
        if (journal->problem() == LeftoverJournal::Problem::None) {
            QVERIFY2(texts.contains(journal->state().text), qPrintable(QString::number(length)));
            ++readable;
        } else {
            QCOMPARE(journal->problem(), LeftoverJournal::Problem::Damaged);
        }
    }
    // Guards the loop itself: a reader that called every cut damaged would pass all the checks
    // above.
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
        // One to three bytes get a random value, which may be the one they had, so a round can
        // leave the journal sound. That is why only the text is checked and damage is not
        // demanded.
        for (int flips = 1 + random.bounded(3); flips > 0; --flips)
            bytes[random.bounded(bytes.size())] = char(random.bounded(256));
        if (round % 5 == 0) // or wholly random bytes
            for (char &b : bytes)
                b = char(random.bounded(256));
        writeBytes(file, bytes);
        const auto journal = claimUntouched(state.path());
        QVERIFY(journal);
        // Any reported problem is accepted here, since a changed byte may also look like another
        // format. Only a text that was never held is wrong.
        if (journal->problem() == LeftoverJournal::Problem::None)
            QVERIFY2(texts.contains(journal->state().text), qPrintable(QString::number(round)));
    }
}

namespace {

using Spoil = std::function<void(const QString &folder, const QString &file)>;

// Puts something else than the journal in its place, under its name.
Spoil replacedBy(const std::function<bool(const QByteArray &path)> &make)
{
    // Captures `make` by value because the returned function runs long after the argument is gone.
    // The old file goes first, as mkfifo and mknod refuse a name that exists. A failing QVERIFY
    // leaves only this lambda, though the test still counts as failed.
    return [make](const QString &, const QString &file) {
        QFile::remove(file);
        QVERIFY(make(QFile::encodeName(file)));
    };
}

// Whether this process may make device files (root, outside a container that forbids it).
bool canMakeDevices()
{
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(u"null"_s));
    return ::mknod(path.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
}

} // namespace

void RecoveryJournalTest::refusedFormatsAndOwners_data()
{
    QTest::addColumn<Spoil>("spoil");
    QTest::addColumn<LeftoverJournal::Problem>("problem");
    // Whether a time of last change can be told. It is false in the rows where the name no longer
    // leads directly to a regular file.
    QTest::addColumn<bool>("timeKnown");

    // Only byte 8 changes, and that alone must give NewerFormat and not Damaged.
    QTest::newRow("newer format") << Spoil([](const QString &, const QString &file) {
        QByteArray bytes = readBytes(file);
        bytes[8] = 3;
        writeBytes(file, bytes);
    }) << LeftoverJournal::Problem::NewerFormat
                                  << true;
    // Reading it through would also break the limit in claimUntouched(), so the size has to decide
    // before the contents are read.
    QTest::newRow("larger than any journal written, a sparse 2 GiB")
        << Spoil([](const QString &, const QString &file) {
               // A sound start and zeros after it, which would read as a torn end.
               QVERIFY(::truncate(QFile::encodeName(file).constData(), qint64(1) << 31) == 0);
           })
        << LeftoverJournal::Problem::Damaged << true;
    QTest::newRow("file readable by others") << Spoil([](const QString &, const QString &file) {
        ::chmod(QFile::encodeName(file).constData(), 0644);
    }) << LeftoverJournal::Problem::Unsafe << true;
    QTest::newRow("folder writable by others") << Spoil([](const QString &folder, const QString &) {
        ::chmod(QFile::encodeName(folder).constData(), 0777);
    }) << LeftoverJournal::Problem::Unsafe << true;
    QTest::newRow("a link to another file")
        << Spoil([](const QString &folder, const QString &file) {
               // Lies beside the journal folder and outside it, so the folder holds only the link.
               // The target is a sound journal, which shows that being reached through a link is
               // reason enough to refuse it.
               const QString target = folder + u"/../elsewhere"_s;
               QFile::rename(file, target);
               QFile::link(target, file);
           })
        << LeftoverJournal::Problem::NotAFile << false;
    // A plain open of a FIFO for reading blocks until a writer comes, so a reader that opened it
    // carelessly would hang here.
    QTest::newRow("a FIFO") << replacedBy([](const QByteArray &path) {
        return ::mkfifo(path.constData(), 0600) == 0;
    }) << LeftoverJournal::Problem::NotAFile
                            << false;
    if (canMakeDevices()) {
        QTest::newRow("a device") << replacedBy([](const QByteArray &path) {
            return ::mknod(path.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
        }) << LeftoverJournal::Problem::NotAFile
                                  << false;
    }
    // Only root can give a file away, and there must be an account to give it to; otherwise the
    // row is left out.
    if (AsOtherUser::nobody() && geteuid() == 0) {
        QTest::newRow("another user's file") << Spoil([](const QString &, const QString &file) {
            QVERIFY(::chown(QFile::encodeName(file).constData(), AsOtherUser::nobody()->pw_uid,
                            AsOtherUser::nobody()->pw_gid) == 0);
        }) << LeftoverJournal::Problem::Unsafe
                                             << true;
    }
}

void RecoveryJournalTest::refusedFormatsAndOwners()
{
    QFETCH(Spoil, spoil);
    QFETCH(LeftoverJournal::Problem, problem);
    QFETCH(bool, timeKnown);
    QTemporaryDir state;
    // A folder of its own inside the temporary one, so that the link row's target beside it is
    // still cleaned up.
    const QString folder = state.filePath(u"recovery"_s);
    writeJournal(folder, stateOf(u"text"_s), smallSession);
    // Runs between writing and claiming, when the writer has closed the journal and the syncer is
    // idle.
    spoil(folder, folder + u'/' + journalsIn(folder).constFirst());
    const auto journal = claimUntouched(folder);
    QVERIFY(journal);
    QCOMPARE(journal->problem(), problem);
    QCOMPARE(journal->lastChange().isValid(), timeKnown);
    if (timeKnown)
        QVERIFY(qAbs(journal->lastChange().secsTo(QDateTime::currentDateTime())) < 60);
    QCOMPARE(journalsIn(folder).size(), 1); // kept for the user
}

void RecoveryJournalTest::everyJournalInTheOrderOffered_data()
{
    QTest::addColumn<QString>("preferred");
    QTest::addColumn<QStringList>("order"); // texts, "!" for the damaged one

    QTest::newRow("restorable ones first, the last changed first")
        << QString() << QStringList{u"newer"_s, u"older"_s, u"!"_s};
    QTest::newRow("the preferred title before them")
        << u"/tmp/older.txt"_s << QStringList{u"older"_s, u"newer"_s, u"!"_s};
}

void RecoveryJournalTest::everyJournalInTheOrderOffered()
{
    QFETCH(QString, preferred);
    QFETCH(QStringList, order);
    QTemporaryDir state;
    JournalState older = stateOf(u"older"_s);
    older.title = FilePath::fromText(u"/tmp/older.txt"_s);
    writeJournal(state.path(), older, {});
    // Keeps the times of last change apart, since the order offered depends on them and two quick
    // writes could fall into the same millisecond.
    QTest::qWait(20);
    writeJournal(state.path(), stateOf(u"newer"_s), {});
    QTest::qWait(20);
    // Names taken before the third journal is written; the one that is new afterwards is the one
    // to damage.
    const QStringList before = journalsIn(state.path());
    // Changed last of the three, so it would come first by time alone; the expected orders put it
    // at the end because it cannot be restored.
    writeJournal(state.path(), stateOf(u"damaged"_s), {});
    for (const QString &name : journalsIn(state.path())) {
        if (!before.contains(name))
            writeBytes(state.filePath(name), readBytes(state.filePath(name)).first(30) + "x");
    }

    const auto journals = claimLeftoverJournals(state.path(), FilePath::fromText(preferred));
    QStringList offered;
    for (const auto &journal : journals)
        offered << (journal->problem() == LeftoverJournal::Problem::None ? journal->state().text
                                                                         : u"!"_s);
    QCOMPARE(offered, order);
}

void RecoveryJournalTest::textsLongerThanAJournalHoldsAreNotJournaled()
{
    // The reader refuses longer ones, so the writer tells at once that it cannot keep them.
    QTemporaryDir state;
    RecoveryJournal journal(state.path());
    QVERIFY(!journal.start(stateOf(QString(JournalFormat::longestText + 1, u'x'))));
    QVERIFY(!journal.error().isEmpty());
    // The refused start must leave the object usable for another one.
    QVERIFY(journal.start(stateOf(u"short"_s)));
    // The insertion alone would just fit, but with the 5 units of "short" the text is too long, so
    // the limit has to apply to the result of the edit.
    QVERIFY(!journal.recordEdit(5, 0, QString(JournalFormat::longestText, u'y')));
    // A journal that can no longer follow the text closes, and its file goes too, as checked
    // below; left behind, it would offer an outdated text.
    QVERIFY(!journal.isOpen());
    JournalSyncer::instance().waitUntilIdle();
    QCOMPARE(journalsIn(state.path()), QStringList());
}

void RecoveryJournalTest::removalReachesTheDisk_data()
{
    QTest::addColumn<bool>("leftover");
    QTest::newRow("removed by its writer") << false;
    QTest::newRow("left over, removed at the next start") << true;
}

void RecoveryJournalTest::removalReachesTheDisk()
{
    // A removal the folder does not have on the disk comes back after a power cut, and
    // with it a text already saved.
    QFETCH(bool, leftover);
    QTemporaryDir state;
    OrderRecorder disk;
    RecoveryJournal journal(state.path(), disk.io());
    QVERIFY(journal.start(stateOf(u"text"_s)));
    // Lets the syncs of the start finish first, so that they are noted before the removal and
    // cannot pass for the one that must follow it.
    JournalSyncer::instance().waitUntilIdle();
    if (leftover) {
        journal.close();
        JournalSyncer::instance().waitUntilIdle();
        // The same recorder goes to the claim, so a removal by the leftover journal lands in the
        // same list as the writer's syncs.
        auto journals = claimLeftoverJournals(state.path(), {}, disk.io());
        QCOMPARE(journals.size(), std::size_t(1));
        journals.front()->remove();
    } else {
        journal.remove();
    }
    JournalSyncer::instance().waitUntilIdle();
    QCOMPARE(journalsIn(state.path()), QStringList());
    const QStringList events = disk.events();
    const qsizetype removed = events.lastIndexOf(u"removed"_s);
    // With "file synced, folder synced, removed, folder synced" the indexes are 3 and 2 and the
    // check passes; without the last event they would be 1 and 2, and it fails.
    QVERIFY2(removed >= 0 && events.lastIndexOf(u"folder synced"_s) > removed,
             qPrintable(events.join(u", "_s)));
}

void RecoveryJournalTest::noCallWaitsForTheDisk()
{
    // The disk takes as long as it likes to sync: starting, editing, starting afresh and
    // removing all return at once (the test would hang otherwise).
    StuckDisk disk;
    QTemporaryDir state;
    RecoveryJournal journal(state.path(), disk.io());
    QVERIFY(journal.start(stateOf(QString(1000, u'a'))));
    // Makes sure that a sync is really stuck before the calls below are made; otherwise they might
    // run before the disk was ever busy.
    disk.waitForSync();
    QElapsedTimer clock;
    clock.start();
    qint64 longest = 0;
    for (int key = 0; key < 5000; ++key) {
        const qint64 before = clock.nsecsElapsed();
        QVERIFY(journal.recordEdit(0, 0, u"k"_s));
        if (journal.wantsSnapshot())
            QVERIFY(journal.start(stateOf(QString(1000, u'b'))));
        // Only reported at the end and not checked, as times depend on the machine. A call that
        // waits for the disk shows itself by never returning.
        longest = std::max(longest, clock.nsecsElapsed() - before);
    }
    journal.remove();
    // The file leaves the folder although no sync has been let through.
    QCOMPARE(journalsIn(state.path()), QStringList());
    qInfo("longest call while the disk is stuck: %lld us", longest / 1000);
    // Needed before the wait, which could otherwise never end, and before `disk` is destroyed
    // while a sync still waits in it.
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
    // Text i was the current one from its own time to that of text i + 1. The times come from the
    // same clock as those in DiskRecorder, so the two can be compared.
    std::vector<std::pair<qint64, QString>> texts; // each text and when it was complete
    QVERIFY(journal.start(stateOf(text)));
    texts.emplace_back(QDateTime::currentMSecsSinceEpoch(), text);
    const qint64 begin = texts.front().first;
    while (QDateTime::currentMSecsSinceEpoch() < begin + 2500) {
        const int at = random.bounded(text.size() + 1);
        // About one edit in three removes something, at most 39 units and never past the end,
        // while an insertion has up to 299. The text therefore tends to grow.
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
    // Has to come before the replays, which read the recorded events without a lock.
    JournalSyncer::instance().waitUntilIdle();

    int recent = 0;
    for (int round = 0; round < 200; ++round) {
        // Goes up to half a second past the session, so that the syncs of the last edits are cut
        // into as well.
        const qint64 cut = begin + random.bounded(int(end + 500 - begin));
        QTemporaryDir after;
        disk.replay(cut, after.path(), random);
        const auto left = claimFirst(after.path());
        const QString at = u"cut %1 ms into the session"_s.arg(cut - begin);
        if (!left) {
            // No journal at all is accepted only in the first second, while the first sync may
            // still be outstanding.
            QVERIFY2(cut - begin < 1000, qPrintable(at));
            continue;
        }
        QCOMPARE(left->problem(), LeftoverJournal::Problem::None);
        bool found = false;
        for (std::size_t i = 0; i < texts.size() && texts[i].first <= cut; ++i) {
            // The last text was never replaced; end + 1000 lies later than any cut, so it always
            // counts as recent.
            const qint64 replaced = i + 1 < texts.size() ? texts[i + 1].first : end + 1000;
            // For a cut at 1800 ms, a text replaced at 805 ms still counts and one replaced at 790
            // ms is too old. The loop's condition already leaves out texts completed after the
            // cut.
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
    // flock belongs to the open file and not to the process, so this lock stands in the way of the
    // claim below just as one held by another running copy would.
    QVERIFY(held >= 0 && ::flock(held, LOCK_EX) == 0);
    // Neither file may be offered, held or not: a start that was never completed has nothing to
    // restore.
    QVERIFY(claimLeftoverJournals(state.path(), {}).empty());
    QVERIFY(!QFile::exists(abandoned));
    QVERIFY(QFile::exists(starting));
    ::close(held);
}

static RegisterTest<RecoveryJournalTest> registerRecoveryJournalTest;

#include "tst_recoveryjournal.moc"
