"""At the start pose the night sky above the horizon, left of the curtains,
is black between point-like stars. The window is large enough (pixels of
0.19 degrees) for the star field's cells; probed with tolerances."""
import os
import time

import kestrova_e2e as e2e

W, H = 640, 360


def grey(pixels, x, y):
    i = (y * W + x) * 3
    return max(pixels[i], pixels[i + 1], pixels[i + 2])


def stars_in(pixels, x0, y0, x1, y1):
    """Pixels 25 levels above every pixel two away from them, in the region;
    and the region's median level."""
    found = []
    levels = []
    for y in range(y0 + 2, y1 - 2):
        for x in range(x0 + 2, x1 - 2):
            v = grey(pixels, x, y)
            levels.append(v)
            ring = [grey(pixels, x + dx, y + dy) for dx in (-2, 0, 2) for dy in (-2, 0, 2) if dx or dy]
            if v >= max(ring) + 25:
                found.append((x, y, v))
    levels.sort()
    return found, levels[len(levels) // 2]


args = e2e.options()
with e2e.xserver() as server:
    folder = e2e.scratch(args)
    app = e2e.viewer(server, folder, ["%dx%d" % (W, H)])
    try:
        e2e.check(app.wait_for("Reading texture 'tex/deposition.bmp'.", 120), "textures were not loaded")
        app.window()
        # The upper left: sky above the horizon, clear of the curtains.
        deadline = time.time() + 120
        while True:
            _, width, height, _, pixels = app.screenshot(os.path.join(folder, "frame.png"))
            stars, median = stars_in(pixels, 0, 0, W * 2 // 5, H * 2 // 5)
            if len(stars) >= 5 or time.time() > deadline:
                break
            time.sleep(0.5)
    finally:
        app.stop()
    e2e.check((width, height) == (W, H), "window is %dx%d" % (width, height))
    print("%d stars in the upper left, sky median level %d, brightest %s"
          % (len(stars), median, max(stars, key=lambda s: s[2]) if stars else "-"))
    e2e.check(len(stars) >= 5, "no stars above the horizon: %d" % len(stars))
    e2e.check(median <= 12, "the sky between the stars is not black: median %d" % median)
print("ok")
