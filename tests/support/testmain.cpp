// The main() of a test executable that holds several test classes (see testregistry.h).
// It takes Qt Test's usual command line: functions named on it run alone, in whichever
// class they are; -functions and -datatags list every class; an -o file receives the
// results of every class that ran.
#include "testregistry.h"

#include <QByteArrayList>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#if defined(QT_WIDGETS_LIB)
#include <QApplication>
using TestApplication = QApplication;
#elif defined(QT_GUI_LIB)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

std::vector<RegisteredTest> &registeredTests()
{
    static std::vector<RegisteredTest> tests;
    return tests;
}

namespace {

const QByteArrayList optionsWithValue = {
    "-o",           "-eventdelay",   "-keydelay",     "-mousedelay", "-maxwarnings",
    "-perfcounter", "-minimumvalue", "-minimumtotal", "-iterations", "-median"};
const QByteArrayList formatOptions = {"-txt",      "-csv",      "-junitxml", "-xml",
                                      "-lightxml", "-teamcity", "-tap"};

// The command line split into Qt Test's options (with their values) and the functions
// asked for ("name" or "name:data tag").
struct CommandLine
{
    QByteArray program;
    QByteArrayList options;
    QByteArrayList selectors;
};

CommandLine parse(int argc, char **argv)
{
    CommandLine line{argv[0], {}, {}};
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (!arg.startsWith('-')) {
            line.selectors << arg;
            continue;
        }
        line.options << arg;
        if (optionsWithValue.contains(arg) && i + 1 < argc)
            line.options << argv[++i];
    }
    return line;
}

QByteArray functionOf(const QByteArray &selector)
{
    return selector.split(':').first();
}

bool hasSlot(const QMetaObject &meta, const QByteArray &name)
{
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() == QMetaMethod::Slot && method.name() == name)
            return true;
    }
    return false;
}

// Runs one class with `args` (the program name first) and returns Qt Test's result.
int run(const RegisteredTest &test, QByteArrayList args)
{
    std::vector<char *> pointers;
    for (QByteArray &arg : args)
        pointers.push_back(arg.data());
    const std::unique_ptr<QObject> object = test.make();
    return QTest::qExec(object.get(), int(pointers.size()), pointers.data());
}

// Qt Test prints the listing of one class and then ends the process, so each class
// lists itself in a child process of its own.
int listEveryClass(const CommandLine &line, const QByteArray &listing)
{
    for (const RegisteredTest &test : registeredTests()) {
        std::fflush(stdout);
        const pid_t child = ::fork();
        if (child == 0)
            std::_Exit(run(test, {line.program, listing}));
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            return 1;
    }
    return 0;
}

// An -o option that writes to a file rather than to standard output.
struct FileOutput
{
    qsizetype valueIndex; // of "file,format" in CommandLine::options
    QString target;
    QByteArray format;
    QStringList parts; // one file per class that ran
};

std::vector<FileOutput> fileOutputs(const CommandLine &line)
{
    QByteArray plainFormat = "txt"; // of "-o file", set by the last format option
    for (const QByteArray &option : line.options) {
        if (formatOptions.contains(option))
            plainFormat = option.mid(1);
    }
    std::vector<FileOutput> outputs;
    for (qsizetype i = 0; i + 1 < line.options.size(); ++i) {
        if (line.options[i] != "-o")
            continue;
        // Qt Test splits the value at its first comma.
        const QByteArray value = line.options[++i];
        const qsizetype comma = value.indexOf(',');
        const QByteArray target = comma < 0 ? value : value.left(comma);
        if (target != "-")
            outputs.push_back(
                {i, QFile::decodeName(target), comma < 0 ? plainFormat : value.mid(comma + 1), {}});
    }
    return outputs;
}

// Joins what the classes wrote, as standard output shows it; an XML document keeps one
// declaration and gets one root around the classes' elements.
bool join(const FileOutput &output)
{
    const QByteArray root = output.format == "junitxml" ? "testsuites"
                            : output.format == "xml"    ? "TestCases"
                                                        : QByteArray();
    QByteArray joined;
    if (!root.isEmpty())
        joined = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + ">\n";
    for (const QString &part : output.parts) {
        QFile file(part);
        QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (!root.isEmpty() && text.startsWith("<?xml"))
            text.remove(0, text.indexOf('\n') + 1);
        joined += text;
    }
    if (!root.isEmpty())
        joined += "</" + root + ">\n";
    QFile file(output.target);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
        file.write(joined) == joined.size())
        return true;
    std::fprintf(stderr, "Could not write the results to %s: %s\n", qPrintable(output.target),
                 qPrintable(file.errorString()));
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    TestApplication application(argc, argv);
    const CommandLine line = parse(argc, argv);
    for (const QByteArray listing : {"-functions", "-datatags"}) {
        if (line.options.contains(listing))
            return listEveryClass(line, listing);
    }

    // Each class runs with the functions of its own that were asked for.
    std::vector<std::pair<const RegisteredTest *, QByteArrayList>> chosen;
    QByteArrayList unknown = line.selectors;
    for (const RegisteredTest &test : registeredTests()) {
        QByteArrayList own;
        for (const QByteArray &selector : line.selectors) {
            if (hasSlot(*test.meta, functionOf(selector))) {
                own << selector;
                unknown.removeAll(selector);
            }
        }
        if (line.selectors.isEmpty() || !own.isEmpty())
            chosen.emplace_back(&test, own);
    }
    for (const QByteArray &selector : unknown)
        std::fprintf(stderr, "Unknown test function: '%s'. Run with -functions for the list.\n",
                     selector.constData());
    if (!unknown.isEmpty())
        return 1;

    // Several classes would overwrite one another's file: each writes its own, then
    // they are joined.
    std::vector<FileOutput> outputs =
        chosen.size() > 1 ? fileOutputs(line) : std::vector<FileOutput>{};
    const QTemporaryDir parts;
    if (!outputs.empty() && !parts.isValid()) {
        std::fprintf(stderr, "No temporary folder for the results: %s\n",
                     qPrintable(parts.errorString()));
        return 1;
    }
    int failures = 0;
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        QByteArrayList options = line.options;
        for (std::size_t j = 0; j < outputs.size(); ++j) {
            const QString part = parts.filePath(QStringLiteral("%1-%2").arg(k).arg(j));
            outputs[j].parts << part;
            options[outputs[j].valueIndex] = QFile::encodeName(part) + ',' + outputs[j].format;
        }
        failures +=
            run(*chosen[k].first, QByteArrayList{line.program} + options + chosen[k].second);
    }
    for (const FileOutput &output : outputs) {
        if (!join(output))
            ++failures;
    }
    return std::min(failures, 127);
}
