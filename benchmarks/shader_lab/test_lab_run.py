"""The shader lab end to end under a private Xvfb, at a tiny size: the table
row of each chosen pose with every figure, its images (written even into a
folder whose name means something to a shell), the series summary, the
shimmer row, the airglow ring from afar, the day side's figures, and the refusal of a bad pose file or name with exit status 2
before any window; and the exposure seen through the star count: a noon
frame shows no stars, a night frame does."""
import os
import re
import shutil
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
import kestrova_e2e as e2e  # noqa: E402

args = e2e.options()
lab = os.path.join(args.build_dir, "benchmarks", "kestrova_shader_lab")
e2e.check(os.path.exists(lab), "no lab at " + lab)


def run_lab(server, folder, argv, timeout=240):
    result = subprocess.run([lab] + argv, cwd=folder, env=server.env(), stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    return result.returncode, result.stdout.decode(errors="replace")


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    e2e.check(head[:8] == b"\x89PNG\r\n\x1a\n", path + " is not a PNG")
    return struct.unpack(">II", head[16:24])


with e2e.xserver() as server:
    folder = e2e.scratch(args)
    images = os.path.join(folder, "it's $(here)")
    os.mkdir(images)
    status, console = run_lab(server, folder, ["64x36", "-only", "start,noon_down", "-frames", "1",
                                               "-images", images])
    e2e.check(status == 0, "the lab ended with %d:\n%s" % (status, console))
    rows = [line for line in console.splitlines() if line.startswith("| ") and not line.startswith("| pose")]
    e2e.check([r.split(" | ")[0] for r in rows] == ["| start", "| noon_down"], "rows:\n" + "\n".join(rows))
    for row in rows:
        cells = [c.strip() for c in row.strip("|").split("|")]
        e2e.check(len(cells) == 9, "cells of " + row)
        e2e.check(all(re.fullmatch(r"[0-9.]+", c) for c in cells[2:6]), "timings and PSNR of " + row)
        e2e.check(re.fullmatch(r"[0-9.]+ / [0-9.]+ / [0-9.]+", cells[6]), "RMS levels of " + row)
        e2e.check(re.fullmatch(r"[0-9.]+ \([0-9.]+\)", cells[7]), "grain of " + row)
    for name in ("start", "start_reference", "noon_down", "noon_down_reference"):
        path = os.path.join(images, "look_%s.png" % name)
        e2e.check(os.path.exists(path), "no " + path)
        e2e.check(png_size(path) == (64, 36), "size of " + path)
    e2e.check(not [n for n in os.listdir(images) if n.endswith(".ppm")], "PPM files left behind")

    status, console = run_lab(server, folder, ["32x18", "-series", "start", "-seconds", "7"])
    e2e.check(status == 0, "the series ended with %d:\n%s" % (status, console))
    e2e.check(re.search(r"^frames 1 s apart: median [0-9.]+ dB", console, re.M), "series:\n" + console)
    e2e.check(re.search(r"^most similar pair >= 5 s apart: [0-9.]+ dB at lag [0-9.]+ s", console, re.M),
              "series:\n" + console)

    status, console = run_lab(server, folder, ["320x180", "-stars", "-only", "noon_limb,night_limb"])
    e2e.check(status == 0, "the star count ended with %d:\n%s" % (status, console))
    counts = dict((m.group(1), (int(m.group(2)), int(m.group(3)))) for m in
                  re.finditer(r"^stars (\w+): (\d+) in the frame, (\d+) in its top third$", console, re.M))
    e2e.check(set(counts) == {"noon_limb", "night_limb"}, "star counts:\n" + console)
    e2e.check(counts["noon_limb"] == (0, 0), "stars in a frame of sunlit ground: %s" % (counts["noon_limb"],))
    e2e.check(counts["night_limb"][1] >= 10, "too few stars above the night limb: %s" % (counts["night_limb"],))
    # The airglow ring over the night limb from 10 radii: continuous, and
    # not pressed into the dither by the day frame's toe (the sunlit disc
    # is in the same frame).
    status, console = run_lab(server, folder, ["320x180", "-ring", "-only", "planet_10r"])
    e2e.check(status == 0, "the ring figure ended with %d:\n%s" % (status, console))
    ring = re.search(r"^airglow ring planet_10r: (\d+) cuts on the night limb, mean peak green ([0-9.]+), "
                     r"([0-9.]+)% below 0.3 of it$", console, re.M)
    e2e.check(ring and int(ring.group(1)) >= 20 and float(ring.group(2)) >= 8.0 and float(ring.group(3)) <= 5.0,
              "airglow ring:\n" + console)
    # The day side's figures: the open sea well below the land's brightness
    # at noon (it was three quarters of it while the sea was drawn pale).
    status, console = run_lab(server, folder, ["320x180", "-ground", "-only", "noon_down,glint_sunward"])
    e2e.check(status == 0, "the ground figures ended with %d:\n%s" % (status, console))
    sea = re.search(r"^ground noon_down: open sea \(.*\), land \(.*\), sea over land ([0-9.]+) \(R \+ G \+ B\)$",
                    console, re.M)
    e2e.check(sea and float(sea.group(1)) < 0.6, "sea against land:\n" + console)
    e2e.check(re.search(r"^ground glint_sunward: [1-9][0-9]* glint pixels, the brightest \(\d+, \d+, \d+\), "
                        r"[0-9.]+ % within 10 levels of it$", console, re.M), "glint:\n" + console)
    status, console = run_lab(server, folder, ["64x36", "-only", "city_night", "-shimmer"])
    e2e.check(status == 0, "the shimmer figure ended with %d:\n%s" % (status, console))
    e2e.check(re.search(r"^\| city_night \| [0-9]+ \| [0-9.]+ % \| [0-9.]+ % \|$", console, re.M),
              "shimmer:\n" + console)

    bad = os.path.join(folder, "bad.txt")
    with open(bad, "w") as f:
        f.write("pose low\nposition 0 0 0.5\nforward 1 0 0\n")
    for argv, expected in ((["-poses", bad], bad + ":1: pose low: the camera is not above the ground"),
                           (["-only", "start,nowhere"], "no pose named 'nowhere'; the poses are: start canada")):
        status, console = run_lab(server, folder, argv, timeout=30)
        e2e.check(status == 2, "%s ended with %d" % (argv, status))
        e2e.check(console.startswith(expected), "%s printed:\n%s" % (argv, console))
    shutil.rmtree(folder)
print("ok")
