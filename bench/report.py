"""Turns the benchmark runs into the tables of RESULTS.md, each figure beside its floor.

    report.py BENCHMARKS_JSON INSTRUCTIONS_JSON MEMORY_JSON STARTUP_JSON

Goals are decided on instruction counts; the wall-clock medians stand beside them.
"""

import json
import os
import platform
import sys

LINE_ENDS = {"crlf": "CR LF", "lf": "LF", "cr": "CR"}
SIZES = {"0": "empty", "57000": "57 KB", "1000000": "1 MB", "5000000": "5 MB",
         "20000000": "20 MB"}
ACTIONS = {"type": "typed character", "enter": "Enter", "paste": "paste of a line",
           "letter": "letter inserted"}
AIDS = {"line10": "line of 10", "linebound": "line at its bound", "bargraph": "bar graph",
        "random": "random sentence", "sea": "sea picture", "readme": "readme"}


def describe(figure):
    parts = figure.split("/")
    if parts[0] == "read":
        return f"ReadDocumentFile, 57000-byte CP932 file, {LINE_ENDS[parts[1]]} lines"
    if parts[0] == "save":
        return "save of that document"
    if parts[0] == "cutpaste":
        return "Select all, Cut, Paste of 57000 bytes"
    if parts[0] in ("cut", "undo"):
        step = "Select all, Cut" if parts[0] == "cut" else "Undo of Select all, Cut"
        return f"{step}, {SIZES[parts[1]]} document, {LINE_ENDS[parts[2]]} lines"
    if parts[0] == "aid":
        return f"insertion: {AIDS[parts[1]]}"
    history = {"fresh": "", "history": ", after Select all, Cut, Undo, Undo",
               "history3": ", after Select all, Cut, Undo ×3"}[parts[2]]
    return f"{ACTIONS[parts[0]]}, {SIZES[parts[1]]} document{history}"


def wall_clock(path):
    with open(path) as f:
        data = json.load(f)
    result = {}
    for row in data["benchmarks"]:
        if row.get("aggregate_name") == "median":
            name = row["run_name"].removesuffix("/iterations:1")
            result[name] = row["real_time"]
    return result


def verdict(ratio, goal):
    return "met" if ratio <= goal else "**missed**"


def row(title, ours, floor, our_time, floor_time, unit, goal):
    ratio = ours / floor
    time_ratio = our_time / floor_time if floor_time else float("nan")
    return (f"| {title} | {ours / 1e6:.3f} M | {floor / 1e6:.3f} M | {ratio:.2f} "
            f"| {our_time:.1f} {unit} | {floor_time:.1f} {unit} | {time_ratio:.2f} "
            f"| ≤ {goal} | {verdict(ratio, goal)} |")


HEADER = ["| figure | tessera (instructions) | floor | ratio | tessera (time) | floor | ratio "
          "| goal | |",
          "|---|---:|---:|---:|---:|---:|---:|---|---|"]


def startup_table(startup):
    t, m = startup["tessera"], startup["minimal"]
    lines = ["## Start-up to the first frame", "",
             "The whole process, from its start to its window's first painted frame, "
             "with a 57000-byte CP932 file; the floor is bench/minimal_editor.cpp at "
             "tessera's window size.", ""] + HEADER
    for document in ("crlf", "lf", "cr"):
        lines.append(row(f"start-up, {LINE_ENDS[document]} lines", t[document]["instructions"],
                         m[document]["instructions"], t[document]["ms"], m[document]["ms"], "ms",
                         1.05))
    lines += ["", "| figure | tessera | beside | ratio | goal | |", "|---|---:|---:|---:|---|---|"]
    crlf = t["crlf"]
    for document in ("lf", "cr"):
        ours = t[document]
        for what, key, scale, unit in (("instructions", "instructions", 1e6, "M"),
                                       ("peak memory", "peak_kib", 1024, "MiB")):
            ratio = ours[key] / crlf[key]
            lines.append(f"| {LINE_ENDS[document]} start-up beside CR LF, {what} "
                         f"| {ours[key] / scale:.3f} {unit} | {crlf[key] / scale:.3f} {unit} "
                         f"| {ratio:.2f} | ≤ 1.05 | {verdict(ratio, 1.05)} |")
    ratio = crlf["peak_kib"] / m["crlf"]["peak_kib"]
    lines.append(f"| peak memory at the first frame, beside the floor "
                 f"| {crlf['peak_kib'] / 1024:.1f} MiB | {m['crlf']['peak_kib'] / 1024:.1f} MiB "
                 f"| {ratio:.2f} | ≤ 1.10 | {verdict(ratio, 1.10)} |")
    return lines


def actions_table(times, counts):
    lines = ["## Actions", "",
             "Each figure is a fresh set-up and one measured action, with the repaint that "
             "follows it; the floor is the same work on a bare QPlainTextEdit with tessera's "
             "settings (no wrap, both scroll bars always on, same size, plain-text clipboard). "
             "The history sequences are Select all, Cut, Undo, Undo from the menu, and the same "
             "with a third Undo: tessera's Undo is one level deep, so the second one cuts again "
             "and the third brings the text back (the floor does Undo, Redo, Undo); the "
             "document window has no recovery journal here.", ""] + HEADER
    figures = list(dict.fromkeys(n.rsplit("/", 1)[0] for n in counts
                                 if not n.startswith("vertical/")))  # as registered
    for figure in figures:
        ours, floor = counts[figure + "/tessera"], counts[figure + "/floor"]
        lines.append(row(describe(figure), ours, floor, times.get(figure + "/tessera", 0),
                         times.get(figure + "/floor", 0), "µs", 1.25))
    lines += ["", "Callgrind counts no work of the kernel (page faults, memory returned to the "
              "system with munmap, file writes and syncs): a time ratio far above its "
              "instruction ratio points there."]
    lines += ["", "| figure | tessera | beside | ratio | goal | |", "|---|---:|---:|---:|---|---|"]
    crlf = counts["read/crlf/tessera"]
    for document in ("lf", "cr"):
        ours = counts[f"read/{document}/tessera"]
        lines.append(f"| ReadDocumentFile, {LINE_ENDS[document]} beside CR LF, instructions "
                     f"| {ours / 1e6:.3f} M | {crlf / 1e6:.3f} M | {ours / crlf:.2f} | ≤ 1.05 "
                     f"| {verdict(ours / crlf, 1.05)} |")
    return lines


VERTICAL = {"type": "typed character", "open": "first paint of a file opened",
            "repaint": "full repaint", "scroll": "scrolling from top to bottom, screen by screen"}
VERTICAL_GOALS = {"type": 1.25, "open": 1.0, "repaint": 1.0, "scroll": 1.25}


def vertical_table(times, counts):
    lines = ["## The vertical view", "",
             "The same document window with 縦書き on beside it with the edit box showing the "
             "document (the horizontal view), each action followed by its repaint. The first "
             "paint is ReadDocumentFile of the 57000-byte CP932 file, from the read to the "
             "painted frame; scrolling is Page Down from the top until the caret reaches the "
             "end (the vertical view turns its pages left, the horizontal one down).", "",
             "| figure | vertical (instructions) | horizontal | ratio | vertical (time) "
             "| horizontal | ratio | goal | |",
             "|---|---:|---:|---:|---:|---:|---:|---|---|"]
    figures = list(dict.fromkeys(n.rsplit("/", 1)[0] for n in counts if n.startswith("vertical/")))
    for figure in figures:
        _, what, size = figure.split("/")
        title = f"{VERTICAL[what]}, {SIZES[size]} document"
        lines.append(row(title, counts[figure + "/vertical"], counts[figure + "/horizontal"],
                         times.get(figure + "/vertical", 0), times.get(figure + "/horizontal", 0),
                         "µs", VERTICAL_GOALS[what]))
    return lines


def memory_table(memory):
    lines = ["## Memory after the history sequence", "",
             "Heap in use by the document window (malloc's count, the clipboard emptied) after "
             "Select all, Cut, Undo, Undo, then after the character typed next, and after "
             "Select all, Cut, Undo ×3 (the text back), beside the same text set afresh "
             "without a history. The goal holds both sequences to it.", "",
             "| document | Undo, Undo | then a character | Undo ×3 | text set afresh "
             "| ratios | goal | |",
             "|---|---:|---:|---:|---:|---:|---|---|"]
    for size, values in memory.items():
        ratios = [values["history"] / values["afresh"], values["restored"] / values["afresh"]]
        mib = {key: f"{value / 2**20:.2f} MiB" for key, value in values.items()}
        lines.append(f"| {SIZES[size]} | {mib['history']} | {mib['typed']} | {mib['restored']} "
                     f"| {mib['afresh']} | {ratios[0]:.2f}, {ratios[1]:.2f} | ≤ 1.10 "
                     f"| {verdict(max(ratios), 1.10)} |")
    return lines


def machine():
    model = ""
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return f"{os.cpu_count()} cores, {model}, {platform.system()} {platform.release()}"


def main():
    times = wall_clock(sys.argv[1])
    with open(sys.argv[2]) as f:
        counts = json.load(f)
    with open(sys.argv[3]) as f:
        memory = json.load(f)
    with open(sys.argv[4]) as f:
        startup = json.load(f)
    lines = ["Machine: " + machine(), ""]
    lines += startup_table(startup) + [""]
    lines += actions_table(times, counts) + [""]
    lines += vertical_table(times, counts) + [""]
    lines += memory_table(memory)
    print("\n".join(lines))


if __name__ == "__main__":
    main()
