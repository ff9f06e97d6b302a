/*
 * Exercises writeFileAtomically() on a real file system: a test prepares files in a temporary
 * folder, saves through save() or the function itself, then compares bytes, mode, owner,
 * attributes and the folder's listing. The inode tells the two kinds of save apart: a replacement
 * by rename changes it, a write in place keeps it. init() and cleanup() give each data row a fresh
 * folder. Tests that need another user's rights hold an AsOtherUser object around the save alone,
 * so that setup and checks run as the original user. Limits and signal handlers belong to the
 * whole process and are put back before the outcome is compared.
 */
#include "testhelpers.h"

#include "platform/files/atomicfile.h"
#include "tests/support/otheruser.h"
#include "tests/support/testregistry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Masks with 07777 to drop the file type and keep the permission, set-id and sticky bits. stat()
// follows links, so a link reports its target's mode. A file that cannot be examined gives 0, the
// same as one with no permissions.
mode_t modeOf(const QString &path)
{
    struct stat st;
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Saves `bytes` to `path`: "" or what failed, for the test's message.
QString save(const QString &path, QByteArrayView bytes)
{
    const FileError error = writeFileAtomically(FilePath::fromText(path), bytes);
    if (!error.failed())
        return {};
    // Path and reason go into one two-argument arg() call, so a "%3" inside a file name is not
    // taken for a placeholder.
    return u"step %1 failed on %2: %3"_s.arg(int(error.operation))
        .arg(error.path.displayName(), QString::fromLocal8Bit(strerror(error.code)));
}

// Compared before and after a save to tell whether the name still leads to the same file; 0 means
// stat() failed.
ino_t inodeOf(const QString &path)
{
    struct stat st;
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The value of the extended attribute `name` of `path`, or "<none>".
QByteArray attribute(const QString &path, const char *name)
{
    QByteArray value(4096, Qt::Uninitialized);
    const ssize_t size =
        lgetxattr(QFile::encodeName(path).constData(), name, value.data(), size_t(value.size()));
    return size < 0 ? QByteArray("<none>") : value.left(size);
}

mode_t currentUmask()
{
    // The umask can only be read by setting it, so a second call must restore it at once; until
    // then new files of the whole process would get 022.
    const mode_t mask = umask(022);
    umask(mask);
    return mask;
}

} // namespace

class AtomicFileTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;

    QString path(const QString &name) const { return dir->filePath(name); }

private slots:
    // Qt Test runs this before each test function and again for each data row, but after the _data
    // function, so rows cannot use `dir`.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }

    // Destroying the QTemporaryDir deletes the folder with its content, which needs a folder its
    // owner can still write to.
    void cleanup() { dir.reset(); }

    void createsNewFile()
    {
        QCOMPARE(save(path(u"new.txt"_s), "abc\r\n"_ba), QString());
        QCOMPARE(readBytes(path(u"new.txt"_s)), "abc\r\n"_ba);
        // A new file gets the mode an ordinary create would give, such as 0666 & ~022 = 0644, not
        // the tighter mode of a private temporary file.
        QCOMPARE(modeOf(path(u"new.txt"_s)), mode_t(0666 & ~currentUmask()));
        // The listing includes hidden names, so a leftover temporary file would show up here.
        QCOMPARE(entriesOf(dir->path()), QStringList{u"new.txt"_s});
    }

    void writesEmptyFile()
    {
        writeBytes(path(u"f"_s), "old"_ba);
        // A null array is valid content: the old three bytes must go and a file of length 0
        // remain.
        QCOMPARE(save(path(u"f"_s), QByteArray()), QString());
        QCOMPARE(readBytes(path(u"f"_s)), QByteArray());
    }

    void keepsPermissions_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("owner only") << 0600;
        QTest::newRow("group may read") << 0640;
        // With a umask of 022 a newly created file could not get 0666, so this row passes only if
        // the mode is set explicitly.
        QTest::newRow("everyone may write") << 0666;
        QTest::newRow("executable") << 0755;
    }

    void keepsPermissions()
    {
        QFETCH(int, mode);
        const QString file = path(u"f"_s);
        writeBytes(file, "old"_ba);
        QCOMPARE(chmod(QFile::encodeName(file).constData(), mode_t(mode)), 0);
        QCOMPARE(save(file, "new"_ba), QString());
        QCOMPARE(readBytes(file), "new"_ba);
        QCOMPARE(modeOf(file), mode_t(mode));
    }

    // The longest name the system allows still saves, through a temporary of a shorter name.
    void longestNameSaves()
    {
        // 255 ASCII letters are 255 bytes, so adding even one character for a temporary name would
        // exceed the limit. The first save creates the file, the second replaces it.
        const QString name(255, u'n');
        QCOMPARE(save(path(name), "new"_ba), QString());
        QCOMPARE(save(path(name), "newer"_ba), QString());
        QCOMPARE(readBytes(path(name)), "newer"_ba);
        QCOMPARE(entriesOf(dir->path()), QStringList{name});
    }

    // A privileged writer keeps the owner and the group of the file it replaces.
    void keepsOwner()
    {
        if (geteuid() != 0)
            QSKIP("only a privileged user can give a file to another owner");
        const QString file = path(u"f"_s);
        writeBytes(file, "old"_ba);
        const QByteArray native = QFile::encodeName(file);
        // chown() takes plain numbers, so these ids need no accounts. A file newly made by root
        // would normally belong to root, which is why the ids below show that the owner was
        // carried over.
        QCOMPARE(chown(native.constData(), 12345, 12346), 0);
        QCOMPARE(chmod(native.constData(), 0640), 0);
        QCOMPARE(save(file, "new"_ba), QString());
        struct stat st;
        QCOMPARE(stat(native.constData(), &st), 0);
        QCOMPARE(st.st_uid, uid_t(12345));
        QCOMPARE(st.st_gid, gid_t(12346));
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
    }

    // A writer that cannot keep the file's group gives the group it can set (its own) no
    // more than the file gave everyone else.
    void groupThatCannotBeKept_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("kept");
        // The group bits are replaced by those of others, since the new group's members may have
        // counted as others before. 0640 gives others 0, hence 0600; 0664 gives them 4, hence
        // 0644; 0606 gives them 6, so the group even gains and the result is 0666.
        QTest::newRow("group may read, others not") << 0640 << 0600;
        QTest::newRow("group may write, others read") << 0664 << 0644;
        QTest::newRow("others more than the group") << 0606 << 0666;
    }

    void groupThatCannotBeKept()
    {
        QFETCH(int, mode);
        if (geteuid() != 0)
            QSKIP("needs root to set up a file of a group its writer is not in");
        // The hex digits of QFileDevice::Permissions stand for owner, user, group and other. The
        // other user must be able to create and rename files in this folder, which QTemporaryDir
        // makes private to its creator.
        QVERIFY(QFile::setPermissions(dir->path(), QFileDevice::Permissions(0x7777)));
        const QString file = path(u"f"_s);
        writeBytes(file, "old"_ba);
        const QByteArray native = QFile::encodeName(file);
        // The writer owns the file but its group is 0, which the writer cannot hand to a new file.
        QCOMPARE(chown(native.constData(), AsOtherUser::nobody()->pw_uid, 0), 0);
        QCOMPARE(chmod(native.constData(), mode_t(mode)), 0);
        QString error;
        {
            // Lives just for the save; the checks after the block need the original user back.
            const AsOtherUser user;
            QVERIFY(user.switched());
            error = save(file, "new"_ba);
        }
        QCOMPARE(error, QString());
        QCOMPARE(readBytes(file), "new"_ba);
        struct stat st;
        QCOMPARE(stat(native.constData(), &st), 0);
        QCOMPARE(st.st_gid, AsOtherUser::nobody()->pw_gid);
        QTEST(int(st.st_mode & 07777), "kept");
    }

    // A link stays a link; the file it leads to gets the new bytes.
    void symlinks_data()
    {
        QTest::addColumn<QString>("linkTarget");
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("relative link") << u"real"_s << true;
        // "<dir>" is filled in by the test, because the folder does not exist yet when the rows
        // are built.
        QTest::newRow("absolute link") << u"<dir>/real"_s << true;
        QTest::newRow("link to a link") << u"middle"_s << true;
        QTest::newRow("link into a subfolder") << u"sub/real"_s << true;
        QTest::newRow("dangling link creates its target") << u"real"_s << false;
    }

    void symlinks()
    {
        QFETCH(QString, linkTarget);
        QFETCH(bool, targetExists);
        linkTarget.replace(u"<dir>"_s, dir->path());
        QVERIFY(QDir(dir->path()).mkdir(u"sub"_s));
        // The file at the end of the chain, where the bytes must arrive. For "middle" that is
        // still "real", since link leads to middle and middle to real.
        const QString real = linkTarget.startsWith(u"sub/") ? path(u"sub/real"_s) : path(u"real"_s);
        if (targetExists) {
            writeBytes(real, "old"_ba);
            QCOMPARE(chmod(QFile::encodeName(real).constData(), 0640), 0);
        }
        if (linkTarget == u"middle")
            QVERIFY(QFile::link(u"real"_s, path(u"middle"_s)));
        QVERIFY(QFile::link(linkTarget, path(u"link"_s)));

        QCOMPARE(save(path(u"link"_s), "new"_ba), QString());
        QVERIFY(QFileInfo(path(u"link"_s)).isSymLink());
        // symLinkTarget() resolves one step and returns an absolute path, so the link to a link
        // must still name "middle". This fails if the save redirects the link straight to the
        // final file.
        QCOMPARE(QFile::symLinkTarget(path(u"link"_s)),
                 QFileInfo(linkTarget.startsWith(u'/') ? linkTarget : path(linkTarget))
                     .absoluteFilePath());
        QCOMPARE(readBytes(real), "new"_ba);
        // A dangling link has no earlier mode to keep.
        if (targetExists)
            QCOMPARE(modeOf(real), mode_t(0640));
    }

    // Refused writes leave everything as it was and say why.
    void refuses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("path is a folder") << u"folder"_s;
        QTest::newRow("folder is missing") << u"missing"_s;
        QTest::newRow("folder is a regular file") << u"under a file"_s;
        QTest::newRow("file is read-only") << u"read-only"_s;
        QTest::newRow("file is a link to a folder") << u"link to folder"_s;
        QTest::newRow("empty path") << u"empty"_s;
    }

    void refuses()
    {
        QFETCH(QString, kind);
        QString target = path(u"f"_s);
        if (kind == u"folder") {
            QVERIFY(QDir(dir->path()).mkdir(u"f"_s));
        } else if (kind == u"missing") {
            target = path(u"missing/f"_s);
        } else if (kind == u"under a file") {
            writeBytes(path(u"file"_s), "x"_ba);
            target = path(u"file/f"_s);
        } else if (kind == u"read-only") {
            writeBytes(target, "old"_ba);
            // A rename needs write permission on the folder only, so the system would let a 0444
            // file be replaced; the save has to refuse by itself. This holds for root too, as the
            // row is not skipped there.
            QCOMPARE(chmod(QFile::encodeName(target).constData(), 0444), 0);
        } else if (kind == u"link to folder") {
            QVERIFY(QDir(dir->path()).mkdir(u"sub"_s));
            QVERIFY(QFile::link(u"sub"_s, target));
        } else if (kind == u"empty") {
            target.clear();
        }
        // Taken after the setup, so any difference later comes from the save, including a
        // temporary file left behind.
        const QStringList before = entriesOf(dir->path());
        QVERIFY(!save(target, "new"_ba).isEmpty());
        QCOMPARE(entriesOf(dir->path()), before);
        if (kind == u"read-only")
            QCOMPARE(readBytes(target), "old"_ba);
        if (kind == u"folder")
            QVERIFY(QFileInfo(target).isDir());
    }

    // A file in a folder that takes no new file, and a file with other names, are
    // written in place: the same file, under every name, holds the new bytes.
    void writesInPlace_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("folder not writable, longer text")
            << u"folder not writable"_s << "the new text, longer than the old"_ba;
        // Without truncation, "n" over "the old text" would leave "nhe old text". The longer rows
        // check growth, the emptied one a length of 0.
        QTest::newRow("folder not writable, shorter text") << u"folder not writable"_s << "n"_ba;
        QTest::newRow("hard link, longer text")
            << u"hard link"_s << "new text\r\n"_ba.repeated(999);
        QTest::newRow("hard link, emptied") << u"hard link"_s << QByteArray();
    }

    void writesInPlace()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        const QString file = path(u"f"_s);
        writeBytes(file, "the old text"_ba);
        QStringList names{u"f"_s};
        if (kind == u"hard link") {
            // A rename would move only "f" to a new file and leave "other" with the old text.
            QCOMPARE(link(QFile::encodeName(file).constData(),
                          QFile::encodeName(path(u"other"_s)).constData()),
                     0);
            names << u"other"_s;
        } else {
            giveToOtherUser(file);
            // Run as root, the folder stays writable for its owner and the other user falls under
            // r-x; run as an ordinary user, the owner's own write permission must go as well.
            const int folderMode = geteuid() == 0 ? 0x7755 : 0x5555;
            QVERIFY(QFile::setPermissions(dir->path(), QFileDevice::Permissions(folderMode)));
        }
        const ino_t inode = inodeOf(file);
        // Optional because only one kind switches user, and because the switch must end before the
        // folder's permissions are restored.
        std::optional<AsOtherUser> user;
        if (kind == u"folder not writable")
            user.emplace(); // for whom the folder's permissions count
        const QString error = save(file, bytes);
        user.reset();
        // Done before the first check of the outcome, as a failing QCOMPARE leaves the function
        // and cleanup() could then not empty the folder.
        QVERIFY(QFile::setPermissions(dir->path(), QFileDevice::Permissions(0x7700)));
        QCOMPARE(error, QString());
        QCOMPARE(inodeOf(file), inode);
        for (const QString &name : names)
            QCOMPARE(readBytes(path(name)), bytes);
        QCOMPARE(entriesOf(dir->path()), names);
    }

    // A save by rename gives the new file the old one's extended attributes and ACL.
    void keepsExtendedAttributesAndAcl()
    {
        QVERIFY(QFile::setPermissions(dir->path(), QFileDevice::Permissions(0x7777)));
        const QString file = path(u"f"_s);
        writeBytes(file, "old"_ba);
        const QByteArray native = QFile::encodeName(file);
        // The value is stored as 7 bytes without a closing NUL; flag 0 creates or replaces it.
        if (lsetxattr(native.constData(), "user.origin", "archive", 7, 0) != 0)
            QSKIP("the file system of the temporary folder keeps no user attributes");
        // Returns the exit code of setfacl, or a negative number if it cannot run, so a missing
        // tool fails the test instead of skipping it.
        QCOMPARE(QProcess::execute(u"setfacl"_s, {u"-m"_s, u"u:nobody:rw"_s, file}), 0);
        giveToOtherUser(file);
        // The ACL is compared in its raw stored form. It is read after the change of owner, so
        // that the reference is the file exactly as the save finds it.
        const QByteArray acl = attribute(file, "system.posix_acl_access");
        QVERIFY(acl != "<none>");
        const ino_t inode = inodeOf(file);
        const mode_t mode = modeOf(file);

        QString error;
        {
            const AsOtherUser user;
            error = save(file, "new"_ba);
        }
        QCOMPARE(error, QString());
        QCOMPARE(readBytes(file), "new"_ba);
        QVERIFY(inodeOf(file) != inode); // replaced, not written in place
        QCOMPARE(attribute(file, "user.origin"), "archive"_ba);
        QCOMPARE(attribute(file, "system.posix_acl_access"), acl);
        QCOMPARE(modeOf(file), mode);
    }

    // Temporary files of this program's pattern that no live save holds are removed by
    // the next save into their folder; anything else stays.
    void removesWhatKilledSavesLeft()
    {
        const QString file = path(u"f"_s);
        writeBytes(file, "old"_ba);
        // One name lacks a file part and one belongs to another file: the clean-up covers the
        // folder, not just leftovers of "f".
        const QStringList stale{u".f.tessera-abc123.tmp"_s, u".tessera-zz9.tmp"_s,
                                u".other.txt.tessera-1.tmp"_s};
        // Each of the first four misses the pattern in one way: no program marker, capitals, no
        // leading dot, nothing after the hyphen. The last one matches and is spared only by its
        // lock.
        QStringList kept{u".f.abc.tmp"_s, u".f.tessera-ABC.tmp"_s, u"f.tessera-abc.tmp"_s,
                         u".f.tessera-.tmp"_s, u".f.tessera-live.tmp"_s};
        for (const QString &name : stale + kept)
            writeBytes(path(name), "left"_ba);
        QVERIFY(QDir(dir->path()).mkdir(u".f.tessera-folder.tmp"_s));
        kept << u".f.tessera-folder.tmp"_s;
        // Only root can give a file away. The name matches and nothing locks it, so its foreign
        // owner alone must keep it.
        if (geteuid() == 0) {
            writeBytes(path(u".f.tessera-theirs.tmp"_s), "left"_ba);
            giveToOtherUser(path(u".f.tessera-theirs.tmp"_s));
            kept << u".f.tessera-theirs.tmp"_s;
        }
        // A live save holds its temporary file locked.
        const int live =
            open(QFile::encodeName(path(u".f.tessera-live.tmp"_s)).constData(), O_RDONLY);
        QVERIFY(live >= 0);
        // flock() belongs to the open file, not the process, so the save meets this lock even
        // though it runs in the same process. The descriptor must stay open until the save
        // returns, as closing it drops the lock.
        QCOMPARE(flock(live, LOCK_EX), 0);

        QCOMPARE(save(file, "new"_ba), QString());
        close(live);
        kept << u"f"_s;
        kept.sort();
        QCOMPARE(entriesOf(dir->path()), kept);
        QCOMPARE(readBytes(file), "new"_ba);
    }

    // A write that fails part-way (here: the file size limit, as a full disk would)
    // leaves the old file whole and no temporary file behind.
    void failedWriteKeepsOldFile()
    {
        const QString file = path(u"f"_s);
        const QByteArray old(1000, 'o');
        writeBytes(file, old);

        struct rlimit saved;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // By default SIGXFSZ ends the process; when it is ignored, the write fails with EFBIG
        // instead.
        const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // 4096 lies between the old 1000 bytes and the new 100000, so writing starts and then
        // breaks off. Only the soft limit is lowered, which lets the process raise it again.
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const FileError error =
            writeFileAtomically(FilePath::fromText(file), QByteArray(100000, 'n'));
        // Restored before any comparison, because a failing one returns early and would leave the
        // limit on later tests.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedHandler);

        QCOMPARE(error.operation, FileOperation::Write);
        QCOMPARE(error.code, EFBIG);
        // The error names the file the caller asked for, not the temporary one being written.
        QCOMPARE(error.path, FilePath::fromText(file));
        QCOMPARE(readBytes(file), old);
        QCOMPARE(entriesOf(dir->path()), QStringList{u"f"_s});
    }
};

static RegisterTest<AtomicFileTest> registerAtomicFileTest;

#include "tst_atomicfile.moc"
