#pragma once

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>

// Ends the run when a property of the code under test does not hold, naming it; libFuzzer
// then keeps the input that broke it.
#define FUZZ_CHECK(condition) ((condition) ? void() : fuzzFailed(#condition, __FILE__, __LINE__))

[[noreturn]] inline void fuzzFailed(const char *condition, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: %s does not hold\n", file, line, condition);
    std::abort();
}

// A name pattern for the temporary folder of a target that writes files: in memory where
// the system offers it, as every save syncs its file to the disk.
inline QString fuzzFolder()
{
    const QString memory = QStringLiteral("/dev/shm");
    const QString base = QFileInfo(memory).isWritable() ? memory : QDir::tempPath();
    return base + QStringLiteral("/tessera-fuzz-XXXXXX");
}

// The temporary folder of a target that writes files, made at its first use and kept for
// the whole run.
inline const QTemporaryDir &fuzzTemporaryFolder()
{
    static const QTemporaryDir *const folder = [] {
        const auto *made = new QTemporaryDir(fuzzFolder());
        FUZZ_CHECK(made->isValid());
        return made;
    }();
    return *folder;
}

// Removes `path` and everything below it, names that are not UTF-8 included; a target
// that makes files starts each input afresh with it.
inline void removeTree(const QByteArray &path)
{
    nftw(
        path.constData(),
        [](const char *entry, const struct stat *, int, struct FTW *) { return ::remove(entry); },
        8, FTW_DEPTH | FTW_PHYS);
}

// Reads a fuzzer's input piece by piece. When the input runs out every read gives zero
// or an empty result, so a target never has to check what is left.
class FuzzInput
{
public:
    FuzzInput(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    // Reads `bytes`, which must outlive the reader.
    static FuzzInput of(const QByteArray &bytes)
    {
        return {reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())};
    }

    bool atEnd() const { return m_pos >= m_size; }

    uint8_t byte() { return atEnd() ? 0 : m_data[m_pos++]; }

    uint16_t word() { return uint16_t(byte() | byte() << 8); }

    // A number from 0 to n - 1 (n > 0).
    size_t below(size_t n) { return (n <= 256 ? byte() : word()) % n; }

    // The next eight bytes as a double, bit for bit.
    double number()
    {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= uint64_t(byte()) << (8 * i);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // A length from the input (at most `max`), then that many bytes.
    QByteArray bytes(size_t max)
    {
        const size_t length = below(max + 1);
        const size_t n = std::min(length, m_size - std::min(m_pos, m_size));
        QByteArray result(reinterpret_cast<const char *>(m_data + m_pos), qsizetype(n));
        m_pos += n;
        return result;
    }

    // Everything not read yet.
    QByteArray rest()
    {
        const size_t from = std::min(m_pos, m_size);
        m_pos = m_size;
        return QByteArray(reinterpret_cast<const char *>(m_data + from), qsizetype(m_size - from));
    }

    // A length (at most `max` 16-bit units), then characters: most from `alphabet`, which
    // holds the characters that matter to the code under test, the others any 16-bit unit.
    QString text(size_t max, QStringView alphabet)
    {
        const size_t length = below(max + 1);
        QString result;
        for (size_t i = 0; i < length && !atEnd(); ++i) {
            const uint8_t b = byte();
            if (b < 0xF0 && !alphabet.isEmpty())
                result += alphabet[b % alphabet.size()];
            else
                result += QChar(word());
        }
        return result;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};
