#!/usr/bin/env python3
"""Soak run: the viewer in interactive mode under a private Xvfb for a chosen
time, driven by random held keys (w/s/a/d/q/z), mouse drags and p/m presses,
with its resident memory sampled from /proc/PID/status.

    python3 benchmarks/soak/soak.py [--minutes 10] [--size 160x90] [--run-dir build/run]

Prints the memory at start (after the textures and the first title line) and at the end, the
largest growth over the start, the number of frames (from the title lines
the viewer prints about twice a second), the number of captured images and
whether the viewer was still alive. Not part of ctest: it runs for minutes.
"""
import argparse
import glob
import os
import random
import re
import shutil
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.abspath(os.path.join(here, "..", ".."))
sys.path.insert(0, os.path.join(root, "tests", "e2e"))
import kestrova_e2e as e2e  # noqa: E402

TITLE = re.compile(r"^Kestrova: ([0-9.]+) fps", re.M)


def rss_parts(pid):
    """RssAnon, RssFile and RssShmem in kB: where a growth lives."""
    parts = {}
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith(("RssAnon:", "RssFile:", "RssShmem:")):
                    parts[line.split(":")[0]] = int(line.split()[1])
    except OSError:
        pass
    return parts


def rss_kb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def xdotool(server, *words):
    subprocess.run(["xdotool"] + [str(w) for w in words], env=server.env(),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--minutes", type=float, default=10.0)
    parser.add_argument("--size", default="160x90")
    parser.add_argument("--run-dir", default=os.path.join(root, "build", "run"))
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--keep", action="store_true", help="keep the scratch folder")
    parser.add_argument("--actions", default="keys,drags,captures",
                        help="which of keys, drags, captures to use (comma-separated)")
    parser.add_argument("--escape", action="store_true",
                        help="end with Escape (a normal exit, so a sanitizer build reports its leaks)")
    options = parser.parse_args()
    random.seed(options.seed)
    os.environ.setdefault("LP_NUM_THREADS", "2")
    width, height = (int(v) for v in options.size.split("x"))
    actions = set(options.actions.split(","))
    # Cumulative thresholds of the random draw, for the actions in use.
    weights = [(w, name) for w, name in ((0.55, "keys"), (0.30, "drags"), (0.15, "captures")) if name in actions]
    total = sum(w for w, _ in weights) or 1.0

    class run_args:
        run_dir = os.path.abspath(options.run_dir)
    folder = e2e.scratch(run_args)
    images_seen = set()
    samples = []  # (seconds since start, kB)

    def collect_images():
        # Count every captured frame, then delete it: a long recording would fill the disk.
        for path in glob.glob(os.path.join(folder, "image*.ppm")):
            images_seen.add(os.path.basename(path))
            try:
                os.remove(path)
            except OSError:
                pass

    with e2e.xserver("%dx%dx24" % (max(width, 320) + 64, max(height, 240) + 64)) as server:
        app = e2e.viewer(server, folder, [options.size])
        try:
            if not app.wait_for("Reading texture 'tex/deposition.bmp'.", 120):
                print("soak: the viewer did not start:\n" + app.console())
                return 1
            window = app.window()
            pid = app.process.pid
            # stdbuf execs the viewer: the pid is the viewer's own. The first
            # title line (if this build prints one) marks the end of start-up.
            app.wait_for("Kestrova: ", 10)
            start = time.time()
            start_rss = rss_kb(pid)
            start_parts = rss_parts(pid)
            samples.append((0.0, start_rss))
            next_sample = start + 2.0
            held = None
            recording = False
            end = start + options.minutes * 60.0
            while time.time() < end and app.process.poll() is None:
                draw = random.random() * total
                action = None
                for w, name in weights:
                    if draw < w:
                        action = name
                        break
                    draw -= w
                if action == "keys":
                    key = random.choice("wsadqz")
                    xdotool(server, "keydown", "--window", window, key)
                    time.sleep(random.uniform(0.05, 0.8))
                    xdotool(server, "keyup", "--window", window, key)
                elif action == "drags":
                    x, y = random.randrange(width), random.randrange(height)
                    xdotool(server, "mousemove", "--window", window, x, y, "mousedown",
                            random.choice((1, 2, 3)))
                    for _ in range(random.randint(1, 6)):
                        x = min(width - 1, max(0, x + random.randint(-20, 20)))
                        y = min(height - 1, max(0, y + random.randint(-20, 20)))
                        xdotool(server, "mousemove", "--window", window, x, y)
                        time.sleep(0.03)
                    xdotool(server, "mouseup", 1, "mouseup", 2, "mouseup", 3)
                elif action == "captures" and random.random() < 0.67:
                    xdotool(server, "keydown", "--window", window, "p")
                    time.sleep(0.2)
                    xdotool(server, "keyup", "--window", window, "p")
                    recording = False
                elif action == "captures":
                    xdotool(server, "keydown", "--window", window, "m")
                    time.sleep(0.2)
                    xdotool(server, "keyup", "--window", window, "m")
                    recording = True
                if time.time() >= next_sample:
                    samples.append((time.time() - start, rss_kb(pid)))
                    collect_images()
                    next_sample += 2.0
                time.sleep(random.uniform(0.0, 0.2))
            alive = app.process.poll() is None
            if recording and alive:  # stop a recording before the last count
                xdotool(server, "keydown", "--window", window, "p")
                time.sleep(0.2)
                xdotool(server, "keyup", "--window", window, "p")
                time.sleep(0.5)
            samples.append((time.time() - start, rss_kb(pid)))
            end_parts = rss_parts(pid)
            collect_images()
            elapsed = time.time() - start
            if options.escape and alive:
                # Held for a while: the camera update reads held keys once a frame.
                xdotool(server, "keydown", "--window", window, "Escape")
                app.wait(10)
                xdotool(server, "keyup", "--window", window, "Escape")
                app.wait(60)
        finally:
            app.stop()
        console = app.console()

    fps = [float(v) for v in TITLE.findall(console)]
    values = [kb for _, kb in samples if kb is not None]
    end_rss = values[-1] if values else None
    peak = max(values) if values else None
    print("soak: %.1f minutes, window %s, LP_NUM_THREADS=%s" %
          (elapsed / 60.0, options.size, os.environ["LP_NUM_THREADS"]))
    print("soak: resident memory at start %s kB, at end %s kB, largest %s kB" % (start_rss, end_rss, peak))
    if start_rss and peak:
        print("soak: largest growth over start %d kB (%.1f%%)" % (peak - start_rss, 100.0 * (peak - start_rss) / start_rss))
    # Second half against first half: steady growth shows here, start-up does not.
    half = [kb for t, kb in samples if kb is not None and t >= elapsed / 2]
    first = [kb for t, kb in samples if kb is not None and t < elapsed / 2]
    if half and first:
        print("soak: largest in first half %d kB, in second half %d kB" % (max(first), max(half)))
    if fps:
        print("soak: %d title lines, about %d frames (sum of fps x 0.5 s)" % (len(fps), int(sum(fps) * 0.5)))
    else:
        print("soak: no title lines on the console: frame count unknown")
    print("soak: at start %s; at end %s" % (
        ", ".join("%s %d kB" % kv for kv in sorted(start_parts.items())),
        ", ".join("%s %d kB" % kv for kv in sorted(end_parts.items()))))
    trace = []
    for minute in range(int(elapsed // 60) + 1):
        in_minute = [kb for t, kb in samples if kb is not None and minute * 60 <= t < (minute + 1) * 60]
        if in_minute:
            trace.append(str(max(in_minute) // 1024))
    print("soak: largest resident memory in each minute (MB): " + " ".join(trace))
    print("soak: %d images captured" % len(images_seen))
    print("soak: viewer %s at the end" % ("still alive" if alive else "NOT alive (exit %s)" % app.process.returncode))
    if options.escape:
        print("soak: exit status after Escape: %s" % app.process.returncode)
    errors = [line for line in console.splitlines()
              if "Sanitizer" in line or "runtime error" in line or "leak of" in line]
    if errors:
        print("soak: sanitizer reports:\n  " + "\n  ".join(errors[:10]))
    if not options.keep:
        shutil.rmtree(folder, ignore_errors=True)
    else:
        print("soak: scratch folder " + folder)
    return 0 if alive else 1


if __name__ == "__main__":
    sys.exit(main())
