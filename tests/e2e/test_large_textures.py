"""Real night-lights maps of the sizes public ones come in are loaded and
reduced to what the driver takes, not refused: a 13500 x 6750 map (resampled
to 16384 x 8192) and an 8192 x 8192 one light the night side just as the
same picture at the shipped 4096 x 2048 does. Both used to give texture 0 and a black
night side. The frame compared is the one the frame-rate benchmark saves."""
import os

from PIL import Image

import kestrova_e2e as e2e

Image.MAX_IMAGE_PIXELS = None


def saved_frame(server, folder, picture):
    if picture is None:
        os.remove(os.path.join(folder, "tex", "nightearth.jpg"))
    else:
        target = os.path.join(folder, "tex", "nightearth.jpg")
        os.remove(target)  # a link to the shipped texture
        picture.save(target, quality=90)
    status, console = e2e.run(server, folder, ["-bench", "160x90"], timeout=300)
    e2e.check(status == 0, "status %d:\n%s" % (status, console[-2000:]))
    return e2e.read_pnm(os.path.join(folder, "image00000.ppm"))[4]


args = e2e.options()
with e2e.xserver() as server:
    # Every texel lit (lights, day colour and stars planes alike): the frame
    # shows at once whether the map was loaded.
    small = saved_frame(server, e2e.scratch(args), Image.new("L", (4096, 2048), 255))
    dark = saved_frame(server, e2e.scratch(args), None)
    e2e.check(e2e.max_difference(small, dark) > 40, "the lit map does not show at the start pose")
    for size in [(13500, 6750), (8192, 8192)]:
        frame = saved_frame(server, e2e.scratch(args), Image.new("L", size, 255))
        e2e.check(e2e.max_difference(frame, small) <= 8,
                  "%dx%d map: the night side differs from the small map's by %d"
                  % (size + (e2e.max_difference(frame, small),)))
print("ok")
