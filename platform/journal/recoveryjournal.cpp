#include "recoveryjournal.h"

#include "platform/files/userfolders.h"

#include "platform/files/filepath.h"
#include "platform/files/writeall.h"
#include <QDir>
#include <QRandomGenerator>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString journalSuffix = QStringLiteral(".journal");
const QString partialSuffix = QStringLiteral(".partial");

QByteArray encoded(const QString &path)
{
    return FilePath::fromText(path).native();
}

bool isPrivate(const struct stat &info)
{
    return info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

// Makes `folder` and the folders above it that are missing, each only for the user,
// and leaves `folder` itself the user's alone. False with errno set otherwise.
bool makePrivateFolder(const QString &folder)
{
    const QStringList parts = folder.split(u'/', Qt::SkipEmptyParts);
    QString path;
    for (const QString &part : parts) {
        path += u'/' + part;
        if (::mkdir(encoded(path).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info
    {
    };
    if (::lstat(encoded(folder).constData(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
        errno = EPERM;
        return false;
    }
    return (info.st_mode & 077) == 0 || ::chmod(encoded(folder).constData(), 0700) == 0;
}

QByteArray newDocumentName()
{
    return QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0');
}

QString fileName(const QByteArray &document, int generation, const QString &suffix)
{
    return QString::fromLatin1(document) + u'.' + QString::number(generation) + suffix;
}

// `name` as <document>.<generation>.journal.
bool parseName(const QString &name, QString &document, int &generation)
{
    if (!name.endsWith(journalSuffix))
        return false;
    const QStringList parts = name.chopped(journalSuffix.size()).split(u'.');
    bool ok = false;
    if (parts.size() != 2 || parts[0].size() != 16)
        return false;
    parts[0].toULongLong(&ok, 16);
    if (!ok)
        return false;
    generation = parts[1].toInt(&ok);
    document = parts[0];
    return ok && generation >= 0;
}

// A journal whose start was cut short by a kill, unless a running copy is starting it.
void removeAbandoned(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        ::unlink(path.constData());
    ::close(fd);
}

QByteArray readWhole(int fd, qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, bytes.data() + done, size_t(size - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    bytes.truncate(done);
    return bytes;
}

} // namespace

QString recoveryFolder()
{
    return UserFolders::fromEnvironment().stateHome.child("tessera/recovery").text();
}

RecoveryJournal::RecoveryJournal(QString folder, JournalIo io)
    : m_folder(std::move(folder)), m_io(std::move(io))
{
}

RecoveryJournal::~RecoveryJournal()
{
    close();
}

bool RecoveryJournal::fail(int error)
{
    m_error = qt_error_string(error);
    remove();
    return false;
}

bool RecoveryJournal::start(const JournalState &state)
{
    if (state.text.size() > JournalFormat::longestText ||
        state.title.native().size() > JournalFormat::longestTitle)
        return fail(EFBIG);
    if (!makePrivateFolder(m_folder))
        return fail(errno);
    dropPrepared();
    if (m_file) {
        ++m_generation;
    } else {
        m_document = newDocumentName();
        m_generation = 0;
    }
    // The file gets its name once its snapshot is whole, so that no copy of the
    // program ever reads a journal that is still being started.
    const QString partial =
        m_folder + QStringLiteral("/.") + fileName(m_document, m_generation, partialSuffix);
    const QString complete = m_folder + u'/' + fileName(m_document, m_generation, journalSuffix);
    const int fd = ::open(encoded(partial).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return fail(errno);
    const QByteArray snapshot =
        JournalFormat::snapshotRecord(state, QDateTime::currentMSecsSinceEpoch());
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !writeAll(fd, JournalFormat::header()) ||
        !writeAll(fd, snapshot) ||
        ::rename(encoded(partial).constData(), encoded(complete).constData()) != 0) {
        const int error = errno;
        ::unlink(encoded(partial).constData());
        ::close(fd);
        return fail(error);
    }
    auto file = std::make_shared<JournalFile>(fd, encoded(complete), encoded(m_folder), m_io);
    JournalSyncer &syncer = JournalSyncer::instance();
    if (m_file)
        syncer.retire(file, std::move(m_file));
    m_file = std::move(file);
    syncer.written(m_file);
    m_snapshotBytes = snapshot.size();
    m_editBytes = 0;
    m_units = state.text.size();
    m_error.clear();
    dropPrepared();
    m_copy.setText(state.text);
    return true;
}

void RecoveryJournal::followText(const QString &text)
{
    dropPrepared();
    m_copy.setText(text);
    m_units = text.size();
}

void RecoveryJournal::followEdit(qint64 start, qint64 removed, const QString &inserted)
{
    dropPrepared();
    m_copy.edit(start, removed, inserted);
    m_units += inserted.size() - removed;
}

bool RecoveryJournal::prepare(const JournalState &state)
{
    if (!makePrivateFolder(m_folder))
        return fail(errno);
    dropPrepared();
    m_preparedDocument = m_file ? m_document : newDocumentName();
    m_preparedGeneration = m_file ? m_generation + 1 : 0;
    m_preparedName =
        m_folder + u'/' + fileName(m_preparedDocument, m_preparedGeneration, journalSuffix);
    // Named once its snapshot and the edits since are in, as start() names its file; the
    // name it has until then is its own, since the copy's thread may still write or
    // delete a file dropped before.
    const QString partial =
        m_folder + QStringLiteral("/.") +
        fileName(m_preparedDocument, m_preparedGeneration, QStringLiteral(".next") + partialSuffix);
    m_copy.begin(state, encoded(partial));
    return true;
}

bool RecoveryJournal::startPrepared()
{
    return isPreparing() && takePrepared();
}

void RecoveryJournal::dropPrepared()
{
    m_copy.drop();
    m_catchUp.clear();
}

// Opens the file prepared, with the edits recorded since it was begun, in place of the
// one open, if any.
bool RecoveryJournal::takePrepared()
{
    const JournalCopy::File prepared = m_copy.take();
    std::vector<QByteArray> catchUp = std::exchange(m_catchUp, {});
    if (prepared.fd < 0)
        return fail(prepared.error);
    qint64 editBytes = 0;
    for (const QByteArray &record : catchUp) {
        if (!writeAll(prepared.fd, record)) {
            const int error = errno;
            ::unlink(prepared.path.constData());
            ::close(prepared.fd);
            return fail(error);
        }
        editBytes += record.size();
    }
    if (::rename(prepared.path.constData(), encoded(m_preparedName).constData()) != 0) {
        const int error = errno;
        ::unlink(prepared.path.constData());
        ::close(prepared.fd);
        return fail(error);
    }
    auto file = std::make_shared<JournalFile>(prepared.fd, encoded(m_preparedName),
                                              encoded(m_folder), m_io);
    JournalSyncer &syncer = JournalSyncer::instance();
    if (m_file)
        syncer.retire(file, std::move(m_file));
    m_file = std::move(file);
    syncer.written(m_file);
    m_document = m_preparedDocument;
    m_generation = m_preparedGeneration;
    m_snapshotBytes = prepared.snapshotBytes;
    m_editBytes = editBytes;
    m_error.clear();
    return true;
}

bool RecoveryJournal::recordEdit(qint64 start, qint64 removed, const QString &inserted)
{
    if (!m_file && !isPreparing())
        return false;
    m_copy.edit(start, removed, inserted);
    const qint64 units = m_units - removed + inserted.size();
    m_units = units;
    // Beyond what a journal holds: it goes, as it would be refused.
    if (units > JournalFormat::longestText)
        return fail(EFBIG);
    const QByteArray record =
        JournalFormat::editRecord(start, removed, inserted, QDateTime::currentMSecsSinceEpoch());
    const bool overgrown = m_editBytes > std::max(m_snapshotBytes, JournalFormat::editAllowance);
    if (isPreparing()) {
        // The file prepared holds the text as it was when it was begun.
        m_catchUp.push_back(record);
        // It takes over as soon as it is written. Until then the open file goes on growing
        // past its snapshot, so that no edit waits for the snapshot's thread, unless it
        // would grow larger than the reader takes.
        const bool beyondReader =
            JournalFormat::header().size() + m_snapshotBytes + m_editBytes + record.size() >
            JournalFormat::largestJournal;
        if (!m_file || beyondReader || m_copy.isWritten())
            return takePrepared();
    } else if (overgrown) {
        // Larger than the reader takes, which a writer that starts afresh whenever
        // wantsSnapshot() says so never is.
        return fail(EFBIG);
    }
    return append(record);
}

bool RecoveryJournal::append(const QByteArray &bytes)
{
    // A journal that misses an edit would give back a text that never was: it goes.
    if (!writeAll(m_file->fd, bytes))
        return fail(errno);
    m_editBytes += bytes.size();
    JournalSyncer::instance().written(m_file);
    return true;
}

bool RecoveryJournal::wantsNextFile() const
{
    return m_file && !isPreparing() &&
           2 * m_editBytes > std::max(m_snapshotBytes, JournalFormat::editAllowance);
}

bool RecoveryJournal::wantsSnapshot() const
{
    return m_file && !isPreparing() &&
           m_editBytes > std::max(m_snapshotBytes, JournalFormat::editAllowance);
}

void RecoveryJournal::remove()
{
    if (m_file)
        JournalSyncer::instance().remove(m_file);
    close();
}

void RecoveryJournal::close()
{
    dropPrepared();
    m_file.reset();
    m_document.clear();
}

QString RecoveryJournal::path() const
{
    return m_file ? FilePath(m_file->path).text() : QString();
}

LeftoverJournal::~LeftoverJournal()
{
    for (const auto &[path, fd] : m_files)
        ::close(fd);
}

void LeftoverJournal::remove()
{
    for (const auto &[path, fd] : m_files)
        m_io.remove(path);
    JournalSyncer::instance().syncFolder(m_folder, m_io);
}

namespace {

// The files of one document, newest generation first.
using Generations = std::map<int, QString, std::greater<>>;

QDateTime modifiedAt(const struct stat &info)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 +
                                          info.st_mtim.tv_nsec / 1000000);
}

// Whether the two belong in this order at start-up: restorable ones first, of them the
// one of the preferred title, then the last changed first (and those of unknown time
// last).
bool offeredBefore(const LeftoverJournal &a, bool aPreferred, const LeftoverJournal &b,
                   bool bPreferred)
{
    const bool aRestorable = a.problem() == LeftoverJournal::Problem::None;
    const bool bRestorable = b.problem() == LeftoverJournal::Problem::None;
    if (aRestorable != bRestorable)
        return aRestorable;
    if (aPreferred != bPreferred)
        return aPreferred;
    if (a.lastChange().isValid() != b.lastChange().isValid())
        return a.lastChange().isValid();
    return a.lastChange() > b.lastChange();
}

} // namespace

std::vector<std::unique_ptr<LeftoverJournal>>
claimLeftoverJournals(const QString &folder, const FilePath &preferredTitle, JournalIo io)
{
    struct stat folderInfo
    {
    };
    if (::lstat(encoded(folder).constData(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode))
        return {};
    // Only the user may have put files in the folder, or none of them can be trusted.
    const bool folderSafe =
        folderInfo.st_uid == geteuid() && (folderInfo.st_mode & (S_IWGRP | S_IWOTH)) == 0;

    std::map<QString, Generations> documents;
    if (DIR *dir = ::opendir(encoded(folder).constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            const QString name = FilePath(entry->d_name).text();
            QString document;
            int generation = 0;
            if (parseName(name, document, generation))
                documents[document][generation] = folder + u'/' + name;
            else if (folderSafe && name.startsWith(u'.') && name.endsWith(partialSuffix))
                removeAbandoned(encoded(folder + u'/' + name));
        }
        ::closedir(dir);
    }

    std::vector<std::pair<std::unique_ptr<LeftoverJournal>, bool>> found; // and preferred
    for (const auto &[document, generations] : documents) {
        std::unique_ptr<LeftoverJournal> journal(new LeftoverJournal);
        journal->m_folder = encoded(folder);
        journal->m_io = io;
        bool held = false;
        bool readable = false;
        bool seen = false;
        LeftoverJournal::Problem problem = LeftoverJournal::Problem::None;
        QDateTime problemTime;
        for (const auto &[generation, path] : generations) {
            const QByteArray file = encoded(path);
            // A link, a FIFO or a device is never opened: opening some devices does
            // something, and a FIFO may never answer.
            struct stat entry
            {
            };
            if (::lstat(file.constData(), &entry) != 0)
                continue; // gone meanwhile
            int fd = -1;
            if (S_ISREG(entry.st_mode))
                fd = ::open(file.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                held = errno == EWOULDBLOCK;
                ::close(fd);
                if (held)
                    break;
                continue;
            }
            if (fd >= 0)
                journal->m_files.emplace_back(file, fd);
            if (!seen)
                journal->m_path = path;
            seen = true;
            if (readable)
                continue;
            struct stat info
            {
            };
            const bool safe = fd >= 0 && folderSafe && ::fstat(fd, &info) == 0 &&
                              S_ISREG(info.st_mode) && isPrivate(info);
            // A larger file is no journal this program wrote: it is not read.
            const bool fits = safe && info.st_size <= JournalFormat::largestJournal;
            JournalFormat::Parsed parsed;
            if (fits)
                parsed = JournalFormat::parse(readWhole(fd, info.st_size));
            if (parsed.status == JournalFormat::Parsed::Status::Readable) {
                readable = true;
                journal->m_state = std::move(parsed.state);
                journal->m_lastChange = QDateTime::fromMSecsSinceEpoch(parsed.lastChange);
                continue;
            }
            if (problem != LeftoverJournal::Problem::None)
                continue; // the newest file's problem is the one to tell
            problem = !S_ISREG(entry.st_mode) ? LeftoverJournal::Problem::NotAFile
                      : !safe                 ? LeftoverJournal::Problem::Unsafe
                      : parsed.status == JournalFormat::Parsed::Status::NewerFormat
                          ? LeftoverJournal::Problem::NewerFormat
                          : LeftoverJournal::Problem::Damaged;
            if (S_ISREG(entry.st_mode))
                problemTime = modifiedAt(entry);
        }
        if (held || !seen)
            continue;
        journal->m_problem = readable ? LeftoverJournal::Problem::None : problem;
        if (!readable)
            journal->m_lastChange = problemTime;
        const bool preferred =
            readable && !preferredTitle.isEmpty() && journal->m_state.title == preferredTitle;
        found.emplace_back(std::move(journal), preferred);
    }
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        return offeredBefore(*a.first, a.second, *b.first, b.second);
    });
    std::vector<std::unique_ptr<LeftoverJournal>> journals;
    for (auto &[journal, preferred] : found)
        journals.push_back(std::move(journal));
    return journals;
}
