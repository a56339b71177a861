"""Interactive mode reports about twice a second: the title line goes to the
console and becomes the window title, followed by the camera preset line."""
import re
import time

import kestrova_e2e as e2e

TITLE = re.compile(r"^Kestrova: \d+\.\d fps, \d+\.\d ms/frame \(70\.2 km\)$")
# With no input the camera stays at the start position; its frame is levelled.
PRESET = re.compile(re.escape("Caprel: camera=vec3(-0.467287,-0.223999,0.868115); camera_orient.z=vec3(")
                    + r"-?\d\.\d{6},-?\d\.\d{6},-?\d\.\d{6}\);$")

args = e2e.options()
with e2e.xserver() as server:
    folder = e2e.scratch(args)
    app = e2e.viewer(server, folder, ["160x90"])
    try:
        e2e.check(app.wait_for("Caprel: ", 60), "no report within a minute:\n" + app.console())
        title = ""
        deadline = time.time() + 30
        while not TITLE.match(title) and time.time() < deadline:
            title = app.title()
            time.sleep(0.2)
        e2e.check(TITLE.match(title), "window title %r" % title)
        time.sleep(2)  # a few more reports
        lines = [line for line in app.console().splitlines() if line.startswith(("Kestrova:", "Caprel:"))]
    finally:
        app.stop()
    e2e.check(len(lines) >= 4, "only %d report lines" % len(lines))
    for i in range(0, len(lines) - 1, 2):
        e2e.check(TITLE.match(lines[i]), "console title line %r" % lines[i])
        e2e.check(PRESET.match(lines[i + 1]), "camera preset line %r" % lines[i + 1])
    e2e.check(title in lines[::2], "the window title %r was never printed" % title)
print("ok")
