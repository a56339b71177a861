"""A stand-in fragment shader that makes the camera readable from a screenshot:
the bottom rows show the camera's offset from its start position, the rest of
the window shows each pixel's viewing direction as a colour. The viewer loads
its shaders from the current folder, so a test only writes this file into its
scratch folder; the executable is the real one, unchanged."""
import os

import kestrova_e2e as e2e

START = (-0.467287, -0.223999, 0.868115)
OFFSET_GAIN = 8.0   # colour units per world unit of offset: +-0.0625 fits
STRIP_ROWS = 16
WIDTH, HEIGHT = 160, 90

FRAGMENT = """
uniform vec3 C;
varying vec3 world_position;

void main(void) {
    vec3 start = vec3(%r, %r, %r);
    vec3 colour;
    if (gl_FragCoord.y < %d.0)
        colour = clamp(vec3(0.5) + (C - start) * %r, 0.0, 1.0);
    else
        colour = vec3(0.5) + 0.5 * normalize(world_position - C);
    gl_FragColor = vec4(colour, 1.0);
}
""" % (START + (STRIP_ROWS, OFFSET_GAIN))


def start(server, args):
    """The viewer at WIDTHxHEIGHT with the probe shader, past its first frames."""
    folder = e2e.scratch(args)
    with open(os.path.join(folder, "raytrace.txt"), "w") as f:
        f.write(FRAGMENT)
    app = e2e.viewer(server, folder, ["%dx%d" % (WIDTH, HEIGHT)])
    if not app.wait_for_frames(90):
        app.stop()
        e2e.fail("the viewer did not show its first frames:\n" + app.console())
    return app


def is_probe_frame(image):
    """Whether a screenshot is the probe's picture: every sampled pixel above
    the strip holds a unit direction (a window not yet drawn holds none)."""
    _, width, height, _, pixels = image
    if (width, height) != (WIDTH, HEIGHT):
        return False
    for y in range(0, HEIGHT - STRIP_ROWS, 7):
        for x in range(0, WIDTH, 9):
            i = 3 * (y * width + x)
            length = norm(tuple(c / 127.5 - 1.0 for c in pixels[i:i + 3]))
            if not 0.9 < length < 1.1:
                return False
    return True


class shot:
    """One screenshot, read as camera offset and viewing directions. By
    default it waits for a steady probe picture: the camera at rest, the view
    done easing."""

    def __init__(self, app, name, steady=True):
        path = os.path.join(app.folder, name + ".png")
        if steady:
            image = app.steady_screenshot(path, accept=is_probe_frame)
        else:
            image = app.screenshot(path)
        self.magic, self.width, self.height, _, self.pixels = image
        e2e.check((self.width, self.height) == (WIDTH, HEIGHT),
                  "window is %dx%d" % (self.width, self.height))

    def colour(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(c / 255.0 for c in self.pixels[i:i + 3])

    def offset(self):
        """The camera's position minus its start position, to about 0.0005."""
        c = self.colour(self.width // 2, self.height - STRIP_ROWS // 2)
        return tuple((v - 0.5) / OFFSET_GAIN for v in c)

    def direction(self, x, y):
        """The viewing direction through pixel (x, y), top row 0."""
        return unit(tuple((v - 0.5) * 2.0 for v in self.colour(x, y)))

    def view(self):
        return self.direction(self.width // 2, (self.height - STRIP_ROWS) // 2)


def sub(a, b):
    return tuple(p - q for p, q in zip(a, b))


def dot(a, b):
    return sum(p * q for p, q in zip(a, b))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def norm(a):
    return dot(a, a) ** 0.5


def unit(a):
    n = norm(a)
    return tuple(v / n for v in a) if n > 0 else a
