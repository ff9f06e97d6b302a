#pragma once

#include "platform/files/filepath.h"

#include <QByteArrayList>
#include <QList>
#include <QString>

#include <functional>

// What the command line asks for. Each argument names one file, byte for byte; --help
// and --version answer and end, and "--" ends the options, so that a name may start with
// "-". A name with blanks given unquoted still opens where the arguments joined by single
// spaces name an existing file and the first alone does not.
struct CommandLine
{
    enum class Action { Edit, Help, Version, Misused };

    Action action = Action::Edit;
    // The first is opened in this program's window, each further one in a copy of the
    // program of its own.
    QList<FilePath> files;
    QString misuse; // what is wrong, for Misused
};

CommandLine parseCommandLine(
    const QByteArrayList &arguments,
    const std::function<bool(const FilePath &)> &exists = [](const FilePath &path) {
        return fileExists(path, Links::Followed);
    });

// The texts printed for --help and --version, and for a misused command line.
QString commandLineHelp();
QString commandLineVersion();
QString commandLineMisuse(const CommandLine &line);

// Starts a copy of this program for each file, detached from this one. False, with the
// system's reason, when one could not be started.
bool openInCopies(const QList<FilePath> &files, QString *error);
