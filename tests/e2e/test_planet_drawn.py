"""The viewer opens its window and draws the planet from the start pose: the
frame is neither the clear colour nor one flat colour."""
import os

import kestrova_e2e as e2e

args = e2e.options()
with e2e.xserver() as server:
    folder = e2e.scratch(args)
    app = e2e.viewer(server, folder, ["160x90"])
    try:
        e2e.check(app.wait_for_frames(90), "no frame was presented:\n" + app.console())
        magic, width, height, _, pixels = app.screenshot(os.path.join(folder, "frame.png"))
    finally:
        app.stop()
    e2e.check((width, height) == (160, 90), "window is %dx%d" % (width, height))
    colours = {pixels[i:i + 3] for i in range(0, len(pixels), 3)}
    clear = bytes([102, 128, 179])
    e2e.check(len(colours) > 4, "the frame is flat: %d colours" % len(colours))
    e2e.check(sum(1 for i in range(0, len(pixels), 3) if pixels[i:i + 3] == clear) < width * height // 2,
              "the frame is mostly the clear colour")
print("ok")
