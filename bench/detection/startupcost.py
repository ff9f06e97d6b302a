#!/usr/bin/env python3
"""What detecting the encoding costs at start-up: tessera started under callgrind with a
57000-byte document (ended at its first frame by libfirstframe.so), and the instructions
spent inside decodeDetected beyond decoding the text in the chosen encoding. The first
document is the one the others' start-up is set beside.

    startup.py TESSERA FIRSTFRAME_SO NAME=DOCUMENT...

Prints a Markdown table.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
from startup import start_xvfb  # noqa: E402

# The decoder that reads each document's text in the encoding the detector chooses.
DECODERS = {"CP932": "decodeCp932", "EUC-JP": "decodeEucJp", "ISO-2022-JP": "decodeIso2022Jp",
            "UTF-8": "decodeUtf8"}


def call_costs(out):
    """Self costs of functions and inclusive costs of calls, from a callgrind output file
    (one event, Ir): ({function: self}, {(caller, callee): inclusive})."""
    names, self_costs, calls = {}, {}, {}
    function = callee = None
    after_calls = False

    def name(field):
        m = re.match(r"\((\d+)\)(?: (.*))?", field)
        if not m:
            return field
        if m.group(2):
            names[m.group(1)] = m.group(2)
        return names[m.group(1)]

    for line in open(out):
        line = line.rstrip("\n")
        if line.startswith("fn="):
            function = name(line[3:])
        elif line.startswith("cfn="):
            callee = name(line[4:])
        elif line.startswith("calls="):
            after_calls = True
        elif line and (line[0].isdigit() or line[0] in "+-*"):
            cost = int(line.split()[-1])
            if after_calls:
                calls[(function, callee)] = calls.get((function, callee), 0) + cost
                after_calls = False
            else:
                self_costs[function] = self_costs.get(function, 0) + cost
    return self_costs, calls


def named(costs, part):
    return sum(cost for key, cost in costs.items() if part in (key if isinstance(key, str) else ""))


def detection_cost(out, decoder):
    """Instructions inside decodeDetected, less the one decoding of the chosen encoding."""
    self_costs, calls = call_costs(out)
    detector = "decodeDetected("
    inclusive = named(self_costs, detector) + sum(
        cost for (caller, _), cost in calls.items() if detector in caller)
    decoding = sum(cost for (caller, callee), cost in calls.items()
                   if "decodeDocumentAs(" in caller and decoder + "(" in callee)
    return inclusive - decoding


def main():
    tessera, preload = sys.argv[1:3]
    documents = dict(argument.split("=", 1) for argument in sys.argv[3:])
    folder = tempfile.mkdtemp(prefix="tessera-detection-")
    server = None
    try:
        program = os.path.join(folder, "tessera")
        shutil.copy2(tessera, program)
        server, display = start_xvfb()
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", LD_PRELOAD=preload)
        print("| document | start-up instructions | beside CP932 | detection | share |")
        print("|---|---:|---:|---:|---:|")
        first = None
        for name, path in documents.items():
            out = os.path.join(folder, "callgrind.out")
            subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
                            program, path], env=env, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            total = next(int(line.split()[1]) for line in open(out) if line.startswith("summary:"))
            detection = detection_cost(out, DECODERS[name])
            first = first or total
            print(f"| {name} | {total:,} | {total / first:.3f} | {detection:,} | "
                  f"{100 * detection / total:.2f} % |")
    finally:
        if server:
            server.terminate()
            server.wait()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
