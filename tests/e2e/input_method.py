"""Japanese typed through a real input method: IBus with Mozc, under Xvfb.

Run as root, the whole test runs as the user nobody, as a desktop user would: its own
home, its own session bus, its own IBus daemon. It types にほんご, converts it and
commits 日本語 with Enter (no line break), adds a CR LF with a second Enter, cancels
a composition with Escape, and takes the commit back with one Undo. The document's
file, saved after each step, is the judge.

Where IBus or Mozc is not installed, or the engine does not start, the test is
skipped with a message that names what is missing.

    input_method.py PROGRAM
"""

import glob
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from x11session import XSession

SKIP = 77
ENGINE = "mozc-jp"
# Mozc starts in direct input unless told to start in kana.
MOZC_CONFIG = """engines {
  name : "mozc-jp"
  longname : "Mozc"
  layout : "default"
  layout_variant : ""
  layout_option : ""
  rank : 80
}
active_on_launch: True
"""


def missing_parts():
    needed = {"ibus-daemon": "ibus", "ibus": "ibus", "dbus-daemon": "dbus-daemon",
              "Xvfb": "xvfb", "xdotool": "xdotool"}
    missing = sorted({package for tool, package in needed.items() if not shutil.which(tool)})
    if not os.path.exists("/usr/share/ibus/component/mozc.xml"):
        missing.append("ibus-mozc")
    return missing


def as_unprivileged_user():
    """Runs this script again as nobody when started as root; returns its exit status."""
    user = pwd.getpwnam("nobody")
    return subprocess.run(["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}",
                           "--clear-groups", "--", sys.executable, *sys.argv],
                          env=dict(os.environ, TMPDIR="/tmp")).returncode


class InputMethodSession(XSession):
    """An X session with a session bus and an IBus daemon whose engine is Mozc."""

    def __init__(self, program):
        super().__init__(program)
        self.services = []
        home = self.path("home")
        self.home = home
        os.makedirs(os.path.join(home, ".config", "mozc"))
        runtime = self.path("runtime")
        os.mkdir(runtime, 0o700)
        with open(os.path.join(home, ".config", "mozc", "ibus_config.textproto"), "w") as f:
            f.write(MOZC_CONFIG)
        self.env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_RUNTIME_DIR=runtime, QT_IM_MODULE="ibus", LC_ALL="C.UTF-8")
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               env=self.env, stdout=subprocess.PIPE, text=True)
        self.services.append(bus)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        bus.stdout.close()
        self.services.append(subprocess.Popen(
            ["ibus-daemon", "--replace", "--panel=disable", "--emoji-extension=disable"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))

    def start_engine(self, timeout=20):
        """Makes Mozc the engine; False when IBus does not come up with it."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            chosen = subprocess.run(["ibus", "engine", ENGINE], env=self.env,
                                    capture_output=True, text=True)
            current = subprocess.run(["ibus", "engine"], env=self.env, capture_output=True,
                                     text=True).stdout.strip()
            if chosen.returncode == 0 or current == ENGINE:
                return True
            time.sleep(0.3)
        return False

    def session_processes(self):
        """Processes started for this session that left their parent, as Mozc's
        conversion server does: those whose home is this session's."""
        marker = f"HOME={self.home}".encode() + b"\0"
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) == os.getpid():
                continue
            try:
                with open(f"/proc/{entry}/environ", "rb") as f:
                    if marker in f.read():
                        found.append(int(entry))
            except OSError:
                pass  # ended meanwhile, or another user's
        return found

    def close(self):
        for service in reversed(self.services):
            service.terminate()
            try:
                service.wait(timeout=10)
            except subprocess.TimeoutExpired:
                service.kill()
                service.wait()
        for pid in self.session_processes():
            try:
                os.kill(pid, 15)
            except OSError:
                pass
        super().close()


PROGRAM = None


class InputMethod(unittest.TestCase):
    def setUp(self):
        self.session = InputMethodSession(PROGRAM)
        self.addCleanup(self.session.close)
        if not self.session.start_engine():
            self.skipTest(f"the IBus engine {ENGINE} did not start")

    def saved(self):
        """Saves the document with 上書き保存 and returns the file's text."""
        s = self.session
        before = os.stat(s.path("doc.txt")).st_mtime_ns
        s.keys("alt+f", "s")
        deadline = time.monotonic() + 10
        while os.stat(s.path("doc.txt")).st_mtime_ns == before and time.monotonic() < deadline:
            time.sleep(0.1)
        return s.read("doc.txt").decode("cp932")

    def ink_at_the_right_and_left(self, window):
        """How dark the top right and the top left of the window's text are: the first
        column of the vertical view stands at the right, the first line at the left."""
        s = self.session
        x, y, width, _ = s.geometry(window)
        shot = s.screenshot("vertical.png")

        def darkness(left):
            mean = subprocess.run(
                ["convert", shot, "-crop", f"24x60+{left}+{y + 30}", "-colorspace", "Gray",
                 "-format", "%[fx:mean]", "info:"],
                check=True, capture_output=True, text=True).stdout
            return 1 - float(mean)

        return darkness(x + width - 28), darkness(x + 4)

    def test_focus_alone_changes_nothing(self):
        # IBus sends the box input-method events as it takes the focus; they change no
        # text, so the document is not modified and has no recovery journal.
        s = self.session
        s.write("doc.txt", b"abc\r\n")
        window = s.start(s.path("doc.txt"))
        s.focus(window)
        time.sleep(2.5)  # the input context connects, and a journal would reach the disk
        self.assertEqual(glob.glob(s.path("state/tessera/recovery/*.journal")), [])
        s.keys("alt+f", "x")  # Exit ends the program at once when nothing is unsaved
        self.assertEqual(s.wait_for_exit(timeout=10), 0)

    def test_compose_convert_commit_cancel_undo(self):
        self.compose_convert_commit_cancel_undo(vertical=False)

    def test_compose_convert_commit_cancel_undo_in_the_vertical_view(self):
        self.compose_convert_commit_cancel_undo(vertical=True)

    def compose_convert_commit_cancel_undo(self, vertical):
        s = self.session
        s.write("doc.txt", b"")
        window = s.start(s.path("doc.txt"))
        s.focus(window)
        if vertical:
            s.keys("alt+v", "t")  # 縦書き
        time.sleep(1)  # the input context connects to IBus

        # Saving ends the last line with CR LF where it has no line end.
        s.type("nihongo")
        s.keys("space")  # converts にほんご
        s.keys("Return")  # commits the conversion, without a line break
        self.assertEqual(self.saved(), "日本語\r\n")
        if vertical:
            right, left = self.ink_at_the_right_and_left(window)
            self.assertGreater(right, 2 * left + 0.005, "the text is not in the vertical view")

        s.keys("Return")  # nothing is composed now: a line break
        s.type("tesuto")
        s.keys("Escape")  # cancels てすと
        self.assertEqual(self.saved(), "日本語\r\n")

        # One Undo takes back the last edit; the commit went in as one edit.
        s.type("nihongo")
        s.keys("space", "Return")
        self.assertEqual(self.saved(), "日本語\r\n日本語\r\n")
        s.keys("alt+e", "u")
        self.assertEqual(self.saved(), "日本語\r\n")


def main():
    global PROGRAM
    PROGRAM = sys.argv.pop(1)
    missing = missing_parts()
    if missing:
        print("skipped: an input method needs " + ", ".join(missing)
              + " (scripts/install-deps installs them)")
        return SKIP
    if os.geteuid() == 0:
        sys.argv.insert(1, PROGRAM)
        return as_unprivileged_user()
    result = unittest.main(argv=sys.argv[:1], exit=False).result
    if result.skipped and not result.failures and not result.errors:
        return SKIP
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
