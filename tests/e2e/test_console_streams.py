"""Standard streams at start. With its console going to a file, the viewer
killed by a signal keeps every line it printed (the console is line-buffered:
fully buffered, the texture lines and the first title line never reached the
file). Started with any of descriptors 0, 1, 2 closed, it runs the frame-rate
benchmark to its end: before, the X connection took descriptor 1 and the
console went into its socket, and the viewer waited for ever."""
import os
import signal
import subprocess
import time

import kestrova_e2e as e2e

TEXTURES = ["nightearth.jpg", "aurora.jpg", "aurora_distance.jpg", "deposition.bmp"]


def wait_for_file_text(path, text, process, timeout):
    deadline = time.time() + timeout
    while time.time() < deadline:
        with open(path, "rb") as f:
            if text in f.read().decode(errors="replace"):
                return True
        if process.poll() is not None:
            return False
        time.sleep(0.1)
    return False


args = e2e.options()
with e2e.xserver() as server:
    # Killed with its console in a file: no stdbuf here, the viewer's own buffering.
    for sig in (signal.SIGTERM, signal.SIGKILL):
        folder = e2e.scratch(args)
        path = os.path.join(folder, "console.txt")
        with open(path, "wb") as out:
            process = subprocess.Popen(e2e.command(folder, ["160x90"]), cwd=folder, env=server.env(),
                                       stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL)
        try:
            seen = wait_for_file_text(path, "Caprel: ", process, 120)
        finally:
            if process.poll() is None:
                process.send_signal(sig)
            process.wait(30)
        with open(path, "rb") as f:
            console = f.read().decode(errors="replace")
        e2e.check(seen, "%s: the first report never reached the file:\n%s" % (sig.name, console))
        lines = console.split("\n")
        e2e.check(lines[-1] == "", "%s: the console ends in a cut line: %r" % (sig.name, lines[-1]))
        for name in TEXTURES:
            e2e.check("Reading texture 'tex/%s'." % name in lines, "%s: no line for %s" % (sig.name, name))
        e2e.check(any(line.startswith("Kestrova: ") for line in lines), "%s: no title line" % sig.name)

    # Closed descriptors: the benchmark ends on its own, with its five rows.
    # Wine itself does not start with all three closed (its own server
    # connection lands on them), so the Windows build is run with one closed.
    all_closed = () if e2e.WINE else ((0, 1, 2),)
    for closed in ((1,), (0,), (2,)) + all_closed:
        folder = e2e.scratch(args)

        def close_them(fds=closed):
            for fd in fds:
                os.close(fd)

        try:
            process = subprocess.run(e2e.command(folder, ["-bench", "32x32"]), cwd=folder,
                                     env=server.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     preexec_fn=close_them, timeout=120)
        except subprocess.TimeoutExpired:
            e2e.fail("descriptors %r closed: the benchmark did not end" % (closed,))
        e2e.check(process.returncode == 0, "descriptors %r closed: status %d" % (closed, process.returncode))
        with open(os.path.join(folder, "bench.txt")) as f:
            rows = f.read().splitlines()
        e2e.check(len(rows) == 5, "descriptors %r closed: %d rows" % (closed, len(rows)))
print("ok")
