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
    "platform/cp932.h": "",
    "common/editbox.h": "",
    "settings/ini.h": "",
    "aids/compose.h": "",
    "app/textbox.h": "",
    "tests/support/fakeeditbox.h": "",
}

ALLOWED_CASES = [
    ("settings uses common, platform and the edit box",
     "settings/a.cpp", '#include "common/editbox.h"\n#include "platform/cp932.h"\n#include "ini.h"\n'),
    ("aids uses the edit box", "aids/a.cpp", '#include "common/editbox.h"\n#include "aids/compose.h"\n'),
    ("app uses everything", "app/a.cpp",
     '#include "settings/ini.h"\n#include "aids/compose.h"\n#include "platform/cp932.h"\n'),
    ("platform uses Qt Core", "platform/a.cpp", "#include <QString>\n#include <QtCore>\n#include <vector>\n"),
    ("a commented-out include", "platform/a.cpp", '// #include "app/textbox.h"\n'),
    ("a generated form beside the source", "settings/a.cpp", '#include "ui_frmset.h"\n'),
    ("a build folder inside the tree", "build-asan/app/moc_x.cpp", '#include "../../app/textbox.h"\n'),
    ("a folder without sources", "docs/notes.md", "#include <settings/ini.h>\n"),
    ("tests use what they test", "tests/aids/t.cpp", '#include "app/textbox.h"\n#include "platform/cp932.h"\n'),
]

VIOLATION_CASES = [
    ("platform includes settings", "platform/a.cpp", '#include <QString>\n#include "settings/ini.h"\n',
     "platform/a.cpp:2: platform/ may not include settings/ (settings/ini.h)"),
    ("a relative path into app", "platform/sub/a.h", '#include "../../app/textbox.h"\n',
     "platform/sub/a.h:1: platform/ may not include app/ (../../app/textbox.h)"),
    ("angle brackets find the root too", "aids/a.cpp", "#include <settings/ini.h>\n",
     "aids/a.cpp:1: aids/ may not include settings/ (settings/ini.h)"),
    ("readme skips common for platform", "readme/a.cpp", '#  include "platform/cp932.h"\n',
     "readme/a.cpp:1: readme/ may not include platform/ (platform/cp932.h)"),
    ("a header not written yet", "common/a.h", '#include "settings/future.h"\n',
     "common/a.h:1: common/ may not include settings/ (settings/future.h)"),
    ("product code uses a test helper", "settings/a.cpp", '#include "tests/support/fakeeditbox.h"\n',
     "settings/a.cpp:1: settings/ may not include tests/ (tests/support/fakeeditbox.h)"),
    ("a source folder the table does not name", "util/a.h", "#include <QString>\n",
     "util/: a source folder the layering does not name"),
    ("platform uses Qt Widgets", "platform/a.cpp", "#include <QWidget>\n",
     "platform/a.cpp:1: platform/ may use Qt Core only (QWidget is QtWidgets)"),
    ("platform uses Qt Gui by module path", "platform/a.h", "#include <QtGui/QColor>\n",
     "platform/a.h:1: platform/ may use Qt Core only (QtGui/QColor is QtGui)"),
    ("platform links Qt Gui", "platform/CMakeLists.txt",
     "qt_add_library(tessera_platform STATIC a.cpp)\ntarget_link_libraries(tessera_platform PUBLIC Qt6::Core Qt6::Gui)\n",
     "platform/CMakeLists.txt:2: platform/ may use Qt Core only (Qt6::Gui)"),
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
