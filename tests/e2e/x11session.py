"""Runs the built program in a real X server (Xvfb) for end-to-end tests.

The program is copied into a temporary folder of its own, so that its Data.ini lives
there; it is driven with xdotool and judged by the files it writes and by screenshots.
"""

import ctypes
import os
import shutil
import subprocess
import tempfile
import time


class XSession:
    def __init__(self, program, width=1024, height=768):
        self.folder = tempfile.mkdtemp(prefix="tessera-e2e-")
        self.program = os.path.join(self.folder, "tessera")
        shutil.copy2(program, self.program)
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp"],
            pass_fds=[write_end], stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as display:
            number = display.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=":" + number, QT_QPA_PLATFORM="xcb",
                        XDG_CONFIG_HOME=os.path.join(self.folder, "config"),
                        XDG_STATE_HOME=os.path.join(self.folder, "state"),
                        XDG_DATA_HOME=os.path.join(self.folder, "data"))
        self.process = None

    def path(self, name):
        return os.path.join(self.folder, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def start(self, *arguments):
        self.process = subprocess.Popen([self.program, *arguments], env=self.env)
        return self.wait_for_window("tessera")

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], env=self.env, check=True,
                              capture_output=True, text=True, timeout=30).stdout

    def wait_for_window(self, name, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"],
                env=self.env, capture_output=True, text=True).stdout.split()
            if found:
                time.sleep(0.3)  # let the first paint happen
                return int(found[-1])
            if self.process and self.process.poll() is not None:
                raise RuntimeError(f"the program ended with {self.process.returncode}")
            time.sleep(0.1)
        raise TimeoutError(f"no window named {name!r}")

    def focus(self, window):
        self.xdotool("windowfocus", "--sync", str(window))

    def keys(self, *keys):
        """Presses keys (xdotool names, e.g. "alt+f") on the focused window."""
        for key in keys:
            self.xdotool("key", "--delay", "60", key)
            time.sleep(0.25)

    def type(self, text):
        self.xdotool("type", "--delay", "30", text)
        time.sleep(0.25)

    def wait_for_file(self, name, timeout=10):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if os.path.exists(self.path(name)):
                return
            time.sleep(0.1)
        raise TimeoutError(f"{name} was not written")

    def wait_until(self, probe, expected, timeout=10):
        """Polls probe() until it returns expected; returns its last value, so that a
        failing assertEqual shows what was there instead."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                value = probe()
            except (OSError, KeyError, UnicodeDecodeError):
                value = None  # the file or its section is not written yet
            if value == expected or time.monotonic() > deadline:
                return value
            time.sleep(0.2)

    def geometry(self, window):
        values = {}
        for line in self.xdotool("getwindowgeometry", "--shell", str(window)).split():
            key, _, value = line.partition("=")
            values[key] = int(value)
        return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]

    def screenshot(self, name):
        target = self.path(name)
        subprocess.run(["import", "-window", "root", target], env=self.env, check=True,
                       timeout=30)
        return target

    def pixel(self, image, x, y):
        text = subprocess.run(
            ["convert", image, "-format", f"%[fx:int(255*p{{{x},{y}}}.r)],"
             f"%[fx:int(255*p{{{x},{y}}}.g)],%[fx:int(255*p{{{x},{y}}}.b)]", "info:"],
            check=True, capture_output=True, text=True).stdout
        return tuple(int(v) for v in text.split(","))

    def request_close(self, window):
        """Asks the window to close as a window manager does (WM_DELETE_WINDOW)."""
        send_delete_window(self.env["DISPLAY"], window)

    def wait_for_exit(self, timeout=20):
        return self.process.wait(timeout=timeout)

    def close(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.server.terminate()
        self.server.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                ("pad", ctypes.c_long * 24)]


def send_delete_window(display_name, window):
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(display_name.encode())
    if not display:
        raise RuntimeError("cannot open the display")
    message = _ClientMessage()
    message.type = 33  # ClientMessage
    message.window = window
    message.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    message.format = 32
    message.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    message.data[1] = 0  # CurrentTime
    x11.XSendEvent(display, window, 0, 0, ctypes.byref(message))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


def read_ini(data):
    """The sections of a CP932 INI file as {section: {key: value}}."""
    sections = {}
    current = None
    for line in data.decode("cp932").splitlines():
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            current = sections.setdefault(line[1:-1], {})
        elif "=" in line and current is not None:
            key, _, value = line.partition("=")
            current.setdefault(key.strip(), value.strip())
    return sections
