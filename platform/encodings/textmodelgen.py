#!/usr/bin/env python3
"""Learns the text model of the encoding detector (textmodel.txt beside this script) from
the text of Debian 12 packages: the held-in half of the detection benchmark's corpus
(bench/detection/corpus.py), so that the held-out half stays unseen. Run by hand when the
model changes, and the result committed; the build turns it into tables
(textmodeltablegen.cpp) without needing the packages.

    bench/detection/corpus.py CACHE CORPUS
    platform/encodings/textmodelgen.py CORPUS > platform/encodings/textmodel.txt

The model gives each character a class; a text's cost is the sum, over its characters, of
the cost of its class after the class before it and of the character within its class,
in quarter bits (-4 log2 of the probability). Three sets of class transitions: from
Japanese text as Windows writes it, for CP932: half-width katakana, which Debian's texts
lack and texts from Windows often have, are learnt from every second line with katakana
put in half-width forms; from the Japanese text as it is, for EUC-JP and ISO-2022-JP; and
from that and the ten languages of corpus.LANGUAGES together, for UTF-8, which holds any
script. The cost of one half-width character after another is learnt from all the
Japanese lines in half-width forms.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "bench", "detection"))
from corpus import LANGUAGES, half_width_katakana  # noqa: E402

CLASSES = """
line space digit letter punctuation hiragana hiragana-mark katakana katakana-mark kanji
rare-kanji japanese-punctuation full-width-alphanumeric half-width-katakana
half-width-small half-width-mark half-width-punctuation latin latin-1-symbol
greek-cyrillic other-script hangul cjk-other symbol control kept-byte high-surrogate other
""".split()
C = {name: i for i, name in enumerate(CLASSES)}

SMALL_HIRAGANA = set("ぁぃぅぇぉっゃゅょゎゕゖゝゞ")
SMALL_KATAKANA = set("ァィゥェォッャュョヮヵヶーヽヾ")
UNIT = 4  # costs are in quarter bits
MOST = 255
HALF_WIDTH_FIRST, HALF_WIDTH_COUNT = 0xFF61, 63


def in_jis_x0208(ch):
    try:
        b = ch.encode("euc_jp")
    except UnicodeEncodeError:
        return False
    return len(b) == 2 and b[0] >= 0xA1


def classify(cp):
    """The class of a character by its block, and for CJK ideographs by whether JIS X 0208
    has it (as textmodeltablegen takes it from the JIS tables)."""
    ch = chr(cp)
    if ch in "\n\r":
        return C["line"]
    if ch in " \t\u00a0":
        return C["space"]
    if cp < 0x80:
        if ch.isdigit():
            return C["digit"]
        if ch.isalpha():
            return C["letter"]
        return C["punctuation"] if 0x21 <= cp <= 0x7E else C["control"]
    if cp in (0x3005, 0x3006):
        return C["kanji"]
    if 0x4E00 <= cp <= 0x9FFF:
        return C["kanji" if in_jis_x0208(ch) else "cjk-other"]
    if 0x3041 <= cp <= 0x309F:
        return C["hiragana-mark" if ch in SMALL_HIRAGANA or cp >= 0x3099 else "hiragana"]
    if 0x30A1 <= cp <= 0x30FE and cp != 0x30FB:
        return C["katakana-mark" if ch in SMALL_KATAKANA else "katakana"]
    if cp == 0xFF66 or 0xFF71 <= cp <= 0xFF9D:
        return C["half-width-katakana"]
    if 0xFF67 <= cp <= 0xFF6F:
        return C["half-width-small"]
    if cp in (0xFF70, 0xFF9E, 0xFF9F):
        return C["half-width-mark"]
    if 0xFF10 <= cp <= 0xFF19 or 0xFF21 <= cp <= 0xFF3A or 0xFF41 <= cp <= 0xFF5A:
        return C["full-width-alphanumeric"]
    if 0xC0 <= cp <= 0x24F and cp not in (0xD7, 0xF7) or 0x1E00 <= cp <= 0x1EFF:
        return C["latin"]
    blocks = [
        (0x9F, "control"), (0xBF, "latin-1-symbol"), (0xF7, "latin-1-symbol"),
        (0x36F, "other-script"), (0x52F, "greek-cyrillic"), (0x10FF, "other-script"),
        (0x11FF, "hangul"), (0x1EFF, "other-script"), (0x1FFF, "greek-cyrillic"),
        (0x2BFF, "symbol"), (0x2E7F, "other-script"), (0x2FFF, "cjk-other"),
        (0x303F, "japanese-punctuation"), (0x30FF, "japanese-punctuation"),
        (0x312F, "other-script"), (0x318F, "hangul"), (0x31FF, "other-script"),
        (0x33FF, "symbol"), (0x4DBF, "cjk-other"), (0x4DFF, "symbol"),
        (0xABFF, "other-script"), (0xD7AF, "hangul"), (0xD7FF, "other"),
        (0xDBFF, "high-surrogate"), (0xDC7F, "control"), (0xDCFF, "kept-byte"),
        (0xF8FF, "control"), (0xFAFF, "cjk-other"), (0xFDFF, "other-script"),
        (0xFE0F, "other"), (0xFE6F, "symbol"), (0xFEFE, "other-script"), (0xFF00, "other"),
        (0xFF60, "japanese-punctuation"), (0xFF65, "half-width-punctuation"),
        (0xFF9F, "half-width-mark"), (0xFFDF, "other-script"), (0xFFEF, "symbol"),
        (0xFFFF, "control"),
    ]
    for last, name in blocks:
        if cp <= last:
            return C[name]
    return C["other"]


CLASS_OF = [classify(cp) for cp in range(0x10000)]
# The kanji of JIS X 0208 are rare ones unless the text shows them often (see main).
FREQUENT_KANJI = 1500
for _cp in range(0x4E00, 0xA000):
    if CLASS_OF[_cp] == C["kanji"]:
        CLASS_OF[_cp] = C["rare-kanji"]


def class_of(ch):
    cp = ord(ch)
    return CLASS_OF[cp] if cp < 0x10000 else C["high-surrogate"]


def cost(p):
    return min(MOST, max(0, round(-UNIT * math.log2(p))))


def read_lines(path):
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f]


class Transitions:
    def __init__(self):
        n = len(CLASSES)
        self.counts = [[0] * n for _ in range(n)]
        self.unigram = [0] * n

    def add(self, line):
        previous = C["line"]
        for ch in line + "\n":
            k = class_of(ch)
            self.counts[previous][k] += 1
            self.unigram[k] += 1
            previous = k

    def costs(self, alpha=0.5):
        n = len(CLASSES)
        rows = []
        for row in self.counts:
            total = sum(row)
            rows.append([cost((c + alpha) / (total + alpha * n)) for c in row])
        total = sum(self.unigram)
        start = [cost((c + alpha) / (total + alpha * n)) for c in self.unigram]
        return start, rows


def main():
    folder = sys.argv[1]
    names = sorted(n for n in os.listdir(folder) if n.endswith(".txt"))
    held_in = names[0::2]
    japanese = []
    for name in held_in:
        japanese += read_lines(os.path.join(folder, name))
    with_half_width, katakana_lines = [], 0
    for line in japanese:
        converted = half_width_katakana(line)
        if converted != line:
            katakana_lines += 1
            if katakana_lines % 2 == 0:
                line = converted
        with_half_width.append(line)
    others = []
    for language in LANGUAGES:
        for name in held_in:
            path = os.path.join(folder, language, name)
            if os.path.exists(path):
                others += read_lines(path)

    # The most frequent kanji are a class of their own: rare kanji seldom stand together
    # without them or kana, as the readings of bytes in the wrong encoding do.
    kanji_counts = {}
    for line in japanese:
        for ch in line:
            if CLASS_OF[ord(ch)] == C["rare-kanji"] if ord(ch) < 0x10000 else False:
                kanji_counts[ch] = kanji_counts.get(ch, 0) + 1
    frequent = sorted(kanji_counts, key=lambda ch: (-kanji_counts[ch], ch))[:FREQUENT_KANJI]
    for ch in frequent:
        CLASS_OF[ord(ch)] = C["kanji"]

    windows_model, japanese_model, any_model = Transitions(), Transitions(), Transitions()
    characters = [0] * 0x10000
    for line in with_half_width:
        windows_model.add(line)
    for line in japanese:
        japanese_model.add(line)
        any_model.add(line)
    for line in others:
        any_model.add(line)
    for line in with_half_width + others:
        for ch in line:
            if ord(ch) < 0x10000:
                characters[ord(ch)] += 1

    # Each character's cost within its class, smoothed so that an unseen one of a large
    # class (a rare kanji, a symbol) costs more than an unseen one of a small class.
    members = [0] * len(CLASSES)
    totals = [0] * len(CLASSES)
    for cp in range(0x10000):
        members[CLASS_OF[cp]] += 1
        totals[CLASS_OF[cp]] += characters[cp]
    alpha = 0.5
    char_costs = [cost((characters[cp] + alpha) / (totals[CLASS_OF[cp]] + alpha * members[CLASS_OF[cp]]))
                  for cp in range(0x10000)]
    unseen = [cost(alpha / (totals[k] + alpha * members[k])) for k in range(len(CLASSES))]
    for k in (C["kept-byte"], C["high-surrogate"]):
        unseen[k] = 0  # the detector weighs these itself
    for cp in range(0x10000):
        if CLASS_OF[cp] in (C["kept-byte"], C["high-surrogate"]):
            char_costs[cp] = 0

    # Half-width katakana after half-width katakana: the costs of the character with the
    # one before it, backed off to the class model.
    start_j, rows_j = windows_model.costs()
    pairs = [[0] * HALF_WIDTH_COUNT for _ in range(HALF_WIDTH_COUNT)]
    for line in japanese:
        half = half_width_katakana(line)
        for a, b in zip(half, half[1:]):
            i, j = ord(a) - HALF_WIDTH_FIRST, ord(b) - HALF_WIDTH_FIRST
            if 0 <= i < HALF_WIDTH_COUNT and 0 <= j < HALF_WIDTH_COUNT:
                pairs[i][j] += 1
    beta = 8
    half_rows = []
    for i in range(HALF_WIDTH_COUNT):
        total = sum(pairs[i])
        row = []
        for j in range(HALF_WIDTH_COUNT):
            a, b = HALF_WIDTH_FIRST + i, HALF_WIDTH_FIRST + j
            backoff = 2 ** (-(rows_j[CLASS_OF[a]][CLASS_OF[b]] + char_costs[b]) / UNIT)
            row.append(cost((pairs[i][j] + beta * backoff) / (total + beta)))
        half_rows.append(row)

    out = sys.stdout
    out.write("# The encoding detector's text model, written by textmodelgen.py from Debian 12\n")
    out.write("# packages: " + ", ".join(n[:-4] for n in held_in) + ".\n")
    out.write(f"# {len(japanese)} Japanese lines, {len(others)} lines in "
              + " ".join(LANGUAGES) + ". Costs in quarter bits.\n")
    out.write("classes " + " ".join(CLASSES) + "\n")
    for model, (start, rows) in (("windows", (start_j, rows_j)), ("japanese", japanese_model.costs()),
                                 ("any", any_model.costs())):
        out.write(f"start {model} " + " ".join(map(str, start)) + "\n")
        for k, row in enumerate(rows):
            out.write(f"after {model} {k} " + " ".join(map(str, row)) + "\n")
    # The classes as runs of characters (first last class, in hexadecimal), the CJK
    # ideographs as one run of rare kanji that the generator parts by the JIS tables, and
    # the frequent kanji; then each class's
    # cost for a character seen too seldom to have one of its own, and the costs of the
    # others, grouped by cost.
    def run_class(cp):
        return C["rare-kanji"] if 0x4E00 <= cp <= 0x9FFF else CLASS_OF[cp]

    first = 0
    for cp in range(1, 0x10001):
        if cp == 0x10000 or run_class(cp) != run_class(first):
            out.write(f"class {first:x} {cp - 1:x} {run_class(first)}\n")
            first = cp
    for at in range(0, len(frequent), 16):
        out.write("kanji " + " ".join(f"{ord(ch):x}" for ch in sorted(frequent)[at:at + 16]) + "\n")
    out.write("unseen " + " ".join(map(str, unseen)) + "\n")
    by_cost = {}
    for cp in range(0x10000):
        if char_costs[cp] != unseen[CLASS_OF[cp]]:
            by_cost.setdefault(char_costs[cp], []).append(cp)
    for c in sorted(by_cost):
        codes = by_cost[c]
        for at in range(0, len(codes), 16):
            out.write(f"cost {c} " + " ".join(f"{cp:x}" for cp in codes[at:at + 16]) + "\n")
    for i, row in enumerate(half_rows):
        out.write(f"half-width {i} " + " ".join(map(str, row)) + "\n")


if __name__ == "__main__":
    main()
