#!/usr/bin/env python3
"""Japanese text from Debian packages, one UTF-8 file per package, for the detection
benchmark: the translations (.mo) and Japanese manual pages of a fixed list of packages,
downloaded with apt-get into a cache folder.

    corpus.py CACHE OUT      writes OUT/<package>.txt
"""
import gzip
import os
import re
import struct
import subprocess
import sys
import tempfile

PACKAGES = """
adduser apt base-passwd bash coreutils debianutils diffutils dpkg dpkg-dev findutils
gettext-base gnupg-l10n grep iso-codes libc-l10n libglib2.0-data libgtk2.0-common login
make man-db manpages-ja nkf passwd psmisc sed systemd tar vim-common wget xdg-user-dirs
""".split()

MAX_CHARS = 200_000  # per package, so that no package outweighs the others
JAPANESE = re.compile(r"[\u3040-\u30ff\u4e00-\u9fff]")


def mo_strings(data):
    """The translated strings of a .mo file, decoded in its own charset."""
    magic = struct.unpack("<I", data[:4])[0]
    order = "<" if magic == 0x950412DE else ">"
    count, _, translations = struct.unpack(order + "III", data[8:20])
    strings = []
    for i in range(count):
        length, offset = struct.unpack(order + "II", data[translations + 8 * i:translations + 8 * i + 8])
        strings.append(data[offset:offset + length])
    charset = "utf-8"
    if strings and (m := re.search(rb"charset=([-\w]+)", strings[0])):
        charset = m.group(1).decode()
    return [s.decode(charset, "replace") for s in strings[1:]]


TROFF_ESCAPES = [
    (re.compile(r"\\f(\[[^\]]*\]|\(..|.)"), ""),
    (re.compile(r"\\s[-+]?\d"), ""),
    (re.compile(r"\\\(.."), ""),
    (re.compile(r"\\\[[^\]]*\]"), ""),
    (re.compile(r"\\[-e]"), "-"),
    (re.compile(r"\\[&|^%c]"), ""),
    (re.compile(r"\\ "), " "),
]


def man_lines(data):
    """The running text of a manual page's source: macro lines give their arguments."""
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        text = data.decode("euc-jp", "replace")
    lines = []
    for line in text.splitlines():
        if line.startswith((".\\\"", "'\\\"", "\\\"")):
            continue
        if line.startswith((".", "'")):
            parts = line.split(None, 1)
            line = parts[1] if len(parts) > 1 else ""
            line = line.replace('"', "")
        for pattern, replacement in TROFF_ESCAPES:
            line = pattern.sub(replacement, line)
        lines.append(line)
    return lines


def package_lines(root):
    lines = []
    for folder, _, files in sorted(os.walk(root)):
        for name in sorted(files):
            path = os.path.join(folder, name)
            if os.path.islink(path):
                continue
            if "/locale/ja" in path and name.endswith(".mo"):
                for s in mo_strings(open(path, "rb").read()):
                    lines.extend(s.replace("\0", "\n").splitlines())
            elif "/man/ja" in path:
                data = open(path, "rb").read()
                if name.endswith(".gz"):
                    data = gzip.decompress(data)
                lines.extend(man_lines(data))
    return lines


def main():
    cache, out = sys.argv[1], sys.argv[2]
    os.makedirs(cache, exist_ok=True)
    os.makedirs(out, exist_ok=True)
    have = {f.split("_")[0] for f in os.listdir(cache) if f.endswith(".deb")}
    missing = [p for p in PACKAGES if p not in have]
    if missing:
        subprocess.run(["apt-get", "download", "-q", *missing], cwd=cache, check=True)
    for deb in sorted(f for f in os.listdir(cache) if f.endswith(".deb")):
        package = deb.split("_")[0]
        with tempfile.TemporaryDirectory() as root:
            subprocess.run(["dpkg-deb", "-x", os.path.join(cache, deb), root], check=True)
            seen, kept, size = set(), [], 0
            for line in package_lines(root):
                line = line.strip()
                if not JAPANESE.search(line) or line in seen:
                    continue
                seen.add(line)
                kept.append(line)
                size += len(line) + 1
                if size >= MAX_CHARS:
                    break
        if kept:
            with open(os.path.join(out, package + ".txt"), "w", encoding="utf-8") as f:
                f.write("\n".join(kept) + "\n")


if __name__ == "__main__":
    main()
