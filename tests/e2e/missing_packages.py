"""scripts/run and scripts/test on a machine that lacks packages, for a user who is not
root and has no sudo: each names what it lacks, and only what it needs, with the
command that installs it, and stops before the build.

The scripts run with a PATH of their own: the few commands they use, no sudo, and a
dpkg-query that knows no package. Run as root, they run as the user nobody.

    missing_packages.py SOURCE_FOLDER
"""

import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = None  # the source folder, from the command line

# What the scripts call before they build; sudo and the real dpkg-query are left out.
COMMANDS = ("bash", "dirname", "id", "grep", "locale")
NO_PACKAGES = "#!/bin/sh\nexit 1\n"

PROGRAM_PACKAGES = ["cmake", "g++", "qt6-base-dev", "fonts-ipafont-gothic"]
TEST_PACKAGES = ["xvfb", "ibus-mozc", "clang", "lintian"]
# (script, the packages it must name, those it must not)
CASES = [
    ("run", PROGRAM_PACKAGES, TEST_PACKAGES),
    ("test", PROGRAM_PACKAGES + TEST_PACKAGES, []),
]


def unprivileged():
    """The prefix that runs a command as nobody when this runs as root."""
    if os.geteuid() != 0:
        return []
    user = pwd.getpwnam("nobody")
    return [shutil.which("setpriv"), f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups",
            "--"]


class MissingPackages(unittest.TestCase):
    def setUp(self):
        self.tools = tempfile.mkdtemp(prefix="tessera-no-packages-")
        self.addCleanup(shutil.rmtree, self.tools, ignore_errors=True)
        os.chmod(self.tools, 0o755)
        for command in COMMANDS:
            os.symlink(shutil.which(command), os.path.join(self.tools, command))
        fake = os.path.join(self.tools, "dpkg-query")
        with open(fake, "w") as f:
            f.write(NO_PACKAGES)
        os.chmod(fake, 0o755)

    def test_missing_packages_are_named_with_their_command(self):
        for script, named, unnamed in CASES:
            with self.subTest(script):
                result = subprocess.run(
                    unprivileged() + [os.path.join(SOURCE, "scripts", script)],
                    env={"PATH": self.tools, "LC_ALL": "C.UTF-8"}, cwd=self.tools,
                    capture_output=True, text=True, timeout=60)
                output = result.stdout + result.stderr
                self.assertEqual(result.returncode, 1, output)
                self.assertNotIn("not found", output)
                lines = output.splitlines()
                listed = [line for line in lines if line.startswith("These Debian packages")]
                commands = [line for line in lines if "apt-get install" in line]
                self.assertEqual(len(listed), 1, output)
                self.assertEqual(len(commands), 1, output)
                for line in listed + commands:
                    words = line.split()
                    for package in named:
                        self.assertIn(package, words, line)
                    for package in unnamed:
                        self.assertNotIn(package, words, line)


if __name__ == "__main__":
    SOURCE = sys.argv.pop(1)
    unittest.main()
