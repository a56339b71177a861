"""The four texture lines appear on the first frame only, in the order
nightearth, aurora, aurora_distance, deposition, each a whole line; missing
texture files print the same lines and the viewer goes on drawing."""
import time

import kestrova_e2e as e2e

EXPECTED = [
    "Reading texture 'tex/nightearth.jpg'.",
    "Reading texture 'tex/aurora.jpg'.",
    "Reading texture 'tex/aurora_distance.jpg'.",
    "Reading texture 'tex/deposition.bmp'.",
]

args = e2e.options()
with e2e.xserver() as server:
    for textures in (True, False):
        label = "with textures" if textures else "without tex/"
        folder = e2e.scratch(args, textures=textures)
        app = e2e.viewer(server, folder, ["96x64"])
        try:
            e2e.check(app.wait_for(EXPECTED[-1] + "\n", 90), label + ": the last texture line did not appear")
            # Let many more frames go by; none may read a file again.
            time.sleep(4)
            e2e.check(app.process.poll() is None, label + ": the viewer ended: " + app.console())
            console = app.console()
        finally:
            app.stop()
        lines = [line for line in console.splitlines() if "texture" in line]
        e2e.check(lines == EXPECTED, label + ": texture lines were %r" % lines)
print("ok")
