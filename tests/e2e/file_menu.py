"""The File menu through the real menus and the real file dialog."""

import sys
import time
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
        s.wait_for_window("名前を付けて保存")  # the file dialog, its name field focused
        s.type(s.path("saved"))
        s.keys("Return")
        s.wait_for_file("saved.txt")  # the default extension was added
        self.assertEqual(s.read("saved.txt"), b"first\r\n")

        # The document is now saved.txt: Exit's Yes writes it without a dialog.
        s.focus(window)
        s.keys("End", "Return")
        s.type("second")
        s.keys("alt+f", "x")  # 終了(&X): unsaved changes, so it asks
        s.wait_for_window("確認")
        s.keys("Return")  # Yes is the default
        self.assertEqual(s.wait_until(lambda: s.read("saved.txt"), b"first\r\nsecond\r\n"),
                         b"first\r\nsecond\r\n")
        self.assertIsNone(s.process.poll(), "Exit answered Yes keeps the window open")

        s.focus(window)
        s.keys("alt+f", "x")  # nothing unsaved now: ends at once
        self.assertEqual(s.wait_for_exit(), 0)

    def test_keys_of_the_file_menu(self):
        s = self.session
        window = s.start()
        s.focus(window)
        s.type("one")
        s.keys("alt+q", "alt+z", "alt+1")  # open no menu, and type nothing
        s.keys("ctrl+shift+s")  # 名前を付けて保存
        s.wait_for_window("名前を付けて保存")
        s.type(s.path("keys.txt"))
        s.keys("Return")
        s.wait_for_file("keys.txt")
        self.assertEqual(s.read("keys.txt"), b"one\r\n")

        s.focus(window)
        s.type("two")
        s.keys("ctrl+s")  # 上書き保存, into the file chosen above
        self.assertEqual(s.wait_until(lambda: s.read("keys.txt"), b"onetwo\r\n"),
                         b"onetwo\r\n")

        s.keys("ctrl+n")  # 新規作成: nothing unsaved, so an empty document at once
        time.sleep(0.5)  # the fresh window takes the old one's place
        s.focus(s.wait_for_window("tessera"))
        s.type("new")
        s.keys("ctrl+o")  # 開く: the new text is unsaved, so it asks first
        s.wait_for_window("確認")
        s.keys("Escape")  # Cancel keeps the text
        s.focus(s.wait_for_window("tessera"))
        s.keys("ctrl+s")  # untitled: the save dialog
        s.wait_for_window("名前を付けて保存")
        s.type(s.path("new.txt"))
        s.keys("Return")
        s.wait_for_file("new.txt")
        self.assertEqual(s.read("new.txt"), b"new\r\n")


if __name__ == "__main__":
    unittest.main()
