"""Start-up with stored colours and a file, then a close request from the window system."""

import sys
import unittest

from x11session import XSession, read_ini

PROGRAM = sys.argv.pop(1)

BLUE_ON_YELLOW = (b"[sevColor]\r\nflg=1\r\nhs1=0\r\nhs2=0\r\nhs3=255\r\n"
                  b"hs4=0\r\nhs5=255\r\nhs6=255\r\n")


class StartUpAndShutDown(unittest.TestCase):
    def setUp(self):
        self.session = XSession(PROGRAM)
        self.addCleanup(self.session.close)

    def test_colours_file_and_close_request(self):
        s = self.session
        s.write("Data.ini", BLUE_ON_YELLOW)
        document = "日本語\r\nCR LF の行\nLF の行".encode("cp932")
        s.write("doc.txt", document)

        window = s.start(s.path("doc.txt"))

        ini = read_ini(s.read("Data.ini"))
        self.assertEqual([ini["setColor"][f"hs{i}"] for i in range(1, 7)],
                         ["0", "0", "255", "0", "255", "255"])

        # The edit area shows the stored yellow background.
        x, y, width, height = s.geometry(window)
        shot = s.screenshot("startup.png")
        self.assertEqual(s.pixel(shot, x + width // 2, y + height // 2), (255, 255, 0))

        s.request_close(window)
        self.assertEqual(s.wait_for_exit(), 0)

        ini = read_ini(s.read("Data.ini"))
        self.assertEqual([ini["setColor"][f"hs{i}"] for i in range(1, 7)],
                         ["0", "0", "0", "255", "255", "255"])
        self.assertEqual(ini["sevColor"]["flg"], "1")
        self.assertEqual(s.read("doc.txt"), document)


if __name__ == "__main__":
    unittest.main()
