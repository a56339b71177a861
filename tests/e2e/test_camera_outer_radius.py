"""Holding q climbs ever faster, since the speed grows with the radius; the
camera stops at 80 planet radii, inside the proxy sphere, and still answers
the keys (it used to reach infinity, then NaN, and "-nan km" for good)."""
import re

import kestrova_e2e as e2e

ALTITUDE = re.compile(r"^Kestrova: .*\((-?[\d.]+|-?nan|-?inf) km\)$", re.M)
LIMIT_KM = (80.0 - 1.0) * 6371.0


def altitudes(app):
    return [float(v) for v in ALTITUDE.findall(app.console())]


args = e2e.options()
with e2e.xserver() as server:
    app = e2e.viewer(server, e2e.scratch(args), ["48x32"])
    try:
        window = app.window()
        e2e.check(app.wait_for("Kestrova: ", 120), "no frame:\n" + app.console())
        app.xdotool("keydown", "--window", window, "q")
        reached = e2e.wait_until(lambda: altitudes(app) and altitudes(app)[-1] > 0.99 * LIMIT_KM, 120)
        e2e.check(reached, "q held for 120 s: altitudes %r" % altitudes(app)[-5:])
        count = len(altitudes(app))
        e2e.check(e2e.wait_until(lambda: len(altitudes(app)) >= count + 4, 30), "no reports at the limit")
        at_limit = altitudes(app)[-4:]
        e2e.check(all(abs(a - LIMIT_KM) < 1.0 for a in at_limit), "q held on: altitudes %r" % at_limit)
        app.xdotool("keyup", "--window", window, "q")
        app.xdotool("keydown", "--window", window, "z")
        e2e.check(e2e.wait_until(lambda: altitudes(app)[-1] < 0.9 * LIMIT_KM, 30),
                  "z does not bring the camera back: %r" % altitudes(app)[-5:])
        app.xdotool("keyup", "--window", window, "z")
    finally:
        app.stop()
print("ok: held at %.1f km" % at_limit[-1])
