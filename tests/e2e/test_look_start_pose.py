"""At the start pose the viewer draws the night scene: auroral curtains (green
dominant, some red) above the horizon, and warm city lights on the dark
ground below it; a frame a second later shows the curtains moved, not only
brightened or dimmed. Probed on a small window, with tolerances."""
import os
import time

import kestrova_e2e as e2e

W, H = 160, 90


def pixel(pixels, x, y):
    i = (y * W + x) * 3
    return pixels[i], pixels[i + 1], pixels[i + 2]


def region(pixels, x0, y0, x1, y1):
    return [pixel(pixels, x, y) for y in range(y0, y1) for x in range(x0, x1)]


def is_aurora(p):
    r, g, b = p
    return g >= 30 and g > r + 10 and g > b + 20


def curtain_mask(pixels):
    """Curtain pixels of the upper half, whatever the curtains' brightness
    and their rays' flicker: the green of 5x5 boxes at least half the 98th
    percentile of those boxes."""
    half = H // 2
    green = [[pixels[(y * W + x) * 3 + 1] for x in range(W)] for y in range(half)]
    boxes = []
    for y in range(half):
        for x in range(W):
            ys, xs = range(max(y - 2, 0), min(y + 3, half)), range(max(x - 2, 0), min(x + 3, W))
            boxes.append(sum(green[v][u] for v in ys for u in xs) / float(len(ys) * len(xs)))
    ranked = sorted(boxes)
    bright = max(12.0, ranked[len(ranked) * 98 // 100] / 2.0)
    return [b >= bright for b in boxes]


def left_edges(mask):
    """Per row of the upper half, the leftmost curtain pixel (or None)."""
    edges = []
    for y in range(H // 2):
        row = mask[y * W:(y + 1) * W]
        edges.append(row.index(True) if True in row else None)
    return edges


def is_city_light(p):
    r, g, b = p
    return r >= 25 and r > g >= b and r > b + 12


args = e2e.options()
with e2e.xserver() as server:
    folder = e2e.scratch(args)
    app = e2e.viewer(server, folder, ["%dx%d" % (W, H)])
    try:
        e2e.check(app.wait_for_frames(120), "no frames were shown:\n" + app.console())
        magic, width, height, _, pixels = app.screenshot(os.path.join(folder, "frame.png"))
        # A frame a second later: shoot until one differs and the second has
        # passed.
        start = time.time()
        later = pixels
        while time.time() < start + 30.0:
            _, _, _, _, later = app.screenshot(os.path.join(folder, "later.png"))
            if time.time() >= start + 1.0 and later != pixels:
                break
    finally:
        app.stop()
    e2e.check((width, height) == (W, H), "window is %dx%d" % (width, height))

    # The horizon crosses the frame about a quarter of the way up; curtains
    # fill the upper right, the night ground the bottom.
    sky = region(pixels, W // 2, 0, W, H // 2)          # upper right: the curtains
    ground = region(pixels, 0, H * 4 // 5, W, H)        # bottom fifth: the planet at night
    aurora = sum(1 for p in sky if is_aurora(p))
    reds = sum(1 for p in sky if p[0] > p[1] and p[0] >= 25)
    lights = sum(1 for p in ground if is_city_light(p))
    mean_ground = sum(sum(p) for p in ground) / (3.0 * len(ground))
    print("aurora pixels %d of %d, reddish %d, city-light pixels %d of %d, ground mean %.1f"
          % (aurora, len(sky), reds, lights, len(ground), mean_ground))
    # The frame's time is the viewer's clock when its 120th frame came, a few
    # seconds on a quick machine and tens on a loaded one or a sanitizer
    # build; surges brighten and dim the curtains here from 8.5 to 26 % of
    # the box over the first minute.
    e2e.check(aurora >= len(sky) // 14, "too few aurora-green pixels above the horizon: %d" % aurora)
    e2e.check(reds >= 5, "no red tops in the curtains above the horizon: %d" % reds)
    e2e.check(lights >= 3, "no city lights below the horizon: %d" % lights)
    e2e.check(mean_ground < 40, "the ground is not dark: mean %.1f" % mean_ground)

    # Shapes, not brightness: the curtain masks (each frame's own threshold,
    # so a curtain that only brightens keeps its mask) differ between the
    # frames. Curtains that only flicker change some 1.1-1.3 % of their
    # mask in a second here, these folds and surges some 4 to 7 %.
    a, b = curtain_mask(pixels), curtain_mask(later)
    curtain = sum(1 for m in a if m)
    changed = sum(1 for m, n in zip(a, b) if m != n)
    edges_a, edges_b = left_edges(a), left_edges(b)
    moves = [abs(p - q) for p, q in zip(edges_a, edges_b) if p is not None and q is not None]
    moved_rows = sum(1 for m in moves if m >= 1)
    print("a second later: curtain mask changed in %d of %d curtain pixels, left edge moved in %d of %d rows"
          % (changed, curtain, moved_rows, len(moves)))
    e2e.check(later != pixels, "no frame a second later differs from the first")
    e2e.check(changed * 60 >= curtain, "the curtains kept their shape a second later: %d of %d mask pixels changed"
              % (changed, curtain))
print("ok")
