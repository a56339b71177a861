"""A shader program that cannot be built ends the viewer with the source the
driver saw (or "link"), "ERROR LOG:", the driver's log, two line ends and the
prompt "Press ENTER to quit ", then exit status 1 once a line feed arrives or
standard input ends. Before that the viewer waits."""
import os
import subprocess
import time

import kestrova_e2e as e2e

BROKEN = "void main(void) {\n    gl_FragColor = vec4(1.0)\n}\n"
BROKEN_VERTEX = "void main(void) {\n    gl_Position = gl_Vertex\n}\n"
UNLINKABLE = "vec4 shade(void);\nvoid main(void) {\n    gl_FragColor = shade();\n}\n"
PROMPT = "\n\nPress ENTER to quit "


def prepare(args, files, remove=()):
    folder = e2e.scratch(args)
    for name, text in files.items():
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)
    for name in remove:
        os.remove(os.path.join(folder, name))
    return folder


def vertex_source(args):
    with open(os.path.join(args.run_dir, "raytrace_vertex.txt")) as f:
        return f.read()


def check_fatal(label, status, console, source):
    e2e.check(status == 1, "%s: exit status %r\n%s" % (label, status, console))
    head = "ERROR - Could not build GLSL shader: " + source + "\n\nERROR LOG:\n"
    e2e.check(head in console, "%s: no message with the source %r in:\n%s" % (label, head, console))
    e2e.check(console.endswith(PROMPT), "%s: the console does not end in the prompt:\n%r" % (label, console[-200:]))
    e2e.check(len(console) > console.index(head) + len(head) + len(PROMPT),
              "%s: the driver's log is empty" % label)


args = e2e.options()
vertex = vertex_source(args)
cases = [
    # (label, files to write, files to remove, source in the message, console text before it)
    ("broken fragment shader", {"raytrace.txt": BROKEN}, (), BROKEN, ""),
    ("missing raytrace.txt", {}, ("raytrace.txt",), "Cannot open file raytrace.txt", ""),
    ("missing included file",
     {"raytrace.txt": '#include "absent.txt"\n' + BROKEN}, (), "Cannot open file absent.txt" + BROKEN,
     "Including file 'absent.txt'\n"),
    ("both broken: the vertex stage is compiled first",
     {"raytrace.txt": BROKEN, "raytrace_vertex.txt": BROKEN_VERTEX}, (), BROKEN_VERTEX, ""),
    ("link failure",
     {"raytrace.txt": UNLINKABLE}, (), "link", ""),
    ("fragment includes are read before vertex includes",
     {"raytrace.txt": '#include "frag_part.txt"\n', "frag_part.txt": BROKEN,
      "raytrace_vertex.txt": '#include "vert_part.txt"\n', "vert_part.txt": vertex},
     (), BROKEN, "Including file 'frag_part.txt'\nIncluding file 'vert_part.txt'\n"),
]

with e2e.xserver() as server:
    for label, files, remove, source, before in cases:
        for stdin_text, how in (("\n", "line feed"), (None, "end of input")):
            folder = prepare(args, files, remove)
            fatal = e2e.run(server, folder, ["160x90"], timeout=120, stdin_text=stdin_text)
            status, console = fatal
            check_fatal("%s (%s)" % (label, how), status, console, source)
            # The message is console output, and nothing else speaks up as the
            # process ends (a sanitizer build reports there, and stays quiet).
            e2e.quiet(fatal.errors, "%s (%s)" % (label, how))
            if before:
                e2e.check(console.startswith(before),
                          "%s: console does not start with %r:\n%s" % (label, before, console))

    # The viewer waits at the prompt until a line feed; other characters do not end it.
    folder = prepare(args, {"raytrace.txt": BROKEN})
    app = e2e.viewer(server, folder, ["160x90"])
    try:
        e2e.check(app.wait_for("Press ENTER to quit ", 90), "no prompt:\n" + app.console())
        time.sleep(1.5)
        e2e.check(app.process.poll() is None, "the viewer did not wait at the prompt")
        app.process.stdin.write(b"not yet")
        app.process.stdin.flush()
        time.sleep(1.5)
        e2e.check(app.process.poll() is None, "the viewer ended without a line feed")
        app.process.stdin.write(b"\n")
        app.process.stdin.flush()
        status = app.wait(30)
    finally:
        app.stop()
    e2e.check(status == 1, "exit status after the line feed: %r" % status)
print("ok")
