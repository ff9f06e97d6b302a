"""Turns the benchmark runs into the table of figures, each beside its floor."""

import json
import os
import platform
import subprocess
import sys


def medians(path):
    with open(path) as f:
        data = json.load(f)
    result = {}
    for row in data["benchmarks"]:
        if row.get("aggregate_name") == "median":
            result[row["run_name"]] = (row["real_time"], row.get("label", ""))
    return result


def describe(name, label):
    what, _, argument = name.partition("/")
    titles = {
        "ReadDocument": "ReadDocumentFile, 57000-byte CP932 file",
        "SaveDocument": "save of that document",
        "SelectAllCutPaste": "Select all, Cut, Paste of 57000 bytes",
    }
    if what == "TypeCharacter":
        size = {"0": "empty", "57000": "57000-byte", "5000000": "5 MB"}[argument]
        return f"one typed character, {size} document"
    if what == "InsertAid":
        return f"insertion: {label}"
    return titles[what]


def machine():
    model = ""
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return f"{os.cpu_count()} cores, {model}, {platform.system()} {platform.release()}"


def main():
    benchmarks, startup_path = sys.argv[1], sys.argv[2]
    runs = medians(benchmarks)
    lines = ["| figure | tessera | floor | ratio | goal |", "|---|---:|---:|---:|---|"]
    # In the order the benchmarks are registered, whatever order the runs came in.
    order = ["ReadDocument", "SaveDocument", "TypeCharacter", "SelectAllCutPaste", "InsertAid"]
    names = sorted((n for n in runs if "_Tessera" in n),
                   key=lambda n: (order.index(n.split("_")[0]),
                                  int(n.partition("/")[2] or 0)))
    for name in names:
        time, label = runs[name]
        floor_name = name.replace("_Tessera", "_Floor")
        floor = runs[floor_name][0]
        lines.append(f"| {describe(name.replace('_Tessera', ''), label)} | {time:.1f} µs "
                     f"| {floor:.1f} µs | {time / floor:.2f} | ≤ 1.25 |")
    empty = runs["TypeCharacter_Tessera/0"][0]
    large = runs["TypeCharacter_Tessera/5000000"][0]
    lines.append(f"| typed character: 5 MB beside empty | {large:.1f} µs | {empty:.1f} µs "
                 f"| {large / empty:.2f} | ≤ 2 |")
    with open(startup_path) as f:
        startup = json.load(f)
    t, m = startup["tessera"], startup["minimal"]
    lines.append(f"| start-up to the window mapped, 57000-byte file | {t['startup_ms']:.1f} ms "
                 f"| {m['startup_ms']:.1f} ms | {t['startup_ms'] / m['startup_ms']:.2f} | ≤ 1.15 |")
    lines.append(f"| peak memory (maximum resident set) | {t['peak_kib'] / 1024:.1f} MiB "
                 f"| {m['peak_kib'] / 1024:.1f} MiB | {t['peak_kib'] / m['peak_kib']:.2f} | ≤ 1.10 |")
    print("Machine: " + machine())
    print()
    print("\n".join(lines))


if __name__ == "__main__":
    main()
