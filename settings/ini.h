#pragma once

#include <QString>

// Module ini: the only code that reads and writes Data.ini, one value per call, with no
// cache. The folder it works in is given (the settings folder in the program, a
// temporary folder in tests).
class Ini
{
public:
    explicit Ini(QString folder);

    QString filePath() const;

    // The stored value (at most 254 bytes of its CP932 form), or "" when the file,
    // the section or the key is missing.
    QString GetIniValue(const QString &section, const QString &key) const;
    // Nonzero when the value was stored. Callers ignore it, as a failed write is not
    // reported.
    qint32 SetIniValue(const QString &section, const QString &key, const QString &value) const;
    // Writes back a value as GetIniValue gave it, as SetIniValue would, unless the key
    // no longer reads so: a change another window saved since stays. Nonzero when stored.
    qint32 rewriteIniValue(const QString &section, const QString &key, const QString &value) const;
    // The characters of `value` that Data.ini cannot keep as they are (each once), which
    // SetIniValue would refuse; empty when the value can be stored.
    QString unstorableCharacters(const QString &value) const;

private:
    QString m_folder;
};
