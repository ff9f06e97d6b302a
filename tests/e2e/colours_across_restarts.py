"""Saved colours come back at the next start; after the reset they are gone."""

import sys
import unittest

from x11session import XSession, read_ini

PROGRAM = sys.argv.pop(1)
DARK = {"hs1": "255", "hs2": "255", "hs3": "255", "hs4": "0", "hs5": "0", "hs6": "0"}


class ColoursAcrossRestarts(unittest.TestCase):
    def setUp(self):
        self.session = XSession(PROGRAM)
        self.addCleanup(self.session.close)

    def background(self, window):
        x, y, width, height = self.session.geometry(window)
        shot = self.session.screenshot("shot.png")
        return self.session.pixel(shot, x + width // 2, y + height // 2)

    def assertBackground(self, window, colour):
        self.assertEqual(self.session.wait_until(lambda: self.background(window), colour),
                         colour)

    def assertIni(self, probe, expected):
        ini = lambda: probe(read_ini(self.session.read("Data.ini")))
        self.assertEqual(self.session.wait_until(ini, expected), expected)

    def restart(self, window):
        self.session.request_close(window)
        self.assertEqual(self.session.wait_for_exit(), 0)
        return self.session.start()

    def test_save_restart_reset_restart(self):
        s = self.session
        window = s.start()
        self.assertBackground(window, (255, 255, 255))

        s.focus(window)
        s.keys("alt+v", "s")  # 環境設定(&S)
        s.wait_for_window("環境設定")
        s.keys("Tab", "Tab", "Down")  # from the size list to the schemes: 暗転
        s.keys("alt+s")  # 保存(&S), then Yes
        s.wait_for_window("確認")
        s.keys("Return")
        self.assertIni(lambda ini: ini["sevColor"], dict(DARK, flg="1"))
        self.assertIni(lambda ini: ini["setColor"], DARK)

        window = self.restart(window)
        self.assertBackground(window, (0, 0, 0))

        s.focus(window)
        s.keys("alt+v", "b")  # デフォルト(&B), then Yes
        s.wait_for_window("確認")
        s.keys("Return")
        self.assertIni(lambda ini: ini["sevColor"]["flg"], "0")
        self.assertBackground(window, (255, 255, 255))

        window = self.restart(window)
        self.assertBackground(window, (255, 255, 255))


if __name__ == "__main__":
    unittest.main()
