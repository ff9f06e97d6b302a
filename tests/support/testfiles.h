#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <ftw.h>
#include <stdio.h>

// The whole file at `path`, or "<missing>" when it cannot be read.
inline QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Writes `bytes` as the file at `path`; the test fails when that is not possible.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A temporary folder that goes with everything in it, names that are not UTF-8 included:
// QTemporaryDir removes only the names that it can spell.
class TemporaryFolder : public QTemporaryDir
{
public:
    ~TemporaryFolder()
    {
        if (isValid())
            nftw(
                QFile::encodeName(path()).constData(),
                [](const char *entry, const struct stat *, int, FTW *) { return ::remove(entry); },
                16, FTW_DEPTH | FTW_PHYS);
    }
};
