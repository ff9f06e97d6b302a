"""Text typed into a file and never saved, the program killed, and the next start
offering it back: Yes gives the text and the name, and saving writes it; a newer journal
that cannot be read is told of after it, and kept."""

import glob
import os
import signal
import sys
import unittest

from x11session import XSession

PROGRAM = sys.argv.pop(1)


class RecoveryAfterAKill(unittest.TestCase):
    def setUp(self):
        self.session = XSession(PROGRAM)
        self.addCleanup(self.session.close)

    def journals(self):
        return glob.glob(self.session.path("state/tessera/recovery/*.journal"))

    def test_unwritable_journal_takes_no_key(self):
        # The journal's folder cannot be made (a file stands where it would be): the
        # notice comes up at the first key, and every key typed after it is in the text.
        s = self.session
        s.write("state", b"not a folder")
        s.write("doc.txt", b"")
        window = s.start(s.path("doc.txt"))
        s.focus(window)
        s.xdotool("type", "--delay", "60", "hello world")
        s.wait_for_window("エラー")
        s.xdotool("type", "--delay", "60", " again")
        s.keys("ctrl+s")
        self.assertEqual(s.wait_until(lambda: s.read("doc.txt"), b"hello world again\r\n"),
                         b"hello world again\r\n")

    def type_and_kill(self, document):
        s = self.session
        window = s.start(s.path(document))
        self.assertEqual(self.journals(), [], "an unchanged document has no journal")
        s.focus(window)
        s.keys("ctrl+End")
        s.type("typed")
        self.assertEqual(s.wait_until(lambda: len(self.journals()), 1), 1)
        s.process.send_signal(signal.SIGKILL)
        s.process.wait()

    def test_damaged_newer_journal_hides_no_other(self):
        s = self.session
        s.write("doc.txt", b"line one\n")
        self.type_and_kill("doc.txt")
        damaged = s.path("state/tessera/recovery/0123456789abcdef.0.journal")
        with open(damaged, "wb") as f:
            f.write(b"tsrjrnl\n\x02\x00\x00\x00 not a record")
        os.chmod(damaged, 0o600)

        s.start(s.path("doc.txt"))
        s.focus(s.wait_for_window("確認"))
        s.keys("Return")  # Yes: the sound journal first
        s.focus(s.wait_for_window("エラー"))
        s.keys("Return")
        window = s.wait_for_window("tessera")
        s.focus(window)
        s.keys("ctrl+s")
        self.assertEqual(s.wait_until(lambda: s.read("doc.txt"), b"line one\ntyped\n"),
                         b"line one\ntyped\n")
        self.assertEqual(self.journals(), [damaged], "the damaged journal is kept")

    def test_killed_then_restored_and_saved(self):
        s = self.session
        s.write("doc.txt", b"line one\nline two\n")
        self.type_and_kill("doc.txt")

        s.start(s.path("doc.txt"))
        question = s.wait_for_window("確認")
        s.focus(question)
        s.keys("Return")  # Yes is the default
        window = s.wait_for_window("tessera")
        s.focus(window)
        s.keys("alt+f", "s")  # 上書き保存(&S): the restored text is unsaved
        # The last line ends as the file's lines do.
        self.assertEqual(s.wait_until(lambda: s.read("doc.txt"),
                                      b"line one\nline two\ntyped\n"),
                         b"line one\nline two\ntyped\n")
        self.assertEqual(self.journals(), [], "a save removes the journal")
        s.keys("alt+f", "x")
        self.assertEqual(s.wait_for_exit(), 0)
        self.assertEqual(os.listdir(s.path("state/tessera/recovery")), [])


if __name__ == "__main__":
    unittest.main()
