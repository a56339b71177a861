"""Escape ends the viewer with status 0 at its next frame."""
import time

import kestrova_e2e as e2e

args = e2e.options()
with e2e.xserver() as server:
    folder = e2e.scratch(args)
    app = e2e.viewer(server, folder, ["160x90"])
    try:
        e2e.check(app.wait_for("Reading texture 'tex/deposition.bmp'.", 90),
                  "the viewer did not draw its first frame")
        time.sleep(0.5)
        e2e.check(app.process.poll() is None, "the viewer ended by itself")
        # Held, not tapped: keys are read once per frame.
        app.xdotool("keydown", "--window", app.window(), "Escape")
        status = app.wait(30)
    finally:
        app.stop()
    e2e.check(status == 0, "Escape ended the viewer with status %r\n%s" % (status, app.console()))
print("ok")
