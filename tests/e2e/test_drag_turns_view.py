"""Dragging the mouse turns the view as if the scene were grabbed: a drag to
the right turns the view to the left, so the scene moves right; a drag of
40 pixels is about 11 degrees. The camera itself does not move."""
import math
import time

import camera_probe as probe
import kestrova_e2e as e2e

args = e2e.options()
with e2e.xserver() as server:
    app = probe.start(server, args)
    try:
        window = app.window()
        before = probe.shot(app, "before")
        # The pointer is warped over the window and the button pressed through
        # XTEST, so the server knows it is held and reports motion as a drag;
        # a button event sent to the window alone would leave plain motion.
        app.xdotool("mousemove", "--window", window, "40", "37")
        app.xdotool("mousedown", "1")
        for x in range(45, 81, 5):
            app.xdotool("mousemove", "--window", window, str(x), "37")
            time.sleep(0.05)
        app.xdotool("mouseup", "1")
        # The view eases toward the turned frame: wait until it has turned
        # and come to rest (or give up and let the checks say what it did).
        deadline = time.time() + 15
        while True:
            after = probe.shot(app, "after")
            if probe.dot(after.view(), before.view()) < math.cos(math.radians(1.0)) or time.time() > deadline:
                break
            time.sleep(0.2)
    finally:
        app.stop()

centre_y = (probe.HEIGHT - probe.STRIP_ROWS) // 2
view = before.view()
right = probe.unit(probe.sub(before.direction(probe.WIDTH - 10, centre_y), view))
up = probe.unit(probe.cross(right, view))
turn = probe.sub(after.view(), view)
angle = math.degrees(math.acos(max(-1.0, min(1.0, probe.dot(after.view(), view)))))
e2e.check(5.0 < angle < 20.0, "a 40-pixel drag turned the view by %.1f degrees" % angle)
e2e.check(probe.dot(turn, right) < -0.8 * probe.norm(turn),
          "a drag to the right did not turn the view left: turn %r, right %r" % (turn, right))
e2e.check(abs(probe.dot(turn, up)) < 0.3 * probe.norm(turn),
          "a level drag tilted the view: turn %r, up %r" % (turn, up))
e2e.check(probe.norm(after.offset()) < 0.001, "the drag moved the camera: %r" % (after.offset(),))
print("ok: turned left by %.1f degrees" % angle)
