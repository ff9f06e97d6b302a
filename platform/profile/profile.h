#pragma once

#include <QString>

// A private-profile (INI) file reader and writer that behaves like the Windows
// functions GetPrivateProfileStringA and WritePrivateProfileStringA, with the
// exceptions that keep data safe (no line ever broken by a value, values that come
// back exactly as written, the file replaced through a temporary file and a rename).
// Files are CP932 (UTF-16LE or UTF-8 when they open with that byte order mark, which is
// kept). Writers of one file take turns through an advisory lock beside it.

// The value of `key` in `section` of `file`, as a buffer of `bufferSize` bytes would hold
// it: at most bufferSize - 1 bytes of its CP932 form. `defaultValue` when the file,
// the section or the key is missing.
QString readProfileString(const QString &file, const QString &section, const QString &key,
                          const QString &defaultValue, int bufferSize);

// Stores `value` under `key` in `section` of `file`, creating the file, the section and
// the key's line as needed. Returns false when nothing was stored, which includes names
// and values that the file's encoding would not give back as they are.
bool writeProfileString(const QString &file, const QString &section, const QString &key,
                        const QString &value);

// Stores `value` again, as writeProfileString does, provided that `key` in `section` still
// reads as `value` through a buffer of `bufferSize` bytes (a missing key reading as
// empty): a value goes back as a reader was given it (cut, where the buffer cut it), and
// a change that another program made to the key since is kept. Returns false when
// nothing was stored, also when the key has changed.
bool rewriteProfileString(const QString &file, const QString &section, const QString &key,
                          const QString &value, int bufferSize);

// The characters of `value` that `file` cannot keep as they are, each once, in order:
// empty when writeProfileString would store the value (line breaks aside, which become
// spaces). Asking does not change the file.
QString profileCharactersNotKept(const QString &file, const QString &value);

// Creates `file` holding `bytes` unless a file is there already, in turn with the
// writers of the file, so that it never replaces what another program just wrote.
bool createProfileFile(const QString &file, const QByteArray &bytes);
