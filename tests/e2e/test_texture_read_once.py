"""Each texture file is opened once: the header guard checks the bytes read
then, and the decoder gets those same bytes. A file swapped for a crashing
one while the textures load (a 62-byte BMP claiming 65536 x 65536) therefore
never reaches the decoder unchecked: the viewer draws on."""
import os
import re
import shutil
import struct
import subprocess
import threading

import kestrova_e2e as e2e

TEXTURES = ["nightearth.jpg", "aurora.jpg", "aurora_distance.jpg", "deposition.bmp"]


def crashing_bmp():
    info = struct.pack("<IiiHHI", 40, 65536, 65536, 1, 32, 0).ljust(40, b"\x00")
    return b"BM" + struct.pack("<IHHI", 62, 0, 0, 54) + info + bytes(8)


def real_copies(folder):
    """tex/ as regular files (scratch links them), so they can be swapped."""
    for name in TEXTURES:
        path = os.path.join(folder, "tex", name)
        source = os.path.realpath(path)
        os.remove(path)
        shutil.copy(source, path)


args = e2e.options()
e2e.skip_on_windows("strace sees Wine's own file layer and server, not the program's opens")
if shutil.which("strace") is None:
    e2e.skip("strace is not installed")
with e2e.xserver() as server:
    # Opened once each: counted in the system calls of a whole benchmark run.
    folder = e2e.scratch(args)
    trace = os.path.join(folder, "trace.txt")
    # LeakSanitizer cannot run under a tracer; the sanitizer build's leak
    # check is left to the other tests.
    asan = os.environ.get("ASAN_OPTIONS", "")
    env = {"ASAN_OPTIONS": (asan + ":" if asan else "") + "detect_leaks=0"}
    result = subprocess.run(
        ["strace", "-f", "-qq", "-e", "trace=open,openat", "-o", trace, e2e.executable(folder),
         "-bench", "32x32"], cwd=folder, env=server.env(env), stdin=subprocess.DEVNULL,
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    errors = result.stderr.decode(errors="replace")
    if not os.path.exists(trace) or ("strace: " in errors and "not permitted" in errors):
        e2e.skip("strace cannot trace here: " + errors[-300:])
    e2e.check(result.returncode == 0, "benchmark under strace ended with %d:\n%s" % (result.returncode, errors[-2000:]))
    with open(trace) as f:
        calls = f.read()
    for name in TEXTURES:
        opens = len(re.findall(r'open(?:at)?\([^"]*"tex/%s"' % re.escape(name), calls))
        e2e.check(opens == 1, "tex/%s was opened %d times" % (name, opens))

    # The swap itself, as fast as the file system allows, while the viewer loads.
    for attempt in range(3):
        folder = e2e.scratch(args)
        real_copies(folder)
        target = os.path.join(folder, "tex", "nightearth.jpg")
        good, bad = target + ".good", target + ".bad"
        shutil.copy(target, good)
        with open(bad, "wb") as f:
            f.write(crashing_bmp())
        stop = threading.Event()

        def swap():
            scratch_link = target + ".next"
            while not stop.is_set():
                for source in (good, bad):
                    os.link(source, scratch_link)
                    os.replace(scratch_link, target)

        swapper = threading.Thread(target=swap)
        swapper.start()
        app = e2e.viewer(server, folder, ["64x48"])
        try:
            drawn = app.wait_for("Kestrova: ", 120)
        finally:
            stop.set()
            swapper.join()
            alive = app.process.poll() is None
            app.stop()
        e2e.check(drawn and alive, "attempt %d: the viewer did not draw on (status %s):\n%s"
                  % (attempt, app.process.returncode, app.console()))
print("ok")
