/*
 * Turns the arguments into an action and a list of files, supplies the texts for help, version and
 * misuse, and starts detached copies of the program. Parsing looks at the disk only through the
 * exists callback, and only when there are two or more arguments. Each copy is started through two
 * forks, and a pipe tells whether it got going.
 */
#include "commandline.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

CommandLine parseCommandLine(const QByteArrayList &arguments,
                             const std::function<bool(const FilePath &)> &exists)
{
    CommandLine line;
    if (arguments.size() > 1) {
        // The arguments "my" and "file.txt" become the one file "my file.txt" if that exists and
        // "my" does not. This is settled before any option is looked at.
        const FilePath joined(arguments.join(' '));
        if (exists(joined) && !exists(FilePath(arguments.first()))) {
            line.files = {joined};
            return line;
        }
    }
    bool options = true;
    for (const QByteArray &argument : arguments) {
        if (options && argument == "--") {
            options = false;
        } else if (options && (argument == "--help" || argument == "-h")) {
            return {CommandLine::Action::Help, {}, {}};
        } else if (options && argument == "--version") {
            return {CommandLine::Action::Version, {}, {}};
        } else if (options && argument.size() > 1 && argument.startsWith('-')) {
            return {CommandLine::Action::Misused, {}, QString::fromUtf8(argument)};
        } else if (!argument.isEmpty()) {
            // A lone "-" also counts as a file name, while empty arguments are dropped.
            line.files << FilePath(argument);
        }
    }
    return line;
}

QString commandLineHelp()
{
    return u"使い方: tessera [オプション] [ファイル...]\n"
           u"日本語の文章を書くための、書き込み支援つきのテキストエディターです。\n"
           u"最初のファイルをこのウィンドウで開き、ほかのファイルはそれぞれ別のウィンドウで"
           u"開きます。\n\n"
           u"  -h, --help     この説明を表示して終了します\n"
           u"      --version  版を表示して終了します\n"
           u"  --             これより後の引数は、「-」で始まってもファイル名とします\n"_s;
}

QString commandLineVersion()
{
    return u"tessera " TESSERA_VERSION u"\n"_s;
}

QString commandLineMisuse(const CommandLine &line)
{
    return u"tessera: 不明なオプションです: %1\n"
           u"「-」で始まる名前のファイルは「tessera -- %1」で開けます。"
           u"詳しくは「tessera --help」をご覧ください。\n"_s.arg(line.misuse);
}

namespace {

// This program's own file, as the system started it.
QByteArray programFile()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    // readlink adds no terminating null, so the length has to be passed on.
    return length > 0 ? QByteArray(path, length) : QByteArray();
}

} // namespace

bool openInCopies(const QList<FilePath> &files, QString *error)
{
    const QByteArray program = programFile();
    if (program.isEmpty()) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    for (const FilePath &file : files) {
        // The copy runs in a grandchild that init adopts, so that none is left waiting
        // for this program to collect it. The pipe brings back the reason exec failed.
        int report[2];
        // A successful exec closes the copy's write end through O_CLOEXEC, so the read below meets
        // end of file instead of an error number.
        if (pipe2(report, O_CLOEXEC) != 0) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        const pid_t child = fork();
        if (child == 0) {
            setsid();
            const pid_t copy = fork();
            if (copy == 0) {
                // The "--" keeps the copy from taking a file name that starts with "-" as an
                // option.
                const char *argv[] = {program.constData(), "--", file.c_str(), nullptr};
                execv(program.constData(), const_cast<char **>(argv));
            }
            // A copy of 0 gets here only when execv has failed, and -1 means the second fork
            // failed.
            if (copy <= 0) {
                const int failed = errno;
                (void)!write(report[1], &failed, sizeof failed);
            }
            // _exit leaves out the exit handlers and buffered output inherited from the parent.
            _exit(0);
        }
        // While the parent held this end open, the read could never meet end of file.
        close(report[1]);
        int failed = child < 0 ? errno : 0;
        if (child > 0) {
            waitpid(child, nullptr, 0);
            if (read(report[0], &failed, sizeof failed) != sizeof failed)
                failed = 0;
        }
        close(report[0]);
        if (failed != 0) {
            *error = QString::fromLocal8Bit(std::strerror(failed));
            // Copies already started keep running; the remaining files are not tried.
            return false;
        }
    }
    return true;
}
