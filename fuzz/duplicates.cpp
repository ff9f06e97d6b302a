/*
 * Loads a tab-separated table of code pairs once and uses it to compare two byte strings while
 * tolerating the replacements it lists. The comparison walks both strings in step, one byte where
 * they agree and two where a listed code was replaced. A table that cannot be read or has an
 * unexpected size aborts the process, so no comparison runs on a partial one.
 */
#include "duplicates.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

const DuplicateCodes &duplicateCodes()
{
    static const DuplicateCodes codes = [] {
        DuplicateCodes table;
        QFile file(QStringLiteral(TESSERA_CP932_DUPLICATES));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", TESSERA_CP932_DUPLICATES);
            std::abort();
        }
        while (!file.atEnd()) {
            const QList<QByteArray> fields = file.readLine().trimmed().split('\t');
            bool isCode = false, isBack = false;
            // A missing column gives an empty array, which fails to parse, so short lines are
            // skipped as well.
            const uint code = fields.value(0).toUInt(&isCode, 16);
            const uint back = fields.value(3).toUInt(&isBack, 16);
            if (isCode && isBack) // the comment and the heading are no rows
                table.insert(quint16(code), quint16(back));
        }
        if (table.size() != 398) {
            std::fprintf(stderr, "%s holds %lld codes, not 398\n", TESSERA_CP932_DUPLICATES,
                         qlonglong(table.size()));
            std::abort();
        }
        return table;
    }();
    return codes;
}

bool sameButDuplicates(QByteArrayView original, QByteArrayView written)
{
    const DuplicateCodes &codes = duplicateCodes();
    const auto at = [](QByteArrayView bytes, qsizetype i) { return quint8(bytes[i]); };
    qsizetype i = 0, j = 0;
    while (i < original.size() && j < written.size()) {
        // No duplicate shares its first byte with the code written for it, so equal
        // bytes never hide a replaced code.
        if (original[i] == written[j]) {
            ++i;
            ++j;
            continue;
        }
        // A replacement takes two bytes on both sides, so a difference at a final byte cannot be
        // one.
        if (i + 1 >= original.size() || j + 1 >= written.size())
            return false;
        const auto code = [&](QByteArrayView bytes, qsizetype k) {
            return quint16(at(bytes, k) << 8 | at(bytes, k + 1));
        };
        const auto found = codes.constFind(code(original, i));
        if (found == codes.constEnd())
            return false;
        // Right behind a kept byte another duplicate of the character may stand in.
        const quint16 w = code(written, j);
        // If A and B both map to C, an original A may be written as C or as B.
        if (*found != w && codes.value(w) != *found)
            return false;
        i += 2;
        j += 2;
    }
    // Bytes left over on either side mean something was added or dropped.
    return i == original.size() && j == written.size();
}
