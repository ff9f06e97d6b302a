#!/usr/bin/env python3
"""The fixed sample of the held-in half of the corpus that the unit tests read
(tests/platform/detection-corpus.txt): the first lines of each held-in package, up to
CHARS characters each. Packages alternate between the halves in sorted order, as in
detection_bench.

    testsample.py CORPUS_FOLDER OUT_FILE
"""
import os
import sys

CHARS = 8000


def main():
    folder, out = sys.argv[1], sys.argv[2]
    names = sorted(n for n in os.listdir(folder) if n.endswith(".txt"))
    lines = []
    for name in names[0::2]:
        size = 0
        for line in open(os.path.join(folder, name), encoding="utf-8"):
            if size >= CHARS:
                break
            lines.append(line.rstrip("\n"))
            size += len(line)
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
