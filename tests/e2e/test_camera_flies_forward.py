"""Holding w flies the camera forward, along the view, at about the speed
scale (0.0105 radii per second at the start pose); with no key held it stays
put, and it stops when w is released. Seen both in the probe's pixels and in
the camera preset line of the console report."""
import re
import time

import camera_probe as probe
import kestrova_e2e as e2e

PRESET = re.compile(r"Caprel: camera=vec3\(([-\d.]+),([-\d.]+),([-\d.]+)\); "
                    r"camera_orient\.z=vec3\(([-\d.]+),([-\d.]+),([-\d.]+)\);")

args = e2e.options()
with e2e.xserver() as server:
    app = probe.start(server, args)
    try:
        window = app.window()
        e2e.check(app.wait_for("Caprel: ", 60), "no camera preset line:\n" + app.console())
        still = probe.shot(app, "still")
        view = still.view()
        app.xdotool("keydown", "--window", window, "w")
        time.sleep(1.5)
        app.xdotool("keyup", "--window", window, "w")
        moved = probe.shot(app, "moved")
        time.sleep(0.5)
        later = probe.shot(app, "later", steady=False)
        reports = app.console().count("Caprel: ")
        deadline = time.time() + 20
        while app.console().count("Caprel: ") <= reports and time.time() < deadline:
            time.sleep(0.1)
        presets = PRESET.findall(app.console())
    finally:
        app.stop()

e2e.check(probe.norm(still.offset()) < 0.001,
          "the camera drifted with no input: offset %r" % (still.offset(),))
step = moved.offset()
distance = probe.norm(step)
# 1.5 s at 0.0105 per second is about 0.016; events may land late on a busy machine.
e2e.check(0.004 < distance < 0.05, "w moved the camera by %.4f" % distance)
along = probe.dot(probe.unit(step), view)
e2e.check(along > 0.9, "the camera did not move along the view: cos %.3f (offset %r, view %r)"
          % (along, step, view))
e2e.check(probe.norm(probe.sub(later.offset(), step)) < 0.001,
          "the camera kept moving after w was released")
e2e.check(len(presets) >= 2, "no camera preset lines before and after")
first, last = ([float(v) for v in p] for p in (presets[0], presets[-1]))
e2e.check(probe.norm(probe.sub(first[:3], probe.START)) < 1e-6,
          "the first preset line is not at the start position: %r" % (first[:3],))
reported = probe.sub(last[:3], probe.START)
e2e.check(probe.norm(probe.sub(reported, step)) < 0.002,
          "the preset line says the camera moved by %r, the pixels %r" % (reported, step))
forward = tuple(-v for v in last[3:])
e2e.check(probe.dot(probe.unit(reported), forward) > 0.99,
          "the camera did not move along -camera_orient.z: %r against %r" % (reported, forward))
print("ok: moved %.4f along the view (cos %.3f)" % (distance, along))
