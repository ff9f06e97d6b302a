#include "journalformat.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <vector>

namespace JournalFormat {

namespace {

constexpr char magic[8] = {'t', 's', 'r', 'j', 'r', 'n', 'l', '\n'};
constexpr qsizetype headerSize = sizeof magic + 4;
// length of the payload, checksum, type
constexpr qsizetype recordHeaderSize = 4 + 4 + 1;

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

void putText(QByteArray &out, QStringView text)
{
    put<quint32>(out, quint32(text.size()));
    if (text.isEmpty())
        return; // an empty view may have no data to copy from
    const qsizetype at = out.size();
    out.resize(at + 2 * text.size());
    qToLittleEndian<quint16>(text.utf16(), text.size(), out.data() + at);
}

// The record's frame around a payload that starts at `out[recordHeaderSize]`.
QByteArray finish(QByteArray out, RecordType type)
{
    const quint32 length = quint32(out.size() - recordHeaderSize);
    const quint32 le = qToLittleEndian(length);
    memcpy(out.data(), &le, 4);
    out[8] = char(type);
    const quint32 sum = crc32(QByteArrayView(out).first(4)) ^ crc32(QByteArrayView(out).sliced(8));
    const quint32 sumLe = qToLittleEndian(sum);
    memcpy(out.data() + 4, &sumLe, 4);
    return out;
}

QByteArray startRecord(qsizetype payloadSize)
{
    QByteArray out;
    out.reserve(recordHeaderSize + payloadSize);
    out.append(recordHeaderSize, '\0');
    return out;
}

// Reads the payload of one record; every read past its end fails.
class Reader
{
public:
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}

    template <typename T> bool get(T &value)
    {
        if (m_bytes.size() - m_at < qsizetype(sizeof(T)))
            return false;
        T le;
        memcpy(&le, m_bytes.data() + m_at, sizeof le);
        value = qFromLittleEndian(le);
        m_at += sizeof le;
        return true;
    }

    bool getBytes(QByteArray &bytes, qint64 longest)
    {
        quint32 count = 0;
        if (!get(count) || count > longest || m_bytes.size() - m_at < qsizetype(count))
            return false;
        bytes = m_bytes.sliced(m_at, count).toByteArray();
        m_at += count;
        return true;
    }

    // A text as it stands in the record: `count` 16-bit units, little-endian, at `units`.
    bool getUnits(const char *&units, quint32 &count)
    {
        if (!get(count) || (m_bytes.size() - m_at) / 2 < qsizetype(count))
            return false;
        units = m_bytes.data() + m_at;
        m_at += 2 * qsizetype(count);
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

// The text while its edits are replayed: a treap of pieces of the journal's own bytes,
// in the order they stand in the text, each node also knowing the length of its subtree.
// An edit splits the treap at its two ends, drops what lies between and puts the
// inserted piece in, at a cost of the logarithm of the pieces, never of the length of
// the text; the text itself is put together once, at the end. (Replacing in a QString
// for each edit costs edits × length: seconds at start-up for a long text typed into here
// and there.)
class PieceText
{
public:
    // The journal is at most largestJournal bytes, so offsets and lengths fit 32 bits.
    explicit PieceText(const char *base) : m_base(base) {}

    qint64 size() const { return total(m_root); }

    void insertAtEnd(const char *units, quint32 count)
    {
        m_root = merge(m_root, piece(units, count));
    }

    // `start` + `removed` <= size().
    void replace(quint32 start, quint32 removed, const char *units, quint32 count)
    {
        int left = -1, middle = -1, right = -1;
        split(m_root, start, left, right);
        split(right, removed, middle, right);
        m_root = merge(merge(left, piece(units, count)), right);
    }

    QString text() const
    {
        QString text(size(), Qt::Uninitialized);
        char16_t *out = reinterpret_cast<char16_t *>(text.data());
        // In order, keeping its own stack: the treap is shallow only with high likelihood.
        std::vector<int> path;
        for (int at = m_root; at >= 0 || !path.empty();) {
            if (at >= 0) {
                path.push_back(at);
                at = m_nodes[at].left;
                continue;
            }
            const Node &node = m_nodes[path.back()];
            path.pop_back();
            qFromLittleEndian<quint16>(m_base + node.offset, node.length, out);
            out += node.length;
            at = node.right;
        }
        return text;
    }

private:
    struct Node
    {
        quint32 offset; // of the piece's first unit in the journal
        quint32 length; // in units
        quint32 total;  // the units of the subtree
        quint32 priority;
        int left = -1;
        int right = -1;
    };

    quint32 total(int node) const { return node < 0 ? 0 : m_nodes[node].total; }

    void update(int node)
    {
        Node &n = m_nodes[node];
        n.total = total(n.left) + n.length + total(n.right);
    }

    int piece(const char *units, quint32 count)
    {
        if (count == 0)
            return -1;
        return add(quint32(units - m_base), count, nextPriority());
    }

    int add(quint32 offset, quint32 length, quint32 priority)
    {
        m_nodes.push_back({offset, length, length, priority});
        return int(m_nodes.size() - 1);
    }

    quint32 nextPriority()
    {
        // xorshift32: any spread of priorities keeps the treap shallow.
        m_seed ^= m_seed << 13;
        m_seed ^= m_seed >> 17;
        m_seed ^= m_seed << 5;
        return m_seed;
    }

    // `left` takes the first `at` units of `node`, `right` the rest; a piece that
    // straddles `at` is cut in two.
    void split(int node, quint32 at, int &left, int &right)
    {
        if (node < 0) {
            left = right = -1;
            return;
        }
        const quint32 before = total(m_nodes[node].left);
        const quint32 length = m_nodes[node].length;
        if (at <= before) {
            int inner = -1;
            split(m_nodes[node].left, at, left, inner);
            m_nodes[node].left = inner;
            right = node;
        } else if (at >= before + length) {
            int inner = -1;
            split(m_nodes[node].right, at - before - length, inner, right);
            m_nodes[node].right = inner;
            left = node;
        } else {
            // The tail keeps the node's priority, which no node below it exceeds.
            const quint32 cut = at - before;
            const int tail =
                add(m_nodes[node].offset + 2 * cut, length - cut, m_nodes[node].priority);
            m_nodes[tail].right = m_nodes[node].right;
            update(tail);
            m_nodes[node].right = -1;
            m_nodes[node].length = cut;
            left = node;
            right = tail;
        }
        update(node);
    }

    int merge(int left, int right)
    {
        if (left < 0 || right < 0)
            return left < 0 ? right : left;
        if (m_nodes[left].priority >= m_nodes[right].priority) {
            m_nodes[left].right = merge(m_nodes[left].right, right);
            update(left);
            return left;
        }
        m_nodes[right].left = merge(left, m_nodes[right].left);
        update(right);
        return right;
    }

    const char *m_base;
    std::vector<Node> m_nodes;
    int m_root = -1;
    quint32 m_seed = 2463534242u;
};

bool readSnapshot(Reader &reader, quint32 fileVersion, Parsed &parsed, PieceText &text)
{
    quint8 encoding = 0;
    quint8 cut = 0;
    quint64 device = 0, inode = 0;
    quint8 stamped = 0;
    quint64 stampDevice = 0, stampInode = 0;
    qint64 stampSize = 0, stampModified = 0;
    QByteArray title;
    const char *units = nullptr;
    quint32 count = 0;
    JournalState &s = parsed.state;
    if (!reader.get(parsed.lastChange) || !reader.get(encoding) || !reader.get(s.bytesNotRead) ||
        !reader.get(cut) || !reader.get(device) || !reader.get(inode))
        return false;
    if (fileVersion >= 2 &&
        (!reader.get(stamped) || !reader.get(stampDevice) || !reader.get(stampInode) ||
         !reader.get(stampSize) || !reader.get(stampModified)))
        return false;
    if (!reader.getBytes(title, longestTitle) || !reader.getUnits(units, count) || !reader.atEnd())
        return false;
    if (encoding >= documentEncodingCount || s.bytesNotRead < 0 || cut > 1 || stamped > 1 ||
        count > longestText)
        return false;
    s.encoding = DocumentEncoding(encoding);
    s.title = FilePath(title);
    if (cut)
        s.cutFile = FileIdentity{dev_t(device), ino_t(inode)};
    if (stamped)
        s.fileAsRead = FileStamp{{dev_t(stampDevice), ino_t(stampInode)}, stampSize, stampModified};
    text.insertAtEnd(units, count);
    return true;
}

bool applyEdit(Reader &reader, Parsed &parsed, PieceText &text)
{
    quint32 start = 0, removed = 0;
    const char *units = nullptr;
    quint32 count = 0;
    if (!reader.get(parsed.lastChange) || !reader.get(start) || !reader.get(removed) ||
        !reader.getUnits(units, count) || !reader.atEnd())
        return false;
    const qint64 size = text.size();
    if (start > size || removed > size - start || size - removed + count > longestText)
        return false;
    text.replace(start, removed, units, count);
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
    QByteArray out = startRecord(8 + 1 + 8 + 17 + 33 + 4 + state.title.native().size() + 4 +
                                 2 * state.text.size());
    put<qint64>(out, msecsSinceEpoch);
    put<quint8>(out, quint8(state.encoding));
    put<qint64>(out, state.bytesNotRead);
    put<quint8>(out, state.cutFile ? 1 : 0);
    put<quint64>(out, state.cutFile ? quint64(state.cutFile->device) : 0);
    put<quint64>(out, state.cutFile ? quint64(state.cutFile->inode) : 0);
    const FileStamp stamp = state.fileAsRead.value_or(FileStamp{});
    put<quint8>(out, state.fileAsRead ? 1 : 0);
    put<quint64>(out, quint64(stamp.identity.device));
    put<quint64>(out, quint64(stamp.identity.inode));
    put<qint64>(out, stamp.size);
    put<qint64>(out, stamp.modifiedNs);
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
    if (bytes.size() < headerSize || bytes.size() > largestJournal ||
        !std::equal(magic, magic + sizeof magic, bytes.begin()))
        return parsed;
    quint32 fileVersion = 0;
    memcpy(&fileVersion, bytes.data() + sizeof magic, 4);
    fileVersion = qFromLittleEndian(fileVersion);
    if (fileVersion > version) {
        parsed.status = Parsed::Status::NewerFormat;
        return parsed;
    }
    if (fileVersion < 1)
        return parsed;

    PieceText text(bytes.data());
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
            if (after.isEmpty() || allZero(rest))
                break; // torn by a kill or a power cut while it was written
            return Parsed{};
        }
        Reader reader(record.sliced(recordHeaderSize));
        const quint8 type = quint8(record[8]);
        const bool read = !haveSnapshot
                              ? type == Snapshot && readSnapshot(reader, fileVersion, parsed, text)
                              : type == Edit && applyEdit(reader, parsed, text);
        if (!read)
            return Parsed{};
        haveSnapshot = true;
        at += record.size();
    }
    if (!haveSnapshot)
        return Parsed{};
    parsed.state.text = text.text();
    parsed.status = Parsed::Status::Readable;
    return parsed;
}

} // namespace JournalFormat
