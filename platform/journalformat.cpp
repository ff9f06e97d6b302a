/*
 * Turns a document's state and its edits into checksummed binary records and rebuilds the state
 * from them. A writer reserves a blank frame with startRecord, appends little-endian fields and
 * lets finish fill in the length, type and checksum. parse walks the frames in order and checks
 * each checksum before a Reader touches the payload; the first record goes to readSnapshot and the
 * later ones to applyEdit, all working on one Parsed. Nothing in a payload names its fields, so
 * each writer and its reader must keep the same order and widths.
 */
#include "journalformat.h"

#include <QtEndian>

#include <algorithm>
#include <array>

namespace JournalFormat {

namespace {

constexpr char magic[8] = {'t', 's', 'r', 'j', 'r', 'n', 'l', '\n'};
constexpr qsizetype headerSize = sizeof magic + 4;
// length of the payload, checksum, type
constexpr qsizetype recordHeaderSize = 4 + 4 + 1;

// These values are stored in the files, so renumbering them would make existing journals
// unreadable.
enum RecordType : quint8 { Snapshot = 1, Edit = 2 };

// CRC-32 (IEEE 802.3, reflected), table-driven.
const std::array<quint32, 256> &crcTable()
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

quint32 crc32(QByteArrayView bytes)
{
    const auto &table = crcTable();
    quint32 c = 0xFFFFFFFFu;
    for (const char b : bytes)
        c = table[(c ^ quint8(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Callers name T explicitly because its size is the number of bytes that land in the file.
template <typename T> void put(QByteArray &out, T value)
{
    const T le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&le), sizeof le);
}

void putBytes(QByteArray &out, QByteArrayView bytes)
{
    put<quint32>(out, quint32(bytes.size()));
    out.append(bytes);
}

// The count is in UTF-16 units, not bytes: three units take 4 + 6 = 10 bytes. Unpaired surrogates
// pass through unchanged, which a conversion to UTF-8 would not allow.
void putText(QByteArray &out, QStringView text)
{
    put<quint32>(out, quint32(text.size()));
    for (const QChar c : text)
        put<quint16>(out, c.unicode());
}

// The record's frame around a payload that starts at `out[recordHeaderSize]`.
QByteArray finish(QByteArray out, RecordType type)
{
    const quint32 length = quint32(out.size() - recordHeaderSize);
    const quint32 le = qToLittleEndian(length);
    memcpy(out.data(), &le, 4);
    out[8] = char(type);
    // The sum covers the length and everything from the type byte on, leaving out only its own
    // four bytes. The type must therefore be in place before this line, and parse must combine the
    // two CRCs in the same way.
    const quint32 sum = crc32(QByteArrayView(out).first(4)) ^ crc32(QByteArrayView(out).sliced(8));
    const quint32 sumLe = qToLittleEndian(sum);
    memcpy(out.data() + 4, &sumLe, 4);
    return out;
}

QByteArray startRecord(qsizetype payloadSize)
{
    // The nine zero bytes hold the frame's place until finish overwrites them; payload fields are
    // appended behind them.
    QByteArray out(recordHeaderSize, '\0');
    out.reserve(recordHeaderSize + payloadSize);
    return out;
}

// Reads the payload of one record; every read past its end fails.
class Reader
{
public:
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}

    template <typename T> bool get(T &value)
    {
        // A failed read leaves both the value and the position as they were. The bytes are copied
        // with memcpy because a field can start at any offset, aligned or not.
        if (m_bytes.size() - m_at < qsizetype(sizeof(T)))
            return false;
        T le;
        memcpy(&le, m_bytes.data() + m_at, sizeof le);
        value = qFromLittleEndian(le);
        m_at += sizeof le;
        return true;
    }

    bool getBytes(QByteArray &bytes)
    {
        quint32 count = 0;
        if (!get(count) || m_bytes.size() - m_at < qsizetype(count))
            return false;
        bytes = m_bytes.sliced(m_at, count).toByteArray();
        m_at += count;
        return true;
    }

    bool getText(QString &text)
    {
        quint32 count = 0;
        // Checked before the resize, so a wrong count cannot cause a huge allocation. Halving what
        // is left avoids doubling the count: with 7 bytes left, 3 units pass and 4 fail. The reads
        // in the loop below therefore cannot run out.
        if (!get(count) || (m_bytes.size() - m_at) / 2 < qsizetype(count))
            return false;
        text.resize(count);
        for (quint32 i = 0; i < count; ++i) {
            quint16 unit = 0;
            get(unit);
            text[i] = QChar(unit);
        }
        return true;
    }

    bool atEnd() const { return m_at == m_bytes.size(); }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

bool allZero(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char b) { return b == 0; });
}

bool readSnapshot(Reader &reader, Parsed &parsed)
{
    quint8 encoding = 0;
    quint8 cut = 0;
    quint64 device = 0, inode = 0;
    QByteArray title;
    JournalState &s = parsed.state;
    // Fields go straight into `parsed`, so a failure halfway leaves it partly filled; parse then
    // returns a fresh Parsed instead. Bytes left over after the text count as a failure too.
    if (!reader.get(parsed.lastChange) || !reader.get(encoding) || !reader.get(s.bytesNotRead) ||
        !reader.get(cut) || !reader.get(device) || !reader.get(inode) || !reader.getBytes(title) ||
        !reader.getText(s.text) || !reader.atEnd())
        return false;
    if (encoding >= documentEncodingCount || s.bytesNotRead < 0 || cut > 1)
        return false;
    s.encoding = DocumentEncoding(encoding);
    s.title = FilePath(title);
    if (cut)
        s.cutFile = FileIdentity{dev_t(device), ino_t(inode)};
    return true;
}

bool applyEdit(Reader &reader, Parsed &parsed)
{
    quint32 start = 0, removed = 0;
    QString inserted;
    if (!reader.get(parsed.lastChange) || !reader.get(start) || !reader.get(removed) ||
        !reader.getText(inserted) || !reader.atEnd())
        return false;
    QString &text = parsed.state.text;
    // The start is tested first so that the subtraction cannot wrap below zero. In a text of 10
    // units with start 8, at most 2 units can be removed.
    if (start > quint32(text.size()) || removed > quint32(text.size()) - start)
        return false;
    text.replace(start, removed, inserted);
    return true;
}

} // namespace

QByteArray header()
{
    QByteArray out(magic, sizeof magic);
    put<quint32>(out, version);
    return out;
}

QByteArray snapshotRecord(const JournalState &state, qint64 msecsSinceEpoch)
{
    // The 17 is the cut flag and the two eight-byte file numbers; each 4 is a length prefix. The
    // total only reserves memory, and the stored length comes from what was really appended.
    QByteArray out =
        startRecord(8 + 1 + 8 + 17 + 4 + state.title.native().size() + 4 + 2 * state.text.size());
    put<qint64>(out, msecsSinceEpoch);
    put<quint8>(out, quint8(state.encoding));
    put<qint64>(out, state.bytesNotRead);
    put<quint8>(out, state.cutFile ? 1 : 0);
    put<quint64>(out, state.cutFile ? quint64(state.cutFile->device) : 0);
    put<quint64>(out, state.cutFile ? quint64(state.cutFile->inode) : 0);
    putBytes(out, state.title.native());
    putText(out, state.text);
    return finish(std::move(out), Snapshot);
}

QByteArray editRecord(qint64 start, qint64 removed, QStringView inserted, qint64 msecsSinceEpoch)
{
    QByteArray out = startRecord(8 + 4 + 4 + 4 + 2 * inserted.size());
    put<qint64>(out, msecsSinceEpoch);
    put<quint32>(out, quint32(start));
    put<quint32>(out, quint32(removed));
    putText(out, inserted);
    return finish(std::move(out), Edit);
}

Parsed parse(QByteArrayView bytes)
{
    Parsed parsed;
    if (bytes.size() < headerSize || !std::equal(magic, magic + sizeof magic, bytes.begin()))
        return parsed;
    quint32 fileVersion = 0;
    memcpy(&fileVersion, bytes.data() + sizeof magic, 4);
    fileVersion = qFromLittleEndian(fileVersion);
    // A newer version gets its own status, before any record is looked at, so the caller can tell
    // it from damage.
    if (fileVersion > version) {
        parsed.status = Parsed::Status::NewerFormat;
        return parsed;
    }
    if (fileVersion != version)
        return parsed;

    bool haveSnapshot = false;
    qsizetype at = headerSize;
    while (at < bytes.size()) {
        const QByteArrayView rest = bytes.sliced(at);
        quint32 length = 0;
        quint32 sum = 0;
        if (rest.size() >= recordHeaderSize) {
            memcpy(&length, rest.data(), 4);
            memcpy(&sum, rest.data() + 4, 4);
            length = qFromLittleEndian(length);
            sum = qFromLittleEndian(sum);
        }
        // An unfinished last record: the journal ends before it.
        if (rest.size() < recordHeaderSize ||
            quint64(length) > quint64(rest.size() - recordHeaderSize))
            break;
        const QByteArrayView record = rest.first(recordHeaderSize + length);
        const bool intact = (crc32(record.first(4)) ^ crc32(record.sliced(8))) == sum;
        if (!intact) {
            const QByteArrayView after = rest.sliced(record.size());
            // A bad checksum is forgiven only when nothing follows the record, or when everything
            // from its start on is zero. Such a zeroed tail reads as a record of length 0 whose
            // checksum does not match, so it ends up here. The records read before it still count.
            if (after.isEmpty() || allZero(rest))
                break; // torn by a kill or a power cut while it was written
            return Parsed{};
        }
        Reader reader(record.sliced(recordHeaderSize));
        const quint8 type = quint8(record[8]);
        // A second snapshot, or an edit before the first snapshot, fails here and makes the whole
        // file damaged.
        const bool read = !haveSnapshot ? type == Snapshot && readSnapshot(reader, parsed)
                                        : type == Edit && applyEdit(reader, parsed);
        if (!read)
            return Parsed{};
        haveSnapshot = true;
        at += record.size();
    }
    // A header alone, or one followed only by a torn snapshot, gives no state to return.
    if (!haveSnapshot)
        return Parsed{};
    parsed.status = Parsed::Status::Readable;
    return parsed;
}

} // namespace JournalFormat
