// The main of a fuzz target in a build without libFuzzer: runs the target over the files
// it is given (folders: every file in them), then over `-runs=N` variations of them, each
// made by a few random changes from a fixed seed, so a test run is the same every time.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) __attribute__((weak));
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

// The input being run, kept in a file when the run fails, as libFuzzer does.
const QByteArray *current = nullptr;
QByteArray failedInputPath;

void keepFailedInput()
{
    if (!current)
        return;
    const int fd = ::open(failedInputPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        if (::write(fd, current->constData(), size_t(current->size())) == current->size())
            ::write(STDERR_FILENO, "the failed input is in ", 23);
        ::write(STDERR_FILENO, failedInputPath.constData(), size_t(failedInputPath.size()));
        ::write(STDERR_FILENO, "\n", 1);
        ::close(fd);
    }
    current = nullptr;
}

void run(const QByteArray &input)
{
    // A copy of its own, so that reading past the input is caught.
    const QByteArray copy(input.constData(), input.size());
    current = &copy;
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(copy.constData()),
                           size_t(copy.size()));
    current = nullptr;
}

QByteArray varied(QByteArray input, const QList<QByteArray> &inputs, QRandomGenerator &random)
{
    const int changes = random.bounded(1, 6);
    for (int c = 0; c < changes; ++c) {
        const qsizetype at = input.isEmpty() ? 0 : random.bounded(int(input.size()));
        switch (random.bounded(5)) {
        case 0: // change a byte
            if (!input.isEmpty())
                input[at] = char(random.bounded(256));
            break;
        case 1: // put in a byte
            input.insert(at, char(random.bounded(256)));
            break;
        case 2: // take out a few bytes
            input.remove(at, random.bounded(1, 9));
            break;
        case 3: { // put in a piece of another input
            const QByteArray &other = inputs[random.bounded(int(inputs.size()))];
            if (!other.isEmpty()) {
                const int from = random.bounded(int(other.size()));
                input.insert(at, other.mid(from, random.bounded(1, 65)));
            }
            break;
        }
        default: // repeat a piece
            input.insert(at, input.mid(at, random.bounded(1, 17)).repeated(random.bounded(2, 9)));
            break;
        }
    }
    return input;
}

} // namespace

int main(int argc, char **argv)
{
    failedInputPath = QFile::encodeName(QDir::currentPath()) + '/' +
                      QFileInfo(QFile::decodeName(argv[0])).fileName().toLocal8Bit() +
                      "-failed-input";
    std::signal(SIGABRT, [](int) { keepFailedInput(); });
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(keepFailedInput);
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);

    long runs = 0;
    QList<QByteArray> inputs;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-runs=", 6) == 0) {
            runs = std::atol(argv[i] + 6);
            continue;
        }
        const QFileInfo info(QFile::decodeName(argv[i]));
        QStringList files;
        if (info.isDir()) {
            for (const QString &name : QDir(info.filePath()).entryList(QDir::Files, QDir::Name))
                files << info.filePath() + u'/' + name;
        } else {
            files << info.filePath();
        }
        for (const QString &path : std::as_const(files)) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
                return 1;
            }
            inputs << file.readAll();
        }
    }
    if (inputs.isEmpty()) {
        std::fprintf(stderr, "no inputs\n");
        return 1;
    }
    for (const QByteArray &input : std::as_const(inputs))
        run(input);
    QRandomGenerator random(7);
    for (long i = 0; i < runs; ++i)
        run(varied(inputs[random.bounded(int(inputs.size()))], inputs, random));
    std::printf("%lld inputs and %ld variations ran\n", qlonglong(inputs.size()), runs);
    return 0;
}
