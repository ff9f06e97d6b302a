#!/usr/bin/env python3
"""Fails when a source folder includes a folder it may not use, or when platform/ reaches
for a Qt module other than Core. platform/ is four rooms, each a folder of its own that
may use only the rooms below it. Every library exports the source root as its include path,
so such an include compiles and links; only this check keeps the layering.

Usage: check_arrows.py ROOT QTCORE_INCLUDE_DIR
Prints one line per violation (file:line: what) and exits 1 if there is any."""

import os
import re
import sys

# The rooms of platform/, lowest first: the text encodings; files, which use them; and the
# profile file and the recovery journal, which use both.
ENCODINGS, FILES = "platform/encodings", "platform/files"
PROFILE, JOURNAL = "platform/profile", "platform/journal"
PLATFORM = {ENCODINGS, FILES, PROFILE, JOURNAL}
# What each folder may include besides itself. The edit box interface lives in common/.
ALLOWED = {
    ENCODINGS: set(),
    FILES: {ENCODINGS},
    PROFILE: {FILES, ENCODINGS},
    JOURNAL: {FILES, ENCODINGS},
    "common": PLATFORM,
    "settings": {"common"} | PLATFORM,
    "aids": {"common"},
    "readme": {"common"},
    "app": {"common", "settings", "aids", "readme"} | PLATFORM,
}
# Test harnesses use what they test and its helpers; nothing may include them.
HARNESSES = {"tests", "bench", "fuzz"}
# The only Qt module platform/ may use, in includes and in its link line.
PLATFORM_QT_MODULE = "QtCore"

SOURCE_SUFFIXES = (".h", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
QT_LINK = re.compile(r"\bQt6?::(\w+)")


def folder_named(parts):
    """The folder of the layering that a path (split in its parts) lies in: its top folder,
    or for platform/ the room below it; None for a top folder the layering does not know."""
    top = parts[0]
    if top == "platform":
        return "platform/" + parts[1] if len(parts) > 2 else "platform"
    return top if top in ALLOWED or top in HARNESSES else None


def folder_of(root, path):
    """The folder of the tree that holds `path`, or None outside the tree."""
    relative = os.path.relpath(os.path.normpath(path), root)
    if relative.startswith(".."):
        return None
    return folder_named(relative.split(os.sep))


def included_folder(root, source, name, quoted):
    """The folder an include reaches, found as the compiler finds it: a quoted name
    beside the including file first, then under the source root."""
    beside = os.path.join(os.path.dirname(source), name)
    candidates = ([beside] if quoted else []) + [os.path.join(root, name)]
    for candidate in candidates:
        if os.path.isfile(candidate):
            return folder_of(root, candidate)
    # Not there (yet): judge a relative path where it points, a rooted one by its top.
    if quoted and name.startswith("."):
        return folder_of(root, beside)
    if "/" in name:
        return folder_named(name.split("/"))
    return None  # a system or Qt header, or a file generated beside the source


def qt_modules_of(qt_root, name):
    """The Qt modules that provide the header `name`, empty when it is not Qt's."""
    top = name.split("/")[0]
    if "/" in name:
        return {top} if top.startswith("Qt") and os.path.isdir(os.path.join(qt_root, top)) else set()
    if name[:1] not in ("Q", "q"):
        return set()
    return {
        module
        for module in os.listdir(qt_root)
        if module.startswith("Qt") and os.path.isfile(os.path.join(qt_root, module, name))
    }


def source_files(root, folder):
    for directory, _, names in os.walk(os.path.join(root, folder)):
        for name in sorted(names):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(directory, name)


def unknown_folders(root):
    """Folders holding C++ sources that the table does not name, whose includes would go
    unchecked: top folders, and in platform/ sources outside its rooms. Build folders
    (build*/) and hidden ones are not the tree's own."""
    for top in sorted(os.listdir(root)):
        if top in ALLOWED or top in HARNESSES or top.startswith((".", "build")):
            continue
        if top == "platform":
            yield from unknown_rooms(root)
        elif os.path.isdir(os.path.join(root, top)) and next(source_files(root, top), None):
            yield f"{top}/: a source folder the layering does not name"


def unknown_rooms(root):
    platform = os.path.join(root, "platform")
    for name in sorted(os.listdir(platform)):
        path = os.path.join(platform, name)
        if os.path.isfile(path) and name.endswith(SOURCE_SUFFIXES):
            yield f"platform/{name}: a source outside the rooms of platform/"
        elif os.path.isdir(path) and f"platform/{name}" not in ALLOWED and next(
                source_files(root, f"platform/{name}"), None):
            yield f"platform/{name}/: a source folder the layering does not name"


def include_violations(root, qt_root):
    for folder, allowed in ALLOWED.items():
        for source in source_files(root, folder):
            shown = os.path.relpath(source, root)
            with open(source, encoding="utf-8", errors="replace") as text:
                for number, line in enumerate(text, start=1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    quoted, name = match.group(1) == '"', match.group(2).strip()
                    reached = included_folder(root, source, name, quoted)
                    if reached and reached != folder and reached not in allowed:
                        yield f"{shown}:{number}: {folder}/ may not include {reached}/ ({name})"
                    if folder in PLATFORM and not reached:
                        modules = qt_modules_of(qt_root, name)
                        if modules and PLATFORM_QT_MODULE not in modules:
                            used = ", ".join(sorted(modules))
                            yield f"{shown}:{number}: platform/ may use Qt Core only ({name} is {used})"


def link_violations(root):
    """Qt modules other than Core named in the CMake files of platform/ and its rooms."""
    for folder in ["platform"] + sorted(PLATFORM):
        cmake = os.path.join(root, folder, "CMakeLists.txt")
        if not os.path.isfile(cmake):
            continue
        with open(cmake, encoding="utf-8") as text:
            for number, line in enumerate(text, start=1):
                for module in QT_LINK.findall(line.split("#")[0]):
                    if "Qt" + module != PLATFORM_QT_MODULE:
                        yield (f"{folder}/CMakeLists.txt:{number}: platform/ may use Qt Core only "
                               f"(Qt6::{module})")


def violations(root, qt_core_include):
    root = os.path.abspath(root)
    qt_root = os.path.dirname(os.path.normpath(qt_core_include))
    return (list(unknown_folders(root)) + list(include_violations(root, qt_root)) +
            list(link_violations(root)))


def main(argv):
    if len(argv) != 3:
        print("usage: check_arrows.py ROOT QTCORE_INCLUDE_DIR", file=sys.stderr)
        return 2
    found = violations(argv[1], argv[2])
    for violation in found:
        print(violation)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
