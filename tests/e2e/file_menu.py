"""The File menu through the real menus and the real file dialog."""

import sys
import unittest

from x11session import XSession

PROGRAM = sys.argv.pop(1)


class FileMenu(unittest.TestCase):
    def setUp(self):
        self.session = XSession(PROGRAM)
        self.addCleanup(self.session.close)

    def test_save_as_change_exit_yes_then_exit(self):
        s = self.session
        window = s.start()
        s.focus(window)
        s.type("first")

        s.keys("alt+f", "a")  # 名前を付けて保存(&A)
        s.wait_for_window("Save As")  # the file dialog, its name field focused
        s.type(s.path("saved"))
        s.keys("Return")
        s.wait_for_file("saved.txt")  # the default extension was added
        self.assertEqual(s.read("saved.txt"), b"first\r\n")

        s.focus(window)
        s.keys("End", "Return")
        s.type("second")
        s.keys("alt+f", "x")  # 終了(&X): unsaved changes, so it asks
        s.wait_for_window("確認")
        s.keys("Return")  # Yes is the default: untitled, so the save dialog opens
        s.wait_for_window("Save As")
        s.type(s.path("exit.txt"))
        s.keys("Return")
        s.wait_for_file("exit.txt")
        self.assertEqual(s.read("exit.txt"), b"first\r\nsecond\r\n")
        self.assertIsNone(s.process.poll(), "Exit answered Yes keeps the window open")

        s.focus(window)
        s.keys("alt+f", "x")  # nothing unsaved now: ends at once
        self.assertEqual(s.wait_for_exit(), 0)
        self.assertEqual(s.read("saved.txt"), b"first\r\n")


if __name__ == "__main__":
    unittest.main()
