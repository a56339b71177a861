"""Held keys follow the keyboard, not the pointer:
- with the keyboard on the viewer's window (click to focus, and Windows), a
  held w keeps the camera flying while the pointer leaves the window and
  comes back (it used to stop at the edge), and holding w, leaving, coming
  back, pressing a and letting go of w leaves a held: the camera flies on
  until a is let go too;
- when the keyboard goes to another window while w is held, the camera stops
  at once: the key's release goes to that window and would never come back.
Where the keyboard follows the pointer, the pointer leaving drops held keys
(test_window_events)."""
import re

import kestrova_e2e as e2e

try:
    from Xlib import X, display
except ImportError:
    e2e.skip("python3-xlib is not installed")

PRESET = re.compile(r"Caprel: camera=vec3\(([-\d.]+),([-\d.]+),([-\d.]+)\);")


def positions(app):
    return [tuple(float(v) for v in m) for m in PRESET.findall(app.console())]


def next_reports(app, label, count=2):
    """The camera positions of the next count reports after now."""
    seen = len(positions(app))
    e2e.check(e2e.wait_until(lambda: len(positions(app)) >= seen + count, 60),
              label + ": no reports:\n" + app.console())
    return positions(app)[seen:seen + count]


def moving(app, label):
    first, second = next_reports(app, label)
    return first != second


def stopped(app, label):
    """Whether the camera rests: the report after next is where the next one
    was (one report may still show the last step)."""
    reports = next_reports(app, label, 3)
    return reports[1] == reports[2]


def other_window(server):
    """A second window, of another client, that can take the keyboard."""
    connection = display.Display(server.display)
    screen = connection.screen()
    window = screen.root.create_window(screen.width_in_pixels - 40, screen.height_in_pixels - 40, 30, 30, 0,
                                       screen.root_depth, X.InputOutput, X.CopyFromParent,
                                       event_mask=X.KeyPressMask | X.KeyReleaseMask)
    window.map()
    connection.sync()
    return connection, window


args = e2e.options()
with e2e.xserver() as server:
    connection, other = other_window(server)
    folder = e2e.scratch(args)
    app = e2e.viewer(server, folder, ["64x48"])
    try:
        window = app.window()
        e2e.check(app.wait_for("Caprel: ", 120), "no report:\n" + app.console())
        x, y, width, height = app.geometry()
        inside = (str(x + width // 2), str(y + height // 2))
        outside = (str(x + width + 100), str(y + height + 100))

        # The keyboard on the viewer's window, as a click gives it.
        app.xdotool("mousemove", *inside)
        app.xdotool("windowfocus", "--sync", window)
        app.xdotool("keydown", "w")
        e2e.check(moving(app, "w held"), "w does not move the camera")
        app.xdotool("mousemove", *outside)
        e2e.check(moving(app, "pointer outside"), "w held: the camera stopped when the pointer left")
        app.xdotool("mousemove", *inside)
        app.xdotool("keydown", "a")
        app.xdotool("keyup", "w")
        e2e.check(moving(app, "a held"), "a held after w was let go: the camera stopped")
        app.xdotool("keyup", "a")
        e2e.check(stopped(app, "all let go"), "nothing held: the camera flies on")

        # The keyboard taken by another window while w is held.
        app.xdotool("keydown", "w")
        e2e.check(moving(app, "w held again"), "w does not move the camera")
        other.set_input_focus(X.RevertToParent, X.CurrentTime)
        connection.sync()
        e2e.check(stopped(app, "keyboard elsewhere"), "the keyboard went elsewhere: the camera flies on")
        app.xdotool("keyup", "w")  # goes to the other window
        app.xdotool("windowfocus", "--sync", window)
        e2e.check(stopped(app, "keyboard back"), "the keyboard came back: the camera moves")
        e2e.check(app.process.poll() is None, "the viewer ended:\n" + app.console())
    finally:
        app.stop()
        connection.close()
print("ok")
