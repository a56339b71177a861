"""Helpers for the companion tools' tests: a scratch folder, a run of one
command as a user would type it, fixtures written byte by byte as the viewer
writes them, and a main that tells ctest when everything was skipped."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SKIP = 77


def scratch():
    folder = tempfile.mkdtemp(prefix="kestrova-tools-")
    return folder


def run_tool(command, args, cwd, stdin=subprocess.DEVNULL):
    """python3 -m kestrova_tools COMMAND ARGS in cwd: (status, stdout, stderr)."""
    env = dict(os.environ)
    env["PYTHONPATH"] = tools_dir()
    result = subprocess.run([sys.executable, "-m", "kestrova_tools", command] + list(args),
                            cwd=cwd, env=env, stdin=stdin, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=240)
    return result.returncode, result.stdout.decode(), result.stderr.decode()


# Runs one command with a hook: right after the named function returns, the
# given Python source runs in the command's folder, as a user (or another
# program) touching the files at that moment would.
HOOKED = """
import os, sys
from kestrova_tools import common
import kestrova_tools.%(module)s as tool
owner = common if hasattr(common, %(function)r) else tool
original = getattr(owner, %(function)r)
def hooked(*args, **kwargs):
    result = original(*args, **kwargs)
    exec(%(then)r, {"os": os})
    return result
setattr(owner, %(function)r, hooked)
sys.exit(common.run(%(command)r, tool.main, sys.argv[1:]))
"""


def run_hooked(command, args, cwd, function, then):
    """run_tool with `then` (Python source) run right after `function` (of
    common, or else of the command's module) returns."""
    module = command.replace("-", "_")
    code = HOOKED % {"module": module, "function": function, "then": then, "command": command}
    env = dict(os.environ)
    env["PYTHONPATH"] = tools_dir()
    result = subprocess.run([sys.executable, "-c", code] + list(args), cwd=cwd, env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=240)
    return result.returncode, result.stdout.decode(), result.stderr.decode()


def tools_dir():
    here = os.path.dirname(os.path.abspath(__file__))
    return os.path.join(os.path.dirname(os.path.dirname(here)), "tools")


def write_map(path, columns, rows, greys):
    """A map as the viewer writes it: header for the full size, then the rows
    finished so far, bottom row first."""
    with open(path, "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (columns, rows))
        f.write(bytes(greys))


def write_frame(path, rows_bottom_first):
    """A captured frame from rows of (r, g, b) pixels, bottom row first."""
    height, width = len(rows_bottom_first), len(rows_bottom_first[0])
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height))
        for row in rows_bottom_first:
            for pixel in row:
                f.write(bytes(pixel))


def files(folder):
    return sorted(os.listdir(folder))


class case(unittest.TestCase):
    """A test with a fresh folder of its own."""

    def setUp(self):
        self.folder = scratch()

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def assert_one_line_error(self, result, *words):
        status, out, err = result
        self.assertNotEqual(status, 0, "status 0; stdout:\n" + out)
        lines = err.splitlines()
        self.assertEqual(len(lines), 1, "stderr is not one line:\n" + err)
        for word in words:
            self.assertIn(word, lines[0])
        self.assertNotIn("Traceback", err)


def main():
    """unittest's main, with exit status 77 when every test was skipped."""
    program = unittest.main(exit=False, verbosity=2)
    result = program.result
    if not result.wasSuccessful():
        sys.exit(1)
    if result.testsRun and len(result.skipped) == result.testsRun:
        sys.exit(SKIP)
    sys.exit(0)
