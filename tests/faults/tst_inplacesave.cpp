// Saves written in place (a file with other hard links) on real file systems, each a
// small image on a loop device or a tmpfs, with the disk filled to random points first:
// the file holds its old bytes or its new ones, never a mixture, and a failure says so.
// Mounting needs root; the test is skipped, saying why, where it cannot mount.

#include "platform/files/atomicfile.h"

#include "tests/support/testfiles.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

bool runs(const QString &program, const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool done = process.waitForFinished(60000) &&
                      process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (output)
        *output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return done;
}

// A file system of `type` mounted on a folder of its own for as long as it lives.
class Disk
{
public:
    Disk(const QString &type, qint64 bytes) : m_type(type)
    {
        if (geteuid() != 0) {
            m_problem = u"mounting needs root"_s;
            return;
        }
        m_mountPoint = m_top.filePath(u"disk"_s);
        QDir().mkpath(m_mountPoint);
        QString output;
        if (type == u"tmpfs") {
            if (!runs(u"mount"_s,
                      {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=%1"_s.arg(bytes), u"tessera"_s,
                       m_mountPoint},
                      &output))
                m_problem = u"tmpfs cannot be mounted: "_s + output;
            m_mounted = m_problem.isEmpty();
            return;
        }
        const QString mkfs =
            QStandardPaths::findExecutable(u"mkfs."_s + type, {u"/usr/sbin"_s, u"/sbin"_s});
        if (mkfs.isEmpty()) {
            m_problem = u"mkfs.%1 is not installed"_s.arg(type);
            return;
        }
        const QString image = m_top.filePath(u"image"_s);
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes)) {
            m_problem = u"no room for the image"_s;
            return;
        }
        file.close();
        const QStringList quiet = type == u"btrfs" ? QStringList{u"-q"_s} : QStringList{u"-q"_s};
        if (!runs(mkfs, quiet + QStringList{image}, &output)) {
            m_problem = u"mkfs.%1 failed: %2"_s.arg(type, output);
            return;
        }
        if (!runs(u"mount"_s, {u"-o"_s, u"loop"_s, image, m_mountPoint}, &output)) {
            m_problem = u"the kernel does not mount %1 here: %2"_s.arg(type, output);
            return;
        }
        m_mounted = true;
    }
    ~Disk()
    {
        if (m_mounted)
            runs(u"umount"_s, {m_mountPoint});
    }

    QString problem() const { return m_problem; }
    QString path(const QString &name) const { return m_mountPoint + u'/' + name; }

    qint64 freeBytes() const
    {
        struct statvfs fs;
        statvfs(QFile::encodeName(m_mountPoint).constData(), &fs);
        return qint64(fs.f_bavail) * qint64(fs.f_frsize);
    }

    // Takes up the disk's free room until about `left` bytes are free.
    void fillUntil(qint64 left)
    {
        const int fd = ::open(QFile::encodeName(path(u"filler"_s)).constData(),
                              O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        const QByteArray block(4096, 'f');
        while (freeBytes() > left + block.size()) {
            if (::write(fd, block.constData(), size_t(block.size())) <= 0)
                break;
            if (freeBytes() % (1 << 20) < block.size())
                fsync(fd);
        }
        fsync(fd);
        ::close(fd);
        sync();
    }

private:
    QTemporaryDir m_top;
    QString m_type;
    QString m_mountPoint;
    QString m_problem;
    bool m_mounted = false;
};

QByteArray textOf(int size, char seed)
{
    QByteArray text;
    text.reserve(size);
    for (int i = 0; text.size() < size; ++i)
        text += char('a' + (seed + i) % 26);
    return text;
}

} // namespace

class InPlaceSaveTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The copies of old bytes go to a state folder of the test's own.
        QVERIFY(m_state.isValid());
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_state.path()));
    }

    void oldOrNewNeverAMixture_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<qint64>("diskSize");
        QTest::addColumn<int>("oldSize");
        QTest::addColumn<int>("newSize");
        for (const auto &[type, size] :
             {std::pair{u"ext2"_s, qint64(8) << 20}, std::pair{u"tmpfs"_s, qint64(8) << 20},
              std::pair{u"btrfs"_s, qint64(128) << 20}}) {
            QTest::addRow("%s, a file doubled", qPrintable(type)) << type << size << 39000 << 78000;
            QTest::addRow("%s, a large file grown", qPrintable(type))
                << type << size << (1 << 20) << (3 << 20) / 2;
            QTest::addRow("%s, a file shrunk", qPrintable(type)) << type << size << 78000 << 39000;
        }
    }

    // Saved again and again with less and less room left: each save gives the new bytes
    // or, failing, leaves the old ones and says so.
    void oldOrNewNeverAMixture()
    {
        QFETCH(QString, type);
        QFETCH(qint64, diskSize);
        QFETCH(int, oldSize);
        QFETCH(int, newSize);
        Disk disk(type, diskSize);
        if (!disk.problem().isEmpty())
            QSKIP(qPrintable(disk.problem()));
        const QString path = disk.path(u"doc.txt"_s);
        QByteArray current = textOf(oldSize, 'o');
        writeFile(path, current);
        // A second hard link, so that saves are written in place.
        QCOMPARE(::link(QFile::encodeName(path).constData(),
                        QFile::encodeName(disk.path(u"link.txt"_s)).constData()),
                 0);

        QRandomGenerator random(quint32(oldSize + newSize + type.size()));
        int failures = 0;
        int successes = 0;
        for (int round = 0; round < 8; ++round) {
            const QByteArray next = textOf(round % 2 ? oldSize : newSize, char('A' + round));
            if (round > 0)
                disk.fillUntil(random.bounded(qint64(3 * newSize + 4096)));
            // With room for all of the new text beside the old, the save must be made.
            const bool roomy = disk.freeBytes() > 2 * (qint64(next.size()) + (1 << 16));
            const FileError error = writeFileAtomically(FilePath::fromText(path), next);
            const QByteArray now = fileContents(path);
            QVERIFY2(!roomy || !error.failed(),
                     qPrintable(u"round %1: refused with room to spare (%2)"_s.arg(round).arg(
                         error.code)));
            if (error.failed()) {
                ++failures;
                QVERIFY2(now == current,
                         qPrintable(u"round %1: a mixture after a failure"_s.arg(round)));
                QVERIFY(error.operation != FileOperation::Restore);
            } else {
                ++successes;
                QVERIFY2(now == next, qPrintable(u"round %1: not the new bytes"_s.arg(round)));
                current = next;
            }
            QCOMPARE(fileContents(disk.path(u"link.txt"_s)), now); // still one file
            QFile::remove(disk.path(u"filler"_s));
            sync();
        }
        QVERIFY(successes > 0);
        qInfo("%s: %d saves, %d refused for want of room", qPrintable(type), successes, failures);
        // No copy of old bytes is left once the saves are over.
        QCOMPARE(QDir(m_state.filePath(u"tessera/copies"_s)).entryList(QDir::Files), QStringList());
    }

private:
    QTemporaryDir m_state;
};

QTEST_GUILESS_MAIN(InPlaceSaveTest)

#include "tst_inplacesave.moc"
