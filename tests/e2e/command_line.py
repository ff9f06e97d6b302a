"""The command line of the built program: its options, and one window per file."""

import os
import subprocess
import sys
import time
import unittest

from x11session import XSession

PROGRAM = sys.argv.pop(1)


class CommandLine(unittest.TestCase):
    def test_options_answer_and_end(self):
        for option, code, expected in (("--help", 0, "使い方: tessera"),
                                       ("--version", 0, "tessera 0.1"),
                                       ("-x", 2, "tessera -- -x")):
            with self.subTest(option=option):
                run = subprocess.run([PROGRAM, option], capture_output=True, text=True,
                                     timeout=30, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
                self.assertEqual(run.returncode, code)
                self.assertIn(expected, run.stdout + run.stderr)

    def test_each_file_in_a_window_of_its_own(self):
        s = XSession(PROGRAM)
        self.addCleanup(s.close)
        s.write("a.txt", b"a\n")
        s.write("-b.txt", b"b\n")
        s.start(s.path("a.txt"), "--", s.path("-b.txt"))
        deadline = time.monotonic() + 20
        windows = []
        while len(windows) < 2 and time.monotonic() < deadline:
            windows = s.xdotool("search", "--onlyvisible", "--name", "^tessera$").split()
            time.sleep(0.2)
        self.assertEqual(len(windows), 2, "a window for each file")
        time.sleep(0.5)
        pids = {int(s.xdotool("getwindowpid", window)) for window in windows}
        self.assertEqual(len(pids), 2, "each window is a program of its own")
        for window in windows:
            s.focus(int(window))
            s.keys("ctrl+Home")
            s.type("X")
            s.keys("ctrl+s")
        for name, expected in (("a.txt", b"Xa\n"), ("-b.txt", b"Xb\n")):
            self.assertEqual(s.wait_until(lambda: s.read(name), expected), expected)
        for window in windows:
            s.focus(int(window))
            s.keys("alt+f", "x")  # nothing unsaved: ends at once
        deadline = time.monotonic() + 10
        while any(os.path.exists(f"/proc/{pid}") and not zombie(pid) for pid in pids) \
                and time.monotonic() < deadline:
            time.sleep(0.2)
        for pid in pids:
            self.assertTrue(not os.path.exists(f"/proc/{pid}") or zombie(pid), pid)


def zombie(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(")")[-1].split()[0] == "Z"
    except OSError:
        return True


if __name__ == "__main__":
    unittest.main()
