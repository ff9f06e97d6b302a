#pragma once

#include "platform/files/filepath.h"

#include <sys/types.h>

// The new file that a save writes beside the file it replaces, before renaming it over
// that file. Where the file system allows, the file has no name until it is complete, so
// that a save killed while writing leaves nothing; it is then named just before the
// rename. Its name, ".NAME.tessera-RANDOM.tmp" (".tessera-RANDOM.tmp" where NAME is too
// long), is this program's own, and the file is locked for as long as its save lives, so
// that a later save into the folder can tell what a killed save left from a live one.
class TemporaryFile
{
public:
    enum class Kind { Unnamed, Named };

    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;
    // Closes the file, and removes it unless it has replaced its target.
    ~TemporaryFile();

    // Opens a new file of `kind` in the folder of `target`, created with `mode` (the
    // umask applies). False with errno set; EOPNOTSUPP when the file system cannot make
    // an unnamed file.
    bool create(const FilePath &target, Kind kind, mode_t mode);
    int fd() const { return m_fd; }

    // Names the file (an unnamed one; a named one has its name) and renames it over
    // `target`. False with errno set, and `*linking` set when it was the naming that
    // failed.
    bool replace(const FilePath &target, bool *linking);
    // Closes the file; false with errno set when closing reports an error.
    bool close();

private:
    bool linkIn(const FilePath &target);

    int m_fd = -1;
    QByteArray m_name; // empty while the file has no name
    bool m_replaced = false;
};

// Removes from `folder` the temporary files of this program that killed saves left: the
// writer's own regular files of its pattern that no live save holds.
void removeStaleTemporaries(const FilePath &folder);
