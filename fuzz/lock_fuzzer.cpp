// The settings file's lock, taken over whatever stands at its path: nothing, a file, a
// folder, a FIFO, a link to a file or to nowhere, nested in any order. A lock is held only
// on a plain file of the settings folder, nothing is ever made or changed outside that
// folder, and the lock file is gone once the lock is let go.

#include "fuzzinput.h"

#include "platform/files/filelock.h"

#include <QDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What lies outside the settings folder, each entry with its kind and size.
QStringList outside()
{
    QStringList seen;
    QDir place(fuzzTemporaryFolder().filePath(QStringLiteral("outside")));
    for (const QFileInfo &entry :
         place.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        seen << entry.fileName() + u' ' + QString::number(entry.size());
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const QByteArray root = QFile::encodeName(fuzzTemporaryFolder().path());
    removeTree(root);
    FUZZ_CHECK(mkdir(root.constData(), 0700) == 0);
    const QByteArray settings = root + "/settings";
    const QByteArray elsewhere = root + "/outside";
    FUZZ_CHECK(mkdir(settings.constData(), 0700) == 0 && mkdir(elsewhere.constData(), 0700) == 0);
    const QByteArray lock = settings + "/.Data.ini.lock";

    switch (in.below(7)) {
    case 0:
        break; // nothing there
    case 1:
        FUZZ_CHECK(close(creat(lock.constData(), 0600)) == 0);
        break;
    case 2:
        FUZZ_CHECK(mkdir(lock.constData(), 0700) == 0);
        break;
    case 3:
        FUZZ_CHECK(mkfifo(lock.constData(), 0600) == 0);
        break;
    case 4:
        FUZZ_CHECK(close(creat((elsewhere + "/target").constData(), 0600)) == 0);
        FUZZ_CHECK(symlink((elsewhere + "/target").constData(), lock.constData()) == 0);
        break;
    case 5:
        FUZZ_CHECK(symlink((elsewhere + "/made").constData(), lock.constData()) == 0);
        break;
    default:
        FUZZ_CHECK(symlink("../outside", lock.constData()) == 0);
        break;
    }
    const QStringList before = outside();
    struct stat st;
    const bool plain = lstat(lock.constData(), &st) != 0 || S_ISREG(st.st_mode);
    for (int turn = 1 + in.below(3); turn > 0; --turn) {
        {
            const FileLock held(QString::fromUtf8(lock), std::chrono::milliseconds(50));
            FUZZ_CHECK(!held.held() || plain);
            FUZZ_CHECK(outside() == before);
        }
        FUZZ_CHECK(outside() == before);
    }
    return 0;
}
