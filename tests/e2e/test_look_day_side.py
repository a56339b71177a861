"""At noon the day side is lit, with sea and land told apart: the real
shaders and surface texture, with the camera moved 2,000 km above the coast
of Western Australia (the sun nearly overhead) by a top file that differs
from the real raytrace.txt only in where the ray starts and points (and a
vertex stage that works out the air at that camera)."""
import math
import os
import time

import kestrova_e2e as e2e

W, H = 160, 90
LAT, LON, ALTITUDE_KM = -22.0, 114.0, 2000.0  # the coast: ocean west, desert east


def camera():
    lat, lon = math.radians(LAT), math.radians(LON)
    up = (math.cos(lat) * math.cos(lon), math.cos(lat) * math.sin(lon), math.sin(lat))
    east = (-math.sin(lon), math.cos(lon), 0.0)
    north = (up[1] * east[2] - up[2] * east[1], up[2] * east[0] - up[0] * east[2], up[0] * east[1] - up[1] * east[0])
    r = 1.0 + ALTITUDE_KM / 6371.0
    return tuple(r * u for u in up), east, north


def noon_top_file(run_dir):
    """The real raytrace.txt with a pinhole camera looking straight down, north up, exposed for the day."""
    with open(os.path.join(run_dir, "raytrace.txt")) as f:
        text = f.read()
    eye, east, north = camera()
    vec = lambda v: "vec3(%.7f, %.7f, %.7f)" % v
    for old, new in [
        ("uniform vec3 C;", "const vec3 C = %s;" % vec(eye)),
        # The vertex stage sets the exposure for the viewer's own pose (night):
        # this frame of sunlit ground is exposed for the day.
        ("varying float night_frame;", "const float night_frame = 0.0;"),
        ("vec3 dir = normalize(world_position - C);",
         "vec2 ndc = 2.0 * gl_FragCoord.xy / vec2(%d.0, %d.0) - 1.0;\n"
         "    vec3 dir = normalize(-normalize(C) + %f * (ndc.x * %s + ndc.y * %s));"
         % (W, H, math.tan(math.radians(35.0)), "%f * %s" % (W / H, vec(east)), vec(north))),
    ]:
        e2e.check(old in text, "raytrace.txt no longer has '%s'" % old)
        text = text.replace(old, new)
    return text


def noon_vertex_file(run_dir):
    """The real vertex stage, working out what depends on the pose for the moved camera."""
    with open(os.path.join(run_dir, "raytrace_vertex.txt")) as f:
        text = f.read()
    old = "uniform vec3 C;"
    e2e.check(old in text, "raytrace_vertex.txt no longer has '%s'" % old)
    return text.replace(old, "const vec3 C = vec3(%.7f, %.7f, %.7f);" % camera()[0])


def mean(pixels, x0, x1):
    rows = range(H // 4, 3 * H // 4)
    px = [pixels[(y * W + x) * 3:(y * W + x) * 3 + 3] for y in rows for x in range(x0, x1)]
    return [sum(p[c] for p in px) / len(px) for c in range(3)]


args = e2e.options()
with e2e.xserver() as server:
    folder = e2e.scratch(args)
    with open(os.path.join(folder, "raytrace.txt"), "w") as f:
        f.write(noon_top_file(args.run_dir))
    with open(os.path.join(folder, "raytrace_vertex.txt"), "w") as f:
        f.write(noon_vertex_file(args.run_dir))
    app = e2e.viewer(server, folder, ["%dx%d" % (W, H)])
    try:
        e2e.check(app.wait_for("Reading texture 'tex/deposition.bmp'.", 120), "textures were not loaded:\n" + app.console())
        app.window()
        # Wait for a drawn frame: the window is black until then.
        deadline = time.time() + 90
        while True:
            _, width, height, _, pixels = app.screenshot(os.path.join(folder, "frame.png"))
            sea, land = mean(pixels, 0, W // 4), mean(pixels, 3 * W // 4, W)
            if max(sea + land) > 20 or time.time() > deadline:
                break
            time.sleep(0.5)
    finally:
        app.stop()
    e2e.check((width, height) == (W, H), "window is %dx%d" % (width, height))
    print("sea (west) mean RGB %.0f %.0f %.0f, land (east) %.0f %.0f %.0f" % tuple(sea + land))
    e2e.check(min(sea) > 15 and min(land) > 15, "the day side is not lit")
    e2e.check(sea[2] > sea[0] + 15, "the sea is not blue")
    # The air's blue is over both; the desert is brighter and far redder.
    e2e.check(land[0] > sea[0] + 20, "the land is not brighter than the sea")
    e2e.check((land[0] - land[2]) - (sea[0] - sea[2]) > 20, "the land is not warmer than the sea")
print("ok")
