// File names as the file dialog maps them: each entry of a folder, named with any bytes,
// is found again from the name it shows as, unless another entry shows the same way, when
// the name finds none (never the wrong one). Paths convert to text and file:// URIs and
// back byte for byte.

#include "fuzzinput.h"

#include "platform/files/filepath.h"

#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    // A fresh folder of up to eight entries for each input.
    const FilePath top = FilePath::fromText(fuzzTemporaryFolder().path());
    const FilePath here = top.child("names");
    removeTree(here.native());
    FUZZ_CHECK(mkdir(here.c_str(), 0700) == 0);
    QByteArrayList names;
    for (int i = in.below(9); i > 0; --i) {
        QByteArray name = in.bytes(12);
        name.replace('/', '_').replace('\0', '_');
        if (name.isEmpty() || name == "." || name == ".." || names.contains(name))
            continue;
        const int fd = ::open(here.child(name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0)
            continue; // too long for the file system, say
        ::close(fd);
        names << name;
    }

    for (const QByteArray &name : names) {
        const FilePath entry = here.child(name);
        const QString shown = FilePath::shownName(name);
        qsizetype alike = 0;
        for (const QByteArray &other : names)
            alike += FilePath::shownName(other) == shown;
        const FilePath found = here.childShownAs(shown);
        FUZZ_CHECK(alike == 1 ? found == entry : found.isEmpty());
        FUZZ_CHECK(FilePath::fromDisplayName(entry.displayName()) == found);

        FUZZ_CHECK(FilePath::fromText(entry.text()) == entry);
        FUZZ_CHECK(FilePath::fromFileUri(entry.fileUri()) == entry);
    }
    return 0;
}
