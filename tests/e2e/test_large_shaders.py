"""Shader sources at the edges of what the include reader takes, through the
real viewer: an include cycle and an over-deep include chain end in the
fatal message and exit status 1, and so do includes that multiply into 10^9
opens of an empty file, or into many missing files with long names: every
include counts towards the cap, so both stop within seconds with the "too
large" text; a 50 MB fragment file whose last line has no line end is built
and drawn."""
import os

import kestrova_e2e as e2e


def write(folder, name, text):
    with open(os.path.join(folder, name), "w") as f:
        f.write(text)


def fragment(folder):
    with open(os.path.join(folder, "raytrace.txt")) as f:
        return f.read()


args = e2e.options()
with e2e.xserver() as server:
    # A cycle through two files, then a chain one file deeper than the limit.
    for label, files in [
        ("cycle", {"cycle_a.txt": '#include "cycle_b.txt"\n', "cycle_b.txt": '#include "cycle_a.txt"\n'}),
        ("chain", {"d%d.txt" % i: '#include "d%d.txt"\n' % (i + 1) for i in range(1, 1001)}),
    ]:
        folder = e2e.scratch(args)
        for name, text in files.items():
            write(folder, name, text)
        write(folder, "raytrace.txt", '#include "%s"\n' % sorted(files)[0] + fragment(folder))
        status, console = e2e.run(server, folder, ["160x90"], timeout=180, stdin_text="\n")
        e2e.check(status == 1, "%s: exit status %s" % (label, status))
        expected = "Include cycle at file cycle_a.txt" if label == "cycle" else "Includes nested too deep at file d1000.txt"
        e2e.check(expected in console and "Press ENTER to quit " in console, label + ": " + console[-2000:])

    # Five files of 64 include lines each, the last including a file 64
    # times: 10^9 opens of an empty file (an hour of console lines, days
    # under Wine), or of a missing one with a 4000-byte name (gigabytes of
    # error texts in seconds).
    for label, leaf in [("empty", "empty.txt"), ("missing", "n" * 4000)]:
        folder = e2e.scratch(args)
        write(folder, "empty.txt", "")
        for i in range(1, 6):
            name = leaf if i == 5 else "m%d.txt" % (i + 1)
            write(folder, "m%d.txt" % i, ('#include "%s"\n' % name) * 64)
        write(folder, "raytrace.txt", '#include "m1.txt"\n' + fragment(folder))
        status, console = e2e.run(server, folder, ["160x90"], timeout=300, stdin_text="\n")
        e2e.check(status == 1, "%s: exit status %s" % (label, status))
        e2e.check("Shader text too large at file raytrace.txt" in console and console.endswith("Press ENTER to quit "),
                  label + ": " + console[-2000:])
        # The includes' console lines stop with the cap.
        e2e.check(len(console) < 64 * 1024 * 1024, "%s: %d bytes of console" % (label, len(console)))

    folder = e2e.scratch(args)
    line = "// " + "x" * 76 + "\n"
    with open(os.path.join(folder, "raytrace.txt"), "a") as f:
        f.write(line * (50 * 1024 * 1024 // len(line)))
        f.write("// the last line has no line end")
    e2e.check(os.path.getsize(os.path.join(folder, "raytrace.txt")) >= 50 * 1024 * 1024, "file too small")
    app = e2e.viewer(server, folder, ["160x90"])
    try:
        drawn = app.wait_for("Kestrova: ", 240)
        alive = app.process.poll() is None
    finally:
        app.stop()
        os.remove(os.path.join(folder, "raytrace.txt"))
    e2e.check(drawn and alive, "50 MB shader: " + app.console()[-2000:])
print("ok")
