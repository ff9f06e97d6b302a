#!/usr/bin/env python3
"""The shared test main() on a program of two classes: functions named on the command
line run alone in whichever class holds them, the listings cover both classes, and an
-o file receives the results of both."""

import os
import re
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

PROGRAM = None  # the test program, from the command line

EVERYTHING = {"First::passes()", "First::tagged(one)", "First::tagged(two)", "First::fails()",
              "Second::alsoPasses()"}

# (what the case shows, arguments, exit status, the functions that ran)
SELECTIONS = [
    ("no names run everything", [], 1, EVERYTHING),
    ("a function of the second class alone", ["alsoPasses"], 0, {"Second::alsoPasses()"}),
    ("one function of each class", ["passes", "alsoPasses"], 0,
     {"First::passes()", "Second::alsoPasses()"}),
    ("a data tag", ["tagged:two"], 0, {"First::tagged(two)"}),
    ("an option's value is no function", ["-maxwarnings", "10", "alsoPasses"], 0,
     {"Second::alsoPasses()"}),
    ("a failing function fails the run", ["fails"], 1, {"First::fails()"}),
    ("an unknown name runs nothing", ["nosuch"], 1, set()),
    ("an unknown name beside a known one", ["passes", "nosuch"], 1, set()),
]

RESULT_LINE = re.compile(r"^(?:PASS|FAIL!) +: (\w+::\w+\([^)]*\))", re.MULTILINE)


def run(*args):
    return subprocess.run([PROGRAM, *args], capture_output=True, text=True, timeout=30)


def functions_that_ran(output):
    return {name for name in RESULT_LINE.findall(output)
            if not name.endswith(("::initTestCase()", "::cleanupTestCase()"))}


class TestMainTest(unittest.TestCase):
    def test_named_functions_run_alone(self):
        for name, args, status, ran in SELECTIONS:
            with self.subTest(name):
                result = run(*args)
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                self.assertEqual(functions_that_ran(result.stdout), ran)

    def test_unknown_name_is_named(self):
        self.assertIn("'nosuch'", run("nosuch").stderr)

    def test_listings_cover_every_class(self):
        functions = run("-functions")
        self.assertEqual(functions.returncode, 0)
        self.assertEqual(functions.stdout.split(),
                         ["passes()", "tagged()", "fails()", "alsoPasses()"])
        tags = run("-datatags")
        self.assertEqual(tags.returncode, 0)
        self.assertEqual(tags.stdout.splitlines(), ["First passes", "First tagged one",
                                                    "First tagged two", "First fails",
                                                    "Second alsoPasses"])

    def test_output_file_holds_every_class(self):
        with tempfile.TemporaryDirectory() as folder:
            def path(name):
                return os.path.join(folder, name)

            junit = run("-o", path("r.junit") + ",junitxml", "passes", "alsoPasses")
            self.assertEqual(junit.returncode, 0, junit.stderr)
            root = ElementTree.parse(path("r.junit")).getroot()
            self.assertEqual(root.tag, "testsuites")
            self.assertEqual([s.get("name") for s in root], ["First", "Second"])

            both = run("-o", path("r.xml") + ",xml", "-o", "-,txt")
            self.assertEqual(both.returncode, 1)
            root = ElementTree.parse(path("r.xml")).getroot()
            self.assertEqual([case.get("name") for case in root.iter("TestCase")],
                             ["First", "Second"])
            self.assertEqual(functions_that_ran(both.stdout), EVERYTHING)

            plain = run("-o", path("r.txt"), "passes", "alsoPasses")
            with open(path("r.txt"), encoding="utf-8") as text:
                self.assertEqual(functions_that_ran(text.read()),
                                 {"First::passes()", "Second::alsoPasses()"})
            self.assertEqual(plain.stdout, "")

            # One class writes Qt Test's own document, untouched.
            run("-o", path("one.xml") + ",xml", "alsoPasses")
            self.assertEqual(ElementTree.parse(path("one.xml")).getroot().tag, "TestCase")


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main()
