"""Find, replace and go to line through the real Edit menu keys, the find window and the
go-to-line dialog, judged by the file saved."""

import sys
import time
import unittest

from x11session import XSession

PROGRAM = sys.argv.pop(1)


class FindReplace(unittest.TestCase):
    def setUp(self):
        self.session = XSession(PROGRAM)
        self.addCleanup(self.session.close)

    def test_replace_all_then_go_to_line(self):
        s = self.session
        # CP932 with LF lines, the word in its three forms and an undecodable byte.
        text = "ﾃﾞｰﾀ\nデータ と \x80\nでーた\n"
        s.write("doc.txt", b"\xc3\xde\xb0\xc0\n\x83f\x81[\x83^ \x82\xc6 \x80\n"
                           b"\x82\xc5\x81[\x82\xbd\n")
        window = s.start(s.path("doc.txt"))
        s.focus(window)
        s.keys("ctrl+h")  # 置換: the search text has the focus
        find = s.wait_for_window("置換")
        s.type("データ")
        s.keys("Tab")
        s.type("DATA")
        s.keys("alt+a")  # すべて置換(&A), then its message
        time.sleep(1)
        s.keys("Return")
        s.focus(find)
        s.keys("Escape")
        s.focus(window)
        s.keys("ctrl+s")
        self.assertEqual(
            s.wait_until(lambda: s.read("doc.txt"), b"DATA\nDATA \x82\xc6 \x80\nDATA\n"),
            b"DATA\nDATA \x82\xc6 \x80\nDATA\n", text)

        s.keys("ctrl+g")  # 行へ移動, in full-width digits
        s.wait_for_window("行へ移動")
        s.type("３")
        s.keys("Return")
        s.focus(window)
        s.type("X")
        s.keys("ctrl+s")
        self.assertEqual(
            s.wait_until(lambda: s.read("doc.txt"), b"DATA\nDATA \x82\xc6 \x80\nXDATA\n"),
            b"DATA\nDATA \x82\xc6 \x80\nXDATA\n")


if __name__ == "__main__":
    unittest.main()
