"""Start-up of tessera beside a minimal Qt program, whole process, under Xvfb.

For each run: the time from starting the process to the mapping of its window (seen as
MapNotify on the root window), and the process's peak memory (maximum resident set),
after a close request ends it. Runs of the two programs alternate; medians are printed
as JSON.
"""

import ctypes
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from x11session import send_delete_window  # noqa: E402

MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("pad", ctypes.c_long * 24)]


class XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong),
                ("window", ctypes.c_ulong), ("override_redirect", ctypes.c_int)]


def x11():
    lib = ctypes.cdll.LoadLibrary("libX11.so.6")
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XDefaultRootWindow.restype = ctypes.c_ulong
    lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    lib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    lib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    lib.XPending.argtypes = [ctypes.c_void_p]
    lib.XFlush.argtypes = [ctypes.c_void_p]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return lib


def run_once(lib, display_name, command, env):
    display = lib.XOpenDisplay(display_name.encode())
    lib.XSelectInput(display, lib.XDefaultRootWindow(display), SUBSTRUCTURE_NOTIFY_MASK)
    lib.XFlush(display)
    started = time.perf_counter()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    event = XEvent()
    mapped_window = None
    deadline = started + 30
    while mapped_window is None and time.perf_counter() < deadline:
        if not lib.XPending(display):
            time.sleep(0.0002)
            continue
        lib.XNextEvent(display, ctypes.byref(event))
        if event.type == MAP_NOTIFY:
            mapped = ctypes.cast(ctypes.byref(event), ctypes.POINTER(XMapEvent)).contents
            if not mapped.override_redirect:
                mapped_window = mapped.window
    elapsed = time.perf_counter() - started
    lib.XCloseDisplay(display)
    if mapped_window is None:
        process.kill()
        raise RuntimeError(f"{command[0]} mapped no window")
    time.sleep(0.3)  # let it paint and settle before it is asked to close
    send_delete_window(display_name, mapped_window)
    _, _, usage = os.wait4(process.pid, 0)
    process.returncode = 0
    return elapsed, usage.ru_maxrss


def main():
    tessera, minimal, document, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    folder = tempfile.mkdtemp(prefix="tessera-bench-")
    try:
        program = os.path.join(folder, "tessera")
        shutil.copy2(tessera, program)
        read_end, write_end = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                   "1024x768x24", "-nolisten", "tcp"],
                                  pass_fds=[write_end], stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            display_name = ":" + pipe.readline().strip()
        env = dict(os.environ, DISPLAY=display_name, QT_QPA_PLATFORM="xcb")
        lib = x11()
        results = {"tessera": [], "minimal": []}
        for _ in range(runs + 1):  # the first round warms the caches and is dropped
            for name, command in (("tessera", [program, document]), ("minimal", [minimal, document])):
                results[name].append(run_once(lib, display_name, command, env))
        server.terminate()
        server.wait()
        summary = {}
        for name, values in results.items():
            values = values[1:]
            summary[name] = {"startup_ms": statistics.median(v[0] for v in values) * 1000,
                             "peak_kib": statistics.median(v[1] for v in values)}
        json.dump(summary, sys.stdout)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
