"""Holding w flies the camera forward, along the view, at about the speed
scale (0.0105 radii per second at the start pose); with no key held it stays
put, and it stops when w is released."""
import time

import camera_probe as probe
import kestrova_e2e as e2e

args = e2e.options()
with e2e.xserver() as server:
    app = probe.start(server, args)
    try:
        window = app.window()
        still = probe.shot(app, "still")
        view = still.view()
        app.xdotool("keydown", "--window", window, "w")
        time.sleep(1.5)
        app.xdotool("keyup", "--window", window, "w")
        time.sleep(0.5)
        moved = probe.shot(app, "moved")
        time.sleep(0.5)
        later = probe.shot(app, "later")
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
print("ok: moved %.4f along the view (cos %.3f)" % (distance, along))
