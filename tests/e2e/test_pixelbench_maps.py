"""-pixelbench on a 16x8 window maps 4x2 regions: both grey maps with their
headers and sizes, the base line and one line per row of regions, no captured
frame, exit status 0. Each region takes at least half a second."""
import glob
import os
import re

import kestrova_e2e as e2e

args = e2e.options()
e2e.skip_on_windows("a window cannot be as narrow as 16 pixels (Wine makes it 108); the map"
                    " layout checked here is the same code on both platforms")
with e2e.xserver() as server:
    folder = e2e.scratch(args)
    status, console = e2e.run(server, folder, ["-pixelbench", "16x8"], timeout=400)

e2e.check(status == 0, "exit status %d\n%s" % (status, console))
lines = console.splitlines()
base_lines = [i for i, line in enumerate(lines) if line.startswith("Base time")]
e2e.check(len(base_lines) == 1, "expected one base line:\n" + console)
tail = lines[base_lines[0]:]
e2e.check(re.fullmatch(r"Base time per display call is \d+\.\d{3} ms", tail[0]) is not None,
          "base line is %r" % tail[0])
e2e.check(float(tail[0].split()[-2]) > 0, "the base time is not positive: " + tail[0])
e2e.check(tail[1:] == ["Done pixelbenching row y=0", "Done pixelbenching row y=4"],
          "row lines are %r" % tail[1:])

maps = {}
for name in ("pixelbench.ppm", "pixelbench_raw.ppm"):
    path = os.path.join(folder, name)
    e2e.check(os.path.isfile(path), name + " was not written")
    with open(path, "rb") as f:
        data = f.read()
    header = b"P5\n4 2\n255\n"
    e2e.check(data.startswith(header), "%s header is %r" % (name, data[:len(header)]))
    e2e.check(len(data) == len(header) + 8, "%s holds %d bytes" % (name, len(data)))
    maps[name] = data[len(header):]

# The whole cost of a region is above its cost beyond the empty frame.
for above, whole in zip(maps["pixelbench.ppm"], maps["pixelbench_raw.ppm"]):
    e2e.check(whole > 0 and whole >= above, "greys %d (above base) and %d (whole)" % (above, whole))
e2e.check(glob.glob(os.path.join(folder, "image*.ppm")) == [], "a frame was captured")
print("ok")
