"""Start-up of tessera beside a minimal Qt program, whole process, under Xvfb.

Both programs run with bench/libfirstframe.so preloaded, which ends them once their
window's first frame is painted. For each program and each document:
- the instructions to that frame, from one run under callgrind;
- the time from starting the process to that frame, and the process's peak memory
  (maximum resident set), as medians of `runs` runs, the programs taking turns.

    startup.py TESSERA MINIMAL FIRSTFRAME_SO RUNS NAME=DOCUMENT...

Prints JSON: {program: {name: {"instructions", "ms", "peak_kib"}}}.
"""

import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def start_xvfb():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                               "1280x1024x24", "-nolisten", "tcp"],
                              pass_fds=[write_end], stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        return server, ":" + pipe.readline().strip()


def timed_run(command, env, stamp):
    started = time.monotonic_ns()
    process = subprocess.Popen(command, env=dict(env, FIRST_FRAME_STAMP=stamp),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = 0
    if status != 0:
        raise RuntimeError(f"{command[0]} ended with status {status}")
    with open(stamp) as f:
        painted = int(f.read())
    return (painted - started) / 1e6, usage.ru_maxrss


def counted_run(command, env, folder):
    out = os.path.join(folder, "callgrind.out")
    subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"] + command,
                   env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out) as f:
        for line in f:
            if line.startswith("summary:"):
                return int(line.split()[1])
    raise RuntimeError(f"no instruction count for {command[0]}")


def main():
    tessera, minimal, preload, runs = sys.argv[1:5]
    documents = dict(argument.split("=", 1) for argument in sys.argv[5:])
    folder = tempfile.mkdtemp(prefix="tessera-bench-")
    server = None
    try:
        # A folder of its own, so that its settings file starts afresh.
        program = os.path.join(folder, "tessera")
        shutil.copy2(tessera, program)
        server, display = start_xvfb()
        # Settings and recovery journals of its own: nothing of the user's is offered back.
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", LD_PRELOAD=preload,
                   XDG_CONFIG_HOME=os.path.join(folder, "config"),
                   XDG_STATE_HOME=os.path.join(folder, "state"))
        programs = {"tessera": program, "minimal": minimal}
        result = {name: {} for name in programs}
        samples = {(p, d): [] for p in programs for d in documents}
        stamp = os.path.join(folder, "stamp")
        for round_number in range(int(runs) + 1):  # the first round warms the caches
            for document, path in documents.items():
                for name, binary in programs.items():
                    sample = timed_run([binary, path], env, stamp)
                    if round_number:
                        samples[(name, document)].append(sample)
        for (name, document), values in samples.items():
            result[name][document] = {
                "instructions": counted_run([programs[name], documents[document]], env, folder),
                "ms": statistics.median(v[0] for v in values),
                "peak_kib": statistics.median(v[1] for v in values),
            }
        json.dump(result, sys.stdout)
    finally:
        if server:
            server.terminate()
            server.wait()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
