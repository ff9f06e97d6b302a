#!/usr/bin/env python3
"""The fixed samples of the held-in half of the corpus that the unit tests read: the first
lines of each held-in package, up to CHARS characters each, of its Japanese text
(OUT_FILE, tests/platform/detection-corpus.txt), of the same lines with katakana in
half-width forms (-half-width.txt beside it), and of each language of corpus.LANGUAGES
(-languages.txt beside it, each line behind its language and a tab). Packages alternate
between the halves in sorted order, as in detection_bench.

    testsample.py CORPUS_FOLDER OUT_FILE
"""
import os
import sys

from corpus import LANGUAGES

CHARS = 8000
LANGUAGE_CHARS = 1500


def first_lines(path, chars):
    lines, size = [], 0
    if not os.path.exists(path):
        return lines
    for line in open(path, encoding="utf-8"):
        if size >= chars:
            break
        lines.append(line.rstrip("\n"))
        size += len(line)
    return lines


def write(path, lines):
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def main():
    folder, out = sys.argv[1], sys.argv[2]
    names = sorted(n for n in os.listdir(folder) if n.endswith(".txt"))
    held_in = names[0::2]
    japanese, half_width, languages = [], [], []
    for name in held_in:
        japanese += first_lines(os.path.join(folder, name), CHARS)
        half_width += first_lines(os.path.join(folder, "half-width", name), CHARS)
    for language in LANGUAGES:
        for name in held_in:
            for line in first_lines(os.path.join(folder, language, name), LANGUAGE_CHARS):
                languages.append(f"{language}\t{line}")
    stem = out[:-4] if out.endswith(".txt") else out
    write(out, japanese)
    write(stem + "-half-width.txt", half_width)
    write(stem + "-languages.txt", languages)


if __name__ == "__main__":
    main()
