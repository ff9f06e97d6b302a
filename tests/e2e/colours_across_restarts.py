"""Saved colours come back at the next start; after the reset they are gone."""

import sys
import time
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

    def restart(self, window):
        self.session.request_close(window)
        self.assertEqual(self.session.wait_for_exit(), 0)
        return self.session.start()

    def test_save_restart_reset_restart(self):
        s = self.session
        window = s.start()
        self.assertEqual(self.background(window), (255, 255, 255))

        s.focus(window)
        s.keys("alt+v", "s")  # 環境設定(&S)
        s.wait_for_window("環境設定")
        s.keys("Tab", "Tab", "Down")  # from the size list to the schemes: 暗転
        s.keys("alt+s")  # 保存(&S), then Yes
        s.wait_for_window("確認")
        s.keys("Return")
        time.sleep(0.5)
        ini = read_ini(s.read("Data.ini"))
        self.assertEqual(ini["sevColor"], dict(DARK, flg="1"))
        self.assertEqual(ini["setColor"], DARK)

        window = self.restart(window)
        self.assertEqual(self.background(window), (0, 0, 0))

        s.focus(window)
        s.keys("alt+v", "b")  # デフォルト(&B), then Yes
        s.wait_for_window("確認")
        s.keys("Return")
        time.sleep(0.5)
        self.assertEqual(read_ini(s.read("Data.ini"))["sevColor"]["flg"], "0")
        self.assertEqual(self.background(window), (255, 255, 255))

        window = self.restart(window)
        self.assertEqual(self.background(window), (255, 255, 255))


if __name__ == "__main__":
    unittest.main()
