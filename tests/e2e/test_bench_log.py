"""The frame-rate benchmark: each run appends five rows numbered 0 to 4 to
bench.txt after what it already holds, shows the whole log, saves one frame
and ends with the exit status of the command that showed the log (on Windows,
which has no cat, the program shows it itself: 0 when shown). The log is a
text file: rows end in CR LF on Windows. A log that
cannot be opened ends the run with status 1. The window is wider than the
smallest one Windows allows, so both builds run the same sizes."""
import glob
import os
import re

import kestrova_e2e as e2e

ROW = re.compile(r"^(\d+)\t(\d+)x(\d+)\t\t(\d+\.\d\d)\t(\d+\.\d{5})\t(\d+\.\d{3})$")


def images(folder):
    return sorted(os.path.basename(p) for p in glob.glob(os.path.join(folder, "image*.ppm")))


def check_rows(lines):
    for line in lines:
        match = ROW.match(line)
        e2e.check(match, "not a log row: %r" % line)
        width, height = int(match.group(2)), int(match.group(3))
        fps, ms, ns = (float(match.group(i)) for i in (4, 5, 6))
        e2e.check((width, height) == (160, 90), "row size %dx%d" % (width, height))
        # fps has two decimals: below 1 fps (a slow first row) that rounding alone exceeds 1%.
        rounding = 1000.0 * 0.005 / max(fps - 0.005, 0.001) ** 2
        e2e.check(abs(ms - 1000.0 / fps) <= 0.01 * ms + rounding, "fps and ms/frame disagree: %r" % line)
        e2e.check(abs(ns - ms * 1e6 / (width * height)) <= 0.01 * ns, "ns/pixel is off: %r" % line)
    return [int(ROW.match(line).group(1)) for line in lines]


args = e2e.options()
with e2e.xserver() as server:
    folder = e2e.scratch(args)
    log = os.path.join(folder, "bench.txt")
    with open(log, "w", newline="") as f:
        f.write("earlier content\n")
    for run in (1, 2):
        status, console = e2e.run(server, folder, ["-bench", "160x90"], timeout=180)
        e2e.check(status == 0, "run %d ended with status %d:\n%s" % (run, status, console))
        with open(log, newline="") as f:
            text = f.read()
        # A text file as each platform has it: rows end in CR LF on Windows
        # (they used to end in a bare LF there), in LF elsewhere.
        rows = text.split("\n")[1:-1]
        e2e.check(text.endswith("\n") and text.startswith("earlier content\n"), "run %d: %r" % (run, text))
        if e2e.WINE:
            e2e.check(len(rows) == 5 * run and all(row.endswith("\r") and "\r" not in row[:-1] for row in rows),
                      "run %d: rows do not end in CR LF: %r" % (run, text))
        else:
            e2e.check("\r" not in text, "run %d wrote CR LF rows" % run)
        e2e.check(text in console, "run %d did not show the whole log:\n%s" % (run, console))
        e2e.check("Kestrova:" not in console, "the benchmark printed a title line")
        e2e.check(images(folder) == ["image00000.ppm"], "run %d saved %s" % (run, images(folder)))
        magic, width, height, maxval, pixels = e2e.read_pnm(os.path.join(folder, "image00000.ppm"))
        e2e.check((magic, width, height, maxval) == ("P6", 160, 90, 255), "image header")
        e2e.check(len(pixels) == 160 * 90 * 3, "image holds %d pixel bytes" % len(pixels))
        e2e.check(os.path.getsize(os.path.join(folder, "image00000.ppm")) == len("P6\n160 90\n255\n") + len(pixels),
                  "image file size")
        os.remove(os.path.join(folder, "image00000.ppm"))
    lines = text.splitlines()
    e2e.check(lines[0] == "earlier content", "the earlier content was not kept")
    e2e.check(check_rows(lines[1:]) == [0, 1, 2, 3, 4] * 2, "rows: %r" % lines[1:])

    # No cat to show the log: the rows are still written and the run fails.
    # The Windows build shows the log without cat.
    if not e2e.WINE:
        status, console = e2e.run(server, folder, ["-bench", "160x90"], timeout=180,
                                  env={"PATH": os.path.join(folder, "no-such-folder")})
        e2e.check(status == 127, "without cat the run ended with status %d:\n%s" % (status, console))
        with open(log) as f:
            e2e.check(check_rows(f.read().splitlines()[1:]) == [0, 1, 2, 3, 4] * 3, "third run's rows")

    # A log that cannot be opened, even by root: a folder in its place.
    blocked = e2e.scratch(args)
    os.mkdir(os.path.join(blocked, "bench.txt"))
    status, console = e2e.run(server, blocked, ["-bench", "160x90"], timeout=180)
    e2e.check(status == 1, "unopenable log: status %d" % status)
    e2e.check("Cannot open 'bench.txt' for appending" in console, "no message:\n%s" % console)
    e2e.check(images(blocked) == [], "a frame was saved: %s" % images(blocked))
print("ok")
