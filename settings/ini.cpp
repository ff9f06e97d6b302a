/*
 * Ties the profile functions to the Data.ini of one folder; it holds only the folder, so each call
 * goes through to those functions.
 */
#include "ini.h"

#include "platform/profile/profile.h"

namespace {
// GetPrivateProfileStringA's result buffer in the original program: 254 bytes and a NUL.
constexpr int valueBufferBytes = 255;
} // namespace

Ini::Ini(QString folder) : m_folder(std::move(folder))
{
    // Without the separator a folder "a/b" would give "a/bData.ini".
    if (!m_folder.endsWith(u'/'))
        m_folder += u'/';
}

QString Ini::filePath() const
{
    return m_folder + QStringLiteral("Data.ini");
}

QString Ini::GetIniValue(const QString &section, const QString &key) const
{
    return readProfileString(filePath(), section, key, QString(), valueBufferBytes);
}

// Const because the object itself does not change, so holders of a const Ini can write too.
qint32 Ini::SetIniValue(const QString &section, const QString &key, const QString &value) const
{
    return writeProfileString(filePath(), section, key, value) ? 1 : 0;
}

qint32 Ini::rewriteIniValue(const QString &section, const QString &key, const QString &value) const
{
    return rewriteProfileString(filePath(), section, key, value, valueBufferBytes) ? 1 : 0;
}

QString Ini::unstorableCharacters(const QString &value) const
{
    return profileCharactersNotKept(filePath(), value);
}
