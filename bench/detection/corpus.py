#!/usr/bin/env python3
"""Text from Debian packages, one UTF-8 file per package, for the detection benchmark and
the detector's text model: the Japanese translations (.mo) and manual pages of a fixed
list of packages, downloaded with apt-get into a cache folder, and the same packages'
translations into ten languages written in Latin letters.

    corpus.py CACHE OUT      writes OUT/<package>.txt (Japanese),
                             OUT/half-width/<package>.txt (its lines with katakana, in
                             half-width forms) and OUT/<language>/<package>.txt (each of
                             LANGUAGES)
"""
import gzip
import os
import re
import struct
import subprocess
import sys
import tempfile
import unicodedata

PACKAGES = """
adduser apt base-passwd bash coreutils debianutils diffutils dpkg dpkg-dev findutils
gettext-base gnupg-l10n grep iso-codes libc-l10n libglib2.0-data libgtk2.0-common login
make man-db manpages-ja nkf passwd psmisc sed systemd tar vim-common wget xdg-user-dirs
""".split()

# Languages in Latin letters with marks, which UTF-8 files from elsewhere hold.
LANGUAGES = "de fr es it pt pl cs sv nl tr".split()

MAX_CHARS = 200_000  # per package, so that no package outweighs the others
MAX_LANGUAGE_CHARS = 30_000  # per package and language
JAPANESE = re.compile(r"[\u3040-\u30ff\u4e00-\u9fff]")
HALF_WIDTH_FORM = re.compile(r"[\uff61-\uff9f]")
FORMAT = re.compile(r"%[-+ #0-9.]*[a-zA-Z]|\\[nt]")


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


def half_width_katakana(text):
    """`text` with its katakana (and their marks and the long vowel mark) in the
    half-width forms that texts from Windows often have."""
    return text.translate(HALF_WIDTH)


def _half_width_table():
    table = {}
    for code in range(0xFF66, 0xFF9E):
        half = chr(code)
        full = unicodedata.normalize("NFKC", half)
        table[ord(full)] = half
        for mark in "\uFF9E\uFF9F":
            voiced = unicodedata.normalize("NFKC", half + mark)
            if len(voiced) == 1:
                table[ord(voiced)] = half + mark
    table[0x30F4] = "\uFF73\uFF9E"  # VU
    return table


HALF_WIDTH = _half_width_table()


def package_lines(root, language="ja"):
    lines = []
    for folder, _, files in sorted(os.walk(root)):
        for name in sorted(files):
            path = os.path.join(folder, name)
            if os.path.islink(path):
                continue
            if language != "ja":
                if f"/locale/{language}/" in path and name.endswith(".mo"):
                    for s in mo_strings(open(path, "rb").read()):
                        lines.extend(s.replace("\0", "\n").splitlines())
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
            japanese = write_lines(os.path.join(out, package + ".txt"), package_lines(root),
                                   JAPANESE.search, MAX_CHARS)
            os.makedirs(os.path.join(out, "half-width"), exist_ok=True)
            half_width = (half_width_katakana(line) for line in japanese)
            write_lines(os.path.join(out, "half-width", package + ".txt"), half_width,
                        lambda line: HALF_WIDTH_FORM.search(line), MAX_CHARS)
            for language in LANGUAGES:
                os.makedirs(os.path.join(out, language), exist_ok=True)
                # Messages hold printf formats; what the user reads is the text around them.
                lines = (FORMAT.sub("", line) for line in package_lines(root, language))
                write_lines(os.path.join(out, language, package + ".txt"), lines,
                            lambda line: not line.isascii(), MAX_LANGUAGE_CHARS)


def write_lines(path, lines, wanted, most):
    """Writes the distinct stripped lines that are `wanted`, up to `most` characters, and
    returns them."""
    seen, kept, size = set(), [], 0
    for line in lines:
        line = line.strip()
        if not wanted(line) or line in seen:
            continue
        seen.add(line)
        kept.append(line)
        size += len(line) + 1
        if size >= most:
            break
    if kept:
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(kept) + "\n")
    return kept


if __name__ == "__main__":
    main()
