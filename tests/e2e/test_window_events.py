"""What the window manager and the pointer do to a running viewer:
- the close button (WM_DELETE_WINDOW, sent as a window manager would) ends an
  interactive run normally, status 0, but a frame-rate benchmark that has not
  written its last row ends with one line and status 1, showing no log and
  saving no frame (it used to end with status 0);
- the pixel benchmark, which keeps the main loop from running for hours,
  sees the close after the region it is timing and ends the same way (the
  close used to go unseen until the last region);
- a resize past what the renderer takes (it crashed at 32766 x 32766) is
  brought back within the limit with the start-up line, and drawing goes on;
- where the keyboard follows the pointer (no window manager, X's
  PointerRoot focus), a key held while the pointer leaves the window is
  dropped: its release, outside the window, is never reported, and the
  camera used to fly on. Windows never hands the keyboard to the window
  under the pointer; test_keyboard_focus covers the keyboard staying."""
import os
import re
import subprocess

import kestrova_e2e as e2e

try:
    from Xlib import X, display, protocol
except ImportError:
    e2e.skip("python3-xlib is not installed")

PRESET = re.compile(r"Caprel: camera=vec3\(([-\d.]+),([-\d.]+),([-\d.]+)\);")


def send_close(server, window_id):
    d = display.Display(server.display)
    window = d.create_resource_object("window", int(window_id))
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                         data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event, event_mask=X.NoEventMask)
    d.sync()  # a flush alone left the message unsent now and then
    d.close()


def no_window_left(server):
    """Waits for the last viewer's window to go, so that the next search
    cannot find it in place of the new one."""
    def none():
        out = subprocess.run(["xdotool", "search", "--name", "^Kestrova"], env=server.env(),
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
        return not out.split()
    e2e.check(e2e.wait_until(none, 30), "a viewer's window outlived it")


def rows(folder):
    path = os.path.join(folder, "bench.txt")
    if not os.path.exists(path):
        return 0
    with open(path) as f:
        return f.read().count("\n")


def positions(app):
    return [tuple(float(v) for v in m) for m in PRESET.findall(app.console())]


args = e2e.options()
with e2e.xserver() as server:
    # Close during the benchmark, after its first row.
    folder = e2e.scratch(args)
    app = e2e.viewer(server, folder, ["-bench", "64x48"])
    try:
        window = app.window()
        e2e.check(e2e.wait_until(lambda: rows(folder) >= 1, 120), "no first row:\n" + app.console())
        send_close(server, window)
        status = app.wait(30)
    finally:
        app.stop()
    console = app.console()
    e2e.check(status == 1, "closed benchmark: status %r:\n%s" % (status, console))
    e2e.check(console.count("Window closed before the benchmark finished: benchmark stopped.") == 1,
              "closed benchmark: console was:\n" + console)
    e2e.check(rows(folder) < 5, "closed benchmark: it wrote all five rows first")
    e2e.check(not any(n.startswith("image") for n in os.listdir(folder)), "closed benchmark: a frame was saved")

    # Close during the pixel benchmark: 16 x 12 regions of half a second or
    # more each, so the run is far from its end.
    no_window_left(server)
    folder = e2e.scratch(args)
    app = e2e.viewer(server, folder, ["-pixelbench", "64x48"])
    try:
        window = app.window()
        e2e.check(app.wait_for("Base time per display call", 120), "pixelbench: no base line:\n" + app.console())
        send_close(server, window)
        status = app.wait(30)
    finally:
        app.stop()
    console = app.console()
    e2e.check(status == 1, "closed pixel benchmark: status %r:\n%s" % (status, console))
    e2e.check(console.count("Window closed before the benchmark finished: benchmark stopped.") == 1,
              "closed pixel benchmark: console was:\n" + console)
    e2e.check("Done pixelbenching row y=44" not in console, "closed pixel benchmark: it ran to its end")

    # Close in an interactive run: a normal end.
    no_window_left(server)
    folder = e2e.scratch(args)
    app = e2e.viewer(server, folder, ["64x48"])
    try:
        window = app.window()
        e2e.check(app.wait_for("Kestrova: ", 120), "interactive: no frame:\n" + app.console())
        send_close(server, window)
        status = app.wait(30)
    finally:
        app.stop()
    e2e.check(status == 0, "closed interactive run: status %r:\n%s" % (status, app.console()))
    e2e.check("Window closed" not in app.console(), "closed interactive run: " + app.console())

    # Resized beyond the limit: brought back, and still drawing. Windows keeps
    # a window within about the screen's size (under Wine the 20000-pixel
    # width never reaches the viewer), so this case is Linux's alone.
    if not e2e.WINE:
        no_window_left(server)
        folder = e2e.scratch(args)
        app = e2e.viewer(server, folder, ["64x48"])
        try:
            window = app.window()
            e2e.check(app.wait_for("Kestrova: ", 120), "resize: no frame:\n" + app.console())
            app.xdotool("windowsize", window, "20000", "40")
            e2e.check(app.wait_for("Window size 20000x40 is not supported; using 16384x40", 30),
                      "resize: no line:\n" + app.console())
            e2e.check(e2e.wait_until(lambda: app.geometry()[2:] == (16384, 40), 30),
                      "resize: the window is %r" % (app.geometry()[2:],))
            reports = app.console().count("Kestrova: ")
            e2e.check(e2e.wait_until(lambda: app.console().count("Kestrova: ") > reports + 1, 120),
                      "resize: no frames after it:\n" + app.console())
            e2e.check(app.process.poll() is None, "resize: the viewer ended")
        finally:
            app.stop()

    # A key held while the pointer leaves, where the keyboard follows the
    # pointer: the camera stops. Windows never hands the keyboard to the
    # window under the pointer, so this case is Linux's alone.
    if not e2e.WINE:
        no_window_left(server)
        folder = e2e.scratch(args)
        app = e2e.viewer(server, folder, ["64x48"])
        try:
            window = app.window()
            e2e.check(app.wait_for("Caprel: ", 120), "pointer: no report:\n" + app.console())
            x, y, width, height = app.geometry()
            app.xdotool("mousemove", str(x + width // 2), str(y + height // 2))
            app.xdotool("keydown", "w")
            count = len(positions(app))
            e2e.check(e2e.wait_until(lambda: len(positions(app)) >= count + 2, 30), "pointer: no reports")
            moving = positions(app)[-2:]
            e2e.check(moving[0] != moving[1], "pointer: w does not move the camera: %r" % (moving,))
            app.xdotool("mousemove", str(x + width + 100), str(y + height + 100))
            app.xdotool("keyup", "w")  # goes to the window under the pointer: not the viewer's
            count = len(positions(app))
            e2e.check(e2e.wait_until(lambda: len(positions(app)) >= count + 3, 30), "pointer: no reports after")
            after = positions(app)[-2:]
            e2e.check(after[0] == after[1], "pointer: the camera flies on: %r" % (after,))
        finally:
            app.stop()
print("ok")
