"""scripts/run on a fresh copy of the sources builds the program and nothing else.

The tracked files are copied into an empty folder, as a clone has them, and
scripts/run is started there with a ninja in front of the real one that only says
what it would build (ninja -n). The check reads those steps: the program's objects,
its link and the tools its build runs, and no test, fuzz or benchmark target.

    first_start.py SOURCE_FOLDER
"""

import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
PROGRAM_FOLDERS = ("platform/", "common/", "settings/", "aids/", "readme/", "app/")
FOREIGN_FOLDERS = ("tests/", "fuzz/", "bench/")

FAKE_NINJA = """#!/bin/sh
# In the copy's build folder ninja only says what it would do; elsewhere (CMake's
# compiler checks) it works as usual.
if [ "$PWD" = "$FIRST_START_BUILD" ]; then
  echo "$*" >> "$FIRST_START_LOG"
  exec "$FIRST_START_NINJA" -n "$@"
fi
exec "$FIRST_START_NINJA" "$@"
"""


def copy_tracked_files(source, target):
    listed = subprocess.run(["git", "-C", source, "ls-files", "-z"], capture_output=True)
    if listed.returncode != 0:
        return False
    for name in listed.stdout.decode().split("\0"):
        path = os.path.join(source, name)
        if name and os.path.isfile(path):
            os.makedirs(os.path.dirname(os.path.join(target, name)), exist_ok=True)
            shutil.copy2(path, os.path.join(target, name))
    return True


def main():
    source = sys.argv[1]
    ninja = shutil.which("ninja")
    if not shutil.which("git") or not ninja:
        print("git and ninja are needed to copy the sources and plan the build")
        return SKIP
    work = tempfile.mkdtemp(prefix="tessera-first-start-")
    try:
        copy = os.path.join(work, "tessera")
        if not copy_tracked_files(source, copy):
            print(f"{source} is not a git checkout: there is no clean clone to copy")
            return SKIP
        tools = os.path.join(work, "tools")
        os.makedirs(tools)
        with open(os.path.join(tools, "ninja"), "w") as f:
            f.write(FAKE_NINJA)
        os.chmod(os.path.join(tools, "ninja"), 0o755)
        log = os.path.join(work, "ninja.log")
        env = dict(os.environ, PATH=tools + os.pathsep + os.environ["PATH"],
                   FIRST_START_BUILD=os.path.join(copy, "build"), FIRST_START_LOG=log,
                   FIRST_START_NINJA=ninja, QT_QPA_PLATFORM="offscreen")
        # The program itself is never built, so the final start fails; the plan is what
        # counts.
        result = subprocess.run([os.path.join(copy, "scripts", "run")], env=env, cwd=copy,
                                capture_output=True, text=True, timeout=240)
        if not os.path.exists(log):
            print("scripts/run never reached the build:")
            print(result.stdout[-3000:], result.stderr[-3000:])
            return 1
        with open(log) as f:
            invocations = f.read().splitlines()
        steps = [line for line in result.stdout.splitlines() + result.stderr.splitlines()
                 if line.startswith("[")]
        faults = []
        if not any(line.endswith("tessera") and "--version" not in line for line in invocations):
            faults.append(f"ninja was not asked for the tessera target: {invocations}")
        built = [step.split("] ", 1)[1] for step in steps if "] " in step]
        objects = [step.split()[-1] for step in built if step.startswith("Building CXX object")]
        foreign = [o for o in objects if not o.startswith(PROGRAM_FOLDERS)
                   or o.startswith(FOREIGN_FOLDERS)]
        if foreign:
            faults.append("objects of other targets: " + ", ".join(foreign))
        if not any(step == "Linking CXX executable tessera" for step in built):
            faults.append("the program is not linked")
        # The program's folders may hold tools its build runs (code page tables).
        linked = [step.split()[-1] for step in built if step.startswith("Linking CXX executable")]
        foreign_programs = [p for p in linked if p.startswith(FOREIGN_FOLDERS)]
        if foreign_programs:
            faults.append("other executables linked: " + ", ".join(foreign_programs))
        if faults:
            print("\n".join(faults))
            print(result.stdout[-3000:], result.stderr[-3000:])
            return 1
        print(f"scripts/run builds {len(objects)} objects and links {', '.join(linked)}")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
