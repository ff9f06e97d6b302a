// The recovery journal's parser and its replay of edits. The first byte chooses:
//   0  the rest is a journal file's bytes: parsing ends without a fault, and a journal it
//      reads gives the same state again once written afresh;
//   1  a document and a run of edits drawn from the rest are written as records and
//      parsed: the text is the model's (QString::replace after each edit), the state the
//      one written; a torn last record gives the text before it, a spoiled record in the
//      middle nothing, an edit outside the text makes the journal damaged;
//   2  the same through the journal's own files, starting afresh whenever the journal
//      wants a snapshot, and claimed as a next start claims it.
// Inputs are at most 57000 bytes, the longest document file read.

#include "fuzzinput.h"

#include "platform/journal/journalformat.h"
#include "platform/journal/recoveryjournal.h"

#include <unordered_set>

using namespace Qt::StringLiterals;

namespace {

constexpr size_t longestInput = 57000;

// The characters that matter to the journal: line ends, a kept byte, a surrogate pair's
// halves alone, and characters of every width.
const QString alphabet = u"ab\r\n\x3042\x6f22\xdc81\xd83d\xde00 \x0000"_s;

struct Edit
{
    qint64 start;
    qint64 removed;
    QString inserted;
};

JournalState drawState(FuzzInput &in)
{
    JournalState state;
    state.text = in.text(400, alphabet);
    state.title = FilePath(in.bytes(40));
    state.encoding = DocumentEncoding(in.below(documentEncodingCount));
    if (in.byte() & 1)
        state.cutFile = FileIdentity{dev_t(in.word()), ino_t(in.word())};
    state.bytesNotRead = in.word();
    if (in.byte() & 1) {
        FileStamp stamp;
        stamp.identity = {dev_t(in.word()), ino_t(in.word())};
        stamp.size = in.word();
        stamp.modifiedNs = qint64(in.word()) << 30;
        stamp.modifiedNs |= in.word();
        state.fileAsRead = stamp;
    }
    return state;
}

// The next edit of a text of `length` units; an edit outside the text only where
// `outside` allows it, and then as the last.
Edit drawEdit(FuzzInput &in, qint64 length, bool outside, bool *isOutside)
{
    const uint8_t kind = in.byte();
    *isOutside = outside && kind == 0xFF;
    if (*isOutside)
        return {length + 1 + qint64(in.below(3)), 0, u"x"_s};
    const qint64 start = qint64(in.below(size_t(length) + 1));
    const qint64 removed = kind & 1 ? qint64(in.below(size_t(length - start) + 1)) : 0;
    return {start, removed, in.text(kind & 2 ? 300 : 3, alphabet)};
}

void checkRaw(QByteArrayView bytes)
{
    const JournalFormat::Parsed parsed = JournalFormat::parse(bytes);
    if (parsed.status != JournalFormat::Parsed::Status::Readable)
        return;
    FUZZ_CHECK(parsed.state.text.size() <= JournalFormat::longestText);
    const QByteArray again =
        JournalFormat::header() + JournalFormat::snapshotRecord(parsed.state, parsed.lastChange);
    const JournalFormat::Parsed reread = JournalFormat::parse(again);
    FUZZ_CHECK(reread.status == JournalFormat::Parsed::Status::Readable);
    FUZZ_CHECK(reread.state == parsed.state);
    FUZZ_CHECK(reread.lastChange == parsed.lastChange);
}

void checkRecords(FuzzInput &in)
{
    const JournalState start = drawState(in);
    const qsizetype headerSize = JournalFormat::header().size();
    QByteArray journal = JournalFormat::header() + JournalFormat::snapshotRecord(start, 1);
    QString model = start.text;
    QString beforeLast = model;
    std::unordered_set<size_t> held = {qHash(model)}; // every text the journal held
    qsizetype lastRecord = headerSize;
    bool outside = false;
    for (qint64 time = 2; !in.atEnd() && !outside; ++time) {
        const Edit edit = drawEdit(in, model.size(), true, &outside);
        lastRecord = journal.size();
        journal += JournalFormat::editRecord(edit.start, edit.removed, edit.inserted, time);
        if (!outside) {
            beforeLast = model;
            model.replace(edit.start, edit.removed, edit.inserted);
            held.insert(qHash(model));
        }
    }
    const JournalFormat::Parsed whole = JournalFormat::parse(journal);
    if (outside) {
        FUZZ_CHECK(whole.status == JournalFormat::Parsed::Status::Damaged);
        return;
    }
    FUZZ_CHECK(whole.status == JournalFormat::Parsed::Status::Readable);
    JournalState expected = start;
    expected.text = model;
    FUZZ_CHECK(whole.state == expected);

    // Torn while the last record was written: the text before it.
    const qsizetype records = journal.size() - lastRecord;
    if (lastRecord > headerSize) {
        const qsizetype cut = lastRecord + 1 + qsizetype(in.below(size_t(records - 1)));
        const JournalFormat::Parsed torn = JournalFormat::parse(QByteArrayView(journal).first(cut));
        FUZZ_CHECK(torn.status == JournalFormat::Parsed::Status::Readable);
        FUZZ_CHECK(torn.state.text == beforeLast);
        // A changed byte in a record before the last: never a text that was not.
        QByteArray spoiled = journal;
        spoiled[headerSize + qsizetype(in.below(size_t(lastRecord - headerSize)))] ^=
            char(1 + in.below(255));
        const JournalFormat::Parsed damaged = JournalFormat::parse(spoiled);
        FUZZ_CHECK(damaged.status != JournalFormat::Parsed::Status::Readable ||
                   held.count(qHash(damaged.state.text)) == 1);
    }
}

void checkFiles(FuzzInput &in)
{
    const JournalState start = drawState(in);
    const QString journals = fuzzTemporaryFolder().filePath(u"journals"_s);
    QString model = start.text;
    {
        RecoveryJournal journal(journals);
        FUZZ_CHECK(journal.start(start));
        while (!in.atEnd()) {
            bool outside = false;
            const Edit edit = drawEdit(in, model.size(), false, &outside);
            FUZZ_CHECK(journal.recordEdit(edit.start, edit.removed, edit.inserted));
            model.replace(edit.start, edit.removed, edit.inserted);
            if (journal.wantsSnapshot()) {
                JournalState now = start;
                now.text = model;
                FUZZ_CHECK(journal.start(now));
            }
        }
    }
    JournalSyncer::instance().waitUntilIdle();
    const auto left = claimLeftoverJournals(journals, start.title);
    FUZZ_CHECK(left.size() == 1);
    FUZZ_CHECK(left.front()->problem() == LeftoverJournal::Problem::None);
    JournalState expected = start;
    expected.text = model;
    FUZZ_CHECK(left.front()->state() == expected);
    left.front()->remove();
    JournalSyncer::instance().waitUntilIdle();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Each run claims its journal at once, which the syncer holds until it is synced.
    JournalSyncer::instance().setDelay(std::chrono::milliseconds(0));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > longestInput)
        return 0;
    FuzzInput in(data, size);
    switch (in.byte() % 3) {
    case 0:
        checkRaw(in.rest());
        break;
    case 1:
        checkRecords(in);
        break;
    default:
        checkFiles(in);
        break;
    }
    return 0;
}
