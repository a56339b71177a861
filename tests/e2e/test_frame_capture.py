"""Frame capture keys in interactive mode: a held p saves exactly one image,
a frame that cannot be written is named on the console and its number is
used up, and m records about 24 images a second until p."""
import glob
import os
import re
import statistics
import time

import kestrova_e2e as e2e

WIDTH, HEIGHT = 160, 90


def images(folder):
    return sorted(os.path.basename(p) for p in glob.glob(os.path.join(folder, "image*.ppm"))
                  if os.path.isfile(p))


def check_image(folder, name):
    magic, width, height, maxval, pixels = e2e.read_pnm(os.path.join(folder, name))
    e2e.check((magic, width, height, maxval) == ("P6", WIDTH, HEIGHT, 255), name + " header")
    e2e.check(os.path.getsize(os.path.join(folder, name)) == len("P6\n160 90\n255\n") + WIDTH * HEIGHT * 3,
              name + " size")


def press(app, window, key, hold=0.3):
    """A press long enough for a frame to see it: a press and release that both
    arrive between two frames capture nothing."""
    xdotool(app, "keydown", "--window", window, key)
    time.sleep(hold)
    xdotool(app, "keyup", "--window", window, key)


def xdotool(app, *words):
    # Quiet: xdotool complains about the focus on a server with no window manager.
    app.xdotool(*words, quiet=True)


def wait_for_images(folder, count, timeout=30):
    deadline = time.time() + timeout
    while len(images(folder)) < count and time.time() < deadline:
        time.sleep(0.1)
    return images(folder)


args = e2e.options()
with e2e.xserver() as server:
    folder = e2e.scratch(args)
    app = e2e.viewer(server, folder, ["%dx%d" % (WIDTH, HEIGHT)])
    try:
        e2e.check(app.wait_for("Kestrova: ", 60), "the viewer did not start:\n" + app.console())
        window = app.window()

        press(app, window, "p", hold=1.0)
        time.sleep(0.5)
        e2e.check(wait_for_images(folder, 1) == ["image00000.ppm"], "held p saved %s" % images(folder))
        check_image(folder, "image00000.ppm")

        # Block the next file name with a folder: one console line, the loop goes on.
        os.mkdir(os.path.join(folder, "image00001.ppm"))
        press(app, window, "p")
        e2e.check(app.wait_for("Could not write 'image00001.ppm'.", 30), "no message for an unwritable frame")

        frames_before = app.console().count("Kestrova: ")
        started = time.time()
        press(app, window, "m")
        time.sleep(2.7)
        xdotool(app, "keydown", "--window", window, "p")
        elapsed = time.time() - started
        time.sleep(0.3)
        xdotool(app, "keyup", "--window", window, "p")
        time.sleep(0.5)
        recorded = images(folder)[1:]
        time.sleep(1.0)
        e2e.check(images(folder)[1:] == recorded, "recording went on after p")
        rates = [float(m) for m in re.findall(r"Kestrova: (\d+\.\d) fps", app.console())][frames_before:]
    finally:
        app.stop()
    e2e.check(app.console().count("Could not write") == 1, "unexpected messages:\n" + app.console())
    e2e.check(recorded == ["image%05d.ppm" % i for i in range(2, 2 + len(recorded))],
              "recorded files are not numbered on from 2: %s" % recorded[:5])
    for name in recorded:
        check_image(folder, name)
    # At most one image per 1/24 s slot; at least half the rate the frames allowed.
    expected = 24.0 * elapsed
    if rates:
        expected = min(24.0, statistics.median(rates)) * elapsed
    e2e.check(len(recorded) <= 24.0 * elapsed + 3, "%d images in %.2f s" % (len(recorded), elapsed))
    e2e.check(len(recorded) >= 0.5 * expected, "%d images in %.2f s (expected about %.0f)"
              % (len(recorded), elapsed, expected))
    print("recorded %d images in %.2f s" % (len(recorded), elapsed))
print("ok")
