#!/usr/bin/env python3
"""The arrows check on small trees: each forbidden way of reaching another folder is
caught and named by file and line, and the allowed ones pass."""

import os
import tempfile
import unittest

import check_arrows

# A stand-in for Qt's include folder: one header per module.
QT_HEADERS = ["QtCore/QString", "QtCore/QtCore", "QtGui/QColor", "QtWidgets/QWidget"]

# Files every tree holds, so includes of them resolve as real ones do.
BASE_TREE = {
    "platform/encodings/cp932.h": "",
    "platform/files/filepath.h": "",
    "platform/profile/profile.h": "",
    "platform/journal/journalformat.h": "",
    "common/editbox.h": "",
    "settings/ini.h": "",
    "aids/compose.h": "",
    "app/textbox.h": "",
    "tests/support/fakeeditbox.h": "",
}

ALLOWED_CASES = [
    ("settings uses common, platform and the edit box",
     "settings/a.cpp", '#include "common/editbox.h"\n#include "platform/encodings/cp932.h"\n#include "ini.h"\n'),
    ("aids uses the edit box", "aids/a.cpp", '#include "common/editbox.h"\n#include "aids/compose.h"\n'),
    ("app uses everything", "app/a.cpp",
     '#include "settings/ini.h"\n#include "aids/compose.h"\n#include "platform/encodings/cp932.h"\n'),
    ("platform uses Qt Core", "platform/files/a.cpp",
     "#include <QString>\n#include <QtCore>\n#include <vector>\n"),
    ("a commented-out include", "platform/encodings/a.cpp", '// #include "app/textbox.h"\n'),
    ("files use encodings", "platform/files/a.cpp", '#include "platform/encodings/cp932.h"\n'),
    ("the journal uses files and encodings", "platform/journal/a.cpp",
     '#include "platform/files/filepath.h"\n#include "platform/encodings/cp932.h"\n'),
    ("a room includes its own header by its bare name", "platform/profile/a.cpp",
     '#include "profile.h"\n'),
    ("a generated form beside the source", "settings/a.cpp", '#include "ui_frmset.h"\n'),
    ("a build folder inside the tree", "build-asan/app/moc_x.cpp", '#include "../../app/textbox.h"\n'),
    ("a folder without sources", "docs/notes.md", "#include <settings/ini.h>\n"),
    ("tests use what they test", "tests/aids/t.cpp", '#include "app/textbox.h"\n#include "platform/encodings/cp932.h"\n'),
]

VIOLATION_CASES = [
    ("platform includes settings", "platform/files/a.cpp",
     '#include <QString>\n#include "settings/ini.h"\n',
     "platform/files/a.cpp:2: platform/files/ may not include settings/ (settings/ini.h)"),
    ("a relative path into app", "platform/journal/a.h", '#include "../../app/textbox.h"\n',
     "platform/journal/a.h:1: platform/journal/ may not include app/ (../../app/textbox.h)"),
    ("encodings include files", "platform/encodings/a.cpp", '#include "platform/files/filepath.h"\n',
     "platform/encodings/a.cpp:1: platform/encodings/ may not include platform/files/ "
     "(platform/files/filepath.h)"),
    ("files include the profile by a relative path", "platform/files/a.cpp",
     '#include "../profile/profile.h"\n',
     "platform/files/a.cpp:1: platform/files/ may not include platform/profile/ "
     "(../profile/profile.h)"),
    ("the profile includes the journal", "platform/profile/a.h",
     '#include "platform/journal/journalformat.h"\n',
     "platform/profile/a.h:1: platform/profile/ may not include platform/journal/ "
     "(platform/journal/journalformat.h)"),
    ("a source outside the rooms", "platform/a.cpp", "#include <QString>\n",
     "platform/a.cpp: a source outside the rooms of platform/"),
    ("a room the layering does not name", "platform/misc/a.h", "#include <QString>\n",
     "platform/misc/: a source folder the layering does not name"),
    ("angle brackets find the root too", "aids/a.cpp", "#include <settings/ini.h>\n",
     "aids/a.cpp:1: aids/ may not include settings/ (settings/ini.h)"),
    ("readme skips common for platform", "readme/a.cpp", '#  include "platform/encodings/cp932.h"\n',
     "readme/a.cpp:1: readme/ may not include platform/encodings/ (platform/encodings/cp932.h)"),
    ("a header not written yet", "common/a.h", '#include "settings/future.h"\n',
     "common/a.h:1: common/ may not include settings/ (settings/future.h)"),
    ("product code uses a test helper", "settings/a.cpp", '#include "tests/support/fakeeditbox.h"\n',
     "settings/a.cpp:1: settings/ may not include tests/ (tests/support/fakeeditbox.h)"),
    ("a source folder the table does not name", "util/a.h", "#include <QString>\n",
     "util/: a source folder the layering does not name"),
    ("platform uses Qt Widgets", "platform/files/a.cpp", "#include <QWidget>\n",
     "platform/files/a.cpp:1: platform/ may use Qt Core only (QWidget is QtWidgets)"),
    ("platform uses Qt Gui by module path", "platform/encodings/a.h", "#include <QtGui/QColor>\n",
     "platform/encodings/a.h:1: platform/ may use Qt Core only (QtGui/QColor is QtGui)"),
    ("a room links Qt Gui", "platform/journal/CMakeLists.txt",
     "qt_add_library(tessera_journal STATIC a.cpp)\n"
     "target_link_libraries(tessera_journal PUBLIC Qt6::Core Qt6::Gui)\n",
     "platform/journal/CMakeLists.txt:2: platform/ may use Qt Core only (Qt6::Gui)"),
]


def write_tree(top, files):
    for path, text in files.items():
        full = os.path.join(top, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)


class ArrowsTest(unittest.TestCase):
    def check(self, path, text):
        with tempfile.TemporaryDirectory() as top:
            root, qt = os.path.join(top, "src"), os.path.join(top, "qt")
            write_tree(root, {**BASE_TREE, path: text})
            write_tree(qt, {header: "" for header in QT_HEADERS})
            return check_arrows.violations(root, os.path.join(qt, "QtCore"))

    def test_allowed_arrows_pass(self):
        for name, path, text in ALLOWED_CASES:
            with self.subTest(name):
                self.assertEqual(self.check(path, text), [])

    def test_forbidden_arrows_are_named_by_file_and_line(self):
        for name, path, text, expected in VIOLATION_CASES:
            with self.subTest(name):
                self.assertEqual(self.check(path, text), [expected])


if __name__ == "__main__":
    unittest.main()
