"""Instruction counts of the in-process figures, from callgrind.

Runs `tessera_bench --instructions REGEX` under callgrind, with instrumentation only
around each measured action, one process per group of figures (a figure's name up to
its second "/"), `jobs` at a time. Prints JSON: {figure name: instructions}, in the order the figures are registered.

    instructions.py TESSERA_BENCH JOBS
"""

import concurrent.futures
import glob
import json
import os
import re
import subprocess
import sys
import tempfile


def count_group(bench, group, folder):
    prefix = os.path.join(folder, re.sub(r"\W", "_", group))
    subprocess.run(["valgrind", "--tool=callgrind", "--instr-atstart=no", "--collect-atstart=no",
                    f"--callgrind-out-file={prefix}.%p", bench, "--instructions",
                    "^" + re.escape(group) + "(/|$)"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    counts = {}
    for path in glob.glob(prefix + ".*"):
        name = total = None
        with open(path) as f:
            for line in f:
                if line.startswith("desc: Trigger: Client Request: "):
                    name = line.removeprefix("desc: Trigger: Client Request: ").strip()
                elif line.startswith("totals:"):
                    total = int(line.split()[1])
        if name:
            counts[name] = total
    return counts


def main():
    bench, jobs = sys.argv[1], int(sys.argv[2])
    names = subprocess.run([bench, "--list"], check=True, capture_output=True,
                           text=True).stdout.split()
    groups = list(dict.fromkeys("/".join(n.split("/")[:2]) for n in names))
    counts = {}
    with tempfile.TemporaryDirectory() as folder:
        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            for result in pool.map(lambda g: count_group(bench, g, folder), groups):
                counts.update(result)
    json.dump({name: counts[name] for name in names if name in counts}, sys.stdout)


if __name__ == "__main__":
    main()
