/*
 * Prepares fixture files, folders and permissions for the tests and reads back the results.
 */
#include "testhelpers.h"

#include "tests/support/otheruser.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <unistd.h>

QString esc(int b)
{
    // Byte 0x90 becomes U+DC90, a lone low surrogate, which well-formed text does not contain.
    return QString(QChar(0xDC00 + b));
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so callers must check existence separately
    // where it matters.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the fixture %s", qPrintable(path));
    file.write(bytes);
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

void openToOthers(const QString &folder)
{
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadOther | QFile::ExeOther));
}

void giveToOtherUser(const QString &path)
{
    // Only root can hand a file to another user; otherwise the owner stays as it is.
    if (geteuid() == 0) {
        const passwd *nobody = AsOtherUser::nobody();
        QVERIFY(nobody);
        QCOMPARE(chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    }
}
