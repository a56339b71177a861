"""Helpers for the end-to-end tests: a private Xvfb, a scratch run folder,
the real kestrova executable, and readers for its console, files and window.

Each test script is run by ctest as
    python3 test_x.py --run-dir DIR --build-dir DIR --source-dir DIR [--wine WINE64]
and exits 0 (pass), 1 (fail) or 77 (skipped: something the machine lacks).
With --wine the run folder holds the Windows build, kestrova.exe, started
through that Wine. Each X server then comes with a private Wine prefix, a
linked copy of the one scripts/test-windows.sh makes (KESTROVA_WINEPREFIX),
and its own Wine server: Wine keeps one active window per server, and tests
side by side would take the keyboard from each other.

The console is the viewer's standard output. Standard error is kept apart:
the sanitizers, the GL driver and the X tools write there, so console checks
never see it; a test that cares asserts it empty with quiet().
"""
import argparse
import atexit
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77

# The Wine that starts kestrova.exe, or None for the native executable.
WINE = None
WINE_PREFIX = None


def options():
    parser = argparse.ArgumentParser()
    parser.add_argument("--run-dir", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--wine", default=None)
    parser.add_argument("--native-run-dir", default=None)  # with --wine: the Linux build's
    args, _ = parser.parse_known_args()
    global WINE, WINE_PREFIX
    WINE = args.wine
    if WINE:
        WINE_PREFIX = os.environ.get("KESTROVA_WINEPREFIX") or os.path.join(args.build_dir, "wineprefix")
    return args


def copy_wine_prefix(source, target):
    """Copies a Wine prefix into the empty folder target, True on success.

    Its folders are hard-linked, which is quick and leaves the shared prefix as
    it is, since Wine replaces the files it changes there. The registry files
    beside them are copied for real: Wine saves a registry file that has more
    than one link by writing into it, which would rewrite the shared prefix's
    registry under every other test that starts from it.
    """
    try:
        for name in os.listdir(source):
            path = os.path.join(source, name)
            if os.path.isdir(path) and not os.path.islink(path):
                if subprocess.run(["cp", "-al", path, os.path.join(target, name)],
                                  stderr=subprocess.DEVNULL).returncode != 0:
                    return False
            else:
                shutil.copy2(path, os.path.join(target, name), follow_symlinks=False)
    except OSError:
        return False
    return True


def wine_server():
    return shutil.which("wineserver") or os.path.join(os.path.dirname(WINE), "wineserver")


def skip_on_windows(reason):
    """Skips the rest of a test when it runs the Windows build."""
    if WINE:
        skip("on Windows " + reason)


def skip(reason):
    print("SKIP: " + reason)
    sys.exit(SKIP)


def fail(message):
    global keep_scratch
    keep_scratch = True
    print("FAIL: " + message)
    sys.exit(1)


def wait_until(condition, timeout):
    """Polls condition until it holds or timeout seconds pass; whether it held."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return False


def check(condition, message):
    if not condition:
        fail(message)


class xserver:
    """A private Xvfb on a display number it picks itself."""

    def __init__(self, screen="640x480x24"):
        if shutil.which("Xvfb") is None:
            skip("Xvfb is not installed")
        if WINE:
            # Wine places a window below and right of where its frame would
            # be (+4+23), and keeps it inside the screen: room for a window
            # as large as the screen the test asked for.
            width, height, depth = screen.split("x")
            screen = "%dx%dx%s" % (int(width) + 64, int(height) + 64, depth)
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen,
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            self.process.kill()
            skip("Xvfb did not start")
        self.display = ":" + number.decode().strip()
        self.wine_prefix = None
        if WINE:
            if not os.path.isfile(os.path.join(WINE_PREFIX, "system.reg")):
                self.close()
                fail("no Wine prefix at %s: scripts/test-windows.sh makes it" % WINE_PREFIX)
            self.wine_prefix = tempfile.mkdtemp(prefix="kestrova-wine-")
            # The shared prefix's own server may be replacing a file in it
            # right then: a copy that meets that is made again.
            for attempt in range(5):
                if copy_wine_prefix(WINE_PREFIX, self.wine_prefix):
                    break
                shutil.rmtree(self.wine_prefix, ignore_errors=True)
                os.mkdir(self.wine_prefix)
                time.sleep(0.2)
            else:
                self.close()
                fail("could not copy the Wine prefix %s" % WINE_PREFIX)
            # Kept running until close: a program started while the server of
            # the previous one shuts down fails to start. The services Wine
            # starts with its first program live as long as the server; started
            # here, they hold no test's output pipe open.
            subprocess.run([wine_server(), "-p"], env=self.env(), check=True)
            subprocess.run([WINE, "cmd", "/c", "exit"], env=self.env(), stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def env(self, extra=None):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        # Keep the software renderer modest: tests run side by side.
        env.setdefault("LP_NUM_THREADS", "2")
        if self.wine_prefix:
            env["WINEPREFIX"] = self.wine_prefix
            env.setdefault("WINEDEBUG", "-all")
        if extra:
            env.update(extra)
        return env

    def close(self):
        if getattr(self, "wine_prefix", None):
            subprocess.run([wine_server(), "-k"], env=self.env(), stderr=subprocess.DEVNULL)
            shutil.rmtree(self.wine_prefix, ignore_errors=True)
            self.wine_prefix = None
        self.process.terminate()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def is_output(name):
    """Files a run of the viewer leaves in its folder (a user may have run it in build/run)."""
    return name in ("bench.txt", "console.log", "stderr.log") or name.endswith(".ppm") or name.endswith(".png")


# Scratch folders are removed when the test ends, and kept (and named) when
# it fails, for a look at what the viewer left there.
scratch_folders = []
keep_scratch = False


def remove_scratch():
    if keep_scratch:
        if scratch_folders:
            print("scratch folders kept: " + " ".join(scratch_folders))
        return
    for folder in scratch_folders:
        shutil.rmtree(folder, ignore_errors=True)


def note_exception(kind, value, trace):
    global keep_scratch
    keep_scratch = True
    sys.__excepthook__(kind, value, trace)


atexit.register(remove_scratch)
sys.excepthook = note_exception


def scratch(args, shaders=True, textures=True):
    """A fresh folder holding what the viewer reads: executable, shaders, tex/."""
    folder = tempfile.mkdtemp(prefix="kestrova-e2e-")
    scratch_folders.append(folder)
    for name in os.listdir(args.run_dir):
        source = os.path.join(args.run_dir, name)
        if name == "tex":
            if textures:
                os.mkdir(os.path.join(folder, "tex"))
                for texture in os.listdir(source):
                    os.symlink(os.path.join(source, texture), os.path.join(folder, "tex", texture))
        elif name in ("kestrova", "kestrova.exe"):
            os.symlink(source, os.path.join(folder, name))
        elif shaders and os.path.isfile(source) and not is_output(name):
            shutil.copy(source, folder)
    return folder


def executable(folder):
    return os.path.join(folder, "kestrova.exe" if WINE else "kestrova")


def command(folder, argv=()):
    """The command line that starts the viewer in folder."""
    return ([WINE] if WINE else []) + [executable(folder)] + list(argv)


class finished:
    """A run that has ended: exit status, console (standard output) and
    standard error. Unpacks as (status, console)."""

    def __init__(self, status, console, errors):
        self.status = status
        self.console = console
        self.errors = errors
        if errors:
            print("standard error of the run:\n" + errors)

    def __iter__(self):
        return iter((self.status, self.console))


def run(server, folder, argv=(), timeout=60, stdin_text=None, env=None):
    """Runs kestrova to its end; returns a finished run."""
    result = subprocess.run(
        command(folder, argv), cwd=folder, env=server.env(env),
        input=(stdin_text.encode() if stdin_text is not None else None),
        stdin=(None if stdin_text is not None else subprocess.DEVNULL),
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    return finished(result.returncode, result.stdout.decode(errors="replace"),
                    result.stderr.decode(errors="replace"))


def quiet(errors, label):
    """Fails, showing it, when standard error holds anything. Not under Wine,
    which writes lines of its own there."""
    if not WINE:
        check(errors == "", label + ": standard error was not empty:\n" + errors)


class viewer:
    """kestrova running in the background; its console (standard output) goes
    to console.log, its standard error to stderr.log."""

    def __init__(self, server, folder, argv=(), env=None):
        self.server = server
        self.folder = folder
        self.log_path = os.path.join(folder, "console.log")
        self.errors_path = os.path.join(folder, "stderr.log")
        self.log = open(self.log_path, "wb")
        self.errors_log = open(self.errors_path, "wb")
        # Line-buffered, so the console file grows line by line. The Windows
        # build writes its console unbuffered itself.
        line_buffered = [] if WINE else ["stdbuf", "-oL"]
        self.process = subprocess.Popen(
            line_buffered + command(folder, argv), cwd=folder,
            env=server.env(env), stdin=subprocess.PIPE, stdout=self.log,
            stderr=self.errors_log)

    def console(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode(errors="replace")

    def errors(self):
        with open(self.errors_path, "rb") as f:
            return f.read().decode(errors="replace")

    def wait_for(self, text, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if text in self.console():
                return True
            if self.process.poll() is not None:
                return text in self.console()
            time.sleep(0.1)
        return False

    def window(self, timeout=30):
        """The X window id of the viewer's window."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            out = subprocess.run(["xdotool", "search", "--name", "^Kestrova"],
                                 env=self.server.env(), stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL).stdout.decode().split()
            if out:
                return out[0]
            time.sleep(0.1)
        fail("the viewer's window did not appear")

    def xdotool(self, *words, quiet=False):
        words = list(words)
        stderr = subprocess.DEVNULL if quiet else None
        if WINE and words[0] in ("key", "keydown", "keyup") and "--window" in words:
            # Wine ignores events sent to one window (XSendEvent): focus the
            # window and type through XTEST instead, as a keyboard would.
            at = words.index("--window")
            target = words[at + 1]
            del words[at:at + 2]
            subprocess.run(["xdotool", "windowfocus", "--sync", target], env=self.server.env(),
                           check=True, stderr=subprocess.DEVNULL)
        subprocess.run(["xdotool"] + words, env=self.server.env(), check=True, stderr=stderr)

    def title(self):
        out = subprocess.run(["xprop", "-id", self.window(), "WM_NAME"], env=self.server.env(),
                             stdout=subprocess.PIPE).stdout.decode()
        return out.split("=", 1)[1].strip().strip('"') if "=" in out else ""

    def wait_for_frames(self, timeout=90):
        """Waits until frames are on the screen: the title shows a report.
        The viewer sets it after swapping buffers, on the same X connection,
        so the server has shown those frames before anyone can read it."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.title().startswith("Kestrova: "):
                return True
            if self.process.poll() is not None:
                return False
            time.sleep(0.1)
        return False

    def steady_screenshot(self, path, accept=lambda image: True, timeout=30, tolerance=2):
        """A screenshot once the picture has stopped changing: two in a row
        whose bytes differ by at most tolerance, the second of them accepted
        by accept(image). Fails when none comes within the timeout."""
        deadline = time.time() + timeout
        previous = None
        while True:
            image = self.screenshot(path)
            if (previous is not None and len(image[4]) == len(previous[4])
                    and max_difference(image[4], previous[4]) <= tolerance and accept(image)):
                return image
            if time.time() > deadline:
                fail("the picture did not settle within %d s (see %s)" % (timeout, path))
            previous = image
            time.sleep(0.1)

    def geometry(self):
        """(x, y, width, height) of the window's inside on the screen."""
        out = subprocess.run(["xwininfo", "-id", self.window()], env=self.server.env(),
                             stdout=subprocess.PIPE).stdout.decode()
        values = {}
        for line in out.splitlines():
            if ":" in line:
                key, value = line.strip().split(":", 1)
                values[key] = value.strip()
        x = max(0, int(values["Absolute upper-left X"]))
        y = max(0, int(values["Absolute upper-left Y"]))
        return x, y, int(values["Width"]), int(values["Height"])

    def screenshot(self, path):
        """The window's pixels, top row first: (magic, width, height, maxval, bytes)."""
        x, y, width, height = self.geometry()
        subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, x, y),
                        "+repage", path], env=self.server.env(), check=True)
        return read_pnm(convert_to_ppm(path))

    def wait(self, timeout=60):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if not self.log.closed:
            self.log.close()
            self.errors_log.close()
            errors = self.errors()
            if errors:
                print("standard error of the viewer:\n" + errors)


def max_difference(a, b):
    """The largest difference between two byte strings of one length, byte by byte."""
    return max((abs(p - q) for p, q in zip(a, b)), default=0)


def convert_to_ppm(path):
    ppm = os.path.splitext(path)[0] + ".ppm"
    subprocess.run(["convert", path, ppm], check=True)
    return ppm


def read_pnm(path):
    """Reads a binary P5 or P6 file: (magic, width, height, maxval, pixel bytes)."""
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            while data[pos:pos + 1] not in (b"\n", b""):
                pos += 1
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos].decode())
    pos += 1
    return fields[0], int(fields[1]), int(fields[2]), int(fields[3]), data[pos:]
