// The command line: any arguments give one action, the files are the arguments' own bytes,
// and a name starting with "-" is a file only after "--" (or as the whole name joined).

#include "fuzzinput.h"

#include "app/commandline.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    // Arguments are NUL-separated runs of the input; the existing files a set of them.
    QByteArrayList arguments =
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0');
    arguments.removeLast();
    QByteArrayList existing;
    for (const QByteArray &argument : arguments) {
        if (in.byte() & 1)
            existing << argument;
    }
    if (in.byte() & 1)
        existing << arguments.join(' ');
    const CommandLine line = parseCommandLine(
        arguments, [&](const FilePath &path) { return existing.contains(path.native()); });

    const qsizetype end = arguments.indexOf("--");
    const QByteArrayList options = end < 0 ? arguments : arguments.first(end);
    switch (line.action) {
    case CommandLine::Action::Help:
        FUZZ_CHECK(options.contains("--help") || options.contains("-h"));
        FUZZ_CHECK(line.files.isEmpty());
        break;
    case CommandLine::Action::Version:
        FUZZ_CHECK(options.contains("--version"));
        break;
    case CommandLine::Action::Misused:
        FUZZ_CHECK(std::any_of(options.cbegin(), options.cend(), [&](const QByteArray &option) {
            return option.startsWith('-') && QString::fromUtf8(option) == line.misuse;
        }));
        break;
    case CommandLine::Action::Edit:
        if (line.files.size() == 1 && line.files.first().native() == arguments.join(' ') &&
            arguments.size() > 1) {
            FUZZ_CHECK(existing.contains(arguments.join(' ')));
            break;
        }
        for (const FilePath &file : line.files) {
            FUZZ_CHECK(!file.isEmpty() && arguments.contains(file.native()));
            const bool dashed = file.native().startsWith('-') && file.native() != "-";
            FUZZ_CHECK(!dashed || (end >= 0 && arguments.lastIndexOf(file.native()) > end));
        }
        break;
    }
    return 0;
}
