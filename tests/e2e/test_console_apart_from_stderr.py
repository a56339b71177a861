"""The console is the viewer's standard output alone. What the GL driver and
the sanitizer runtime write to standard error (the driver's loader made
verbose before the first frame, a sanitizer build's symbolizer pointed at a
missing file when it reports at exit) never enters it: a fatal shader error
still ends in the prompt and a benchmark run prints only its own lines."""
import os
import re

import kestrova_e2e as e2e

BROKEN = "void main(void) {\n    gl_FragColor = vec4(1.0)\n}\n"
PROMPT = "\n\nPress ENTER to quit "
ROW = re.compile(r"^[0-4]\t160x90\t\t\d+\.\d\d\t\d+\.\d{5}\t\d+\.\d{3}$")


def noisy_env():
    # Sanitizer options are read by sanitizer builds only; keep what the
    # test command set and add a symbolizer that does not exist.
    asan = os.environ.get("ASAN_OPTIONS", "")
    asan = (asan + ":" if asan else "") + "external_symbolizer_path=/nonexistent/llvm-symbolizer"
    return {"LIBGL_DEBUG": "verbose", "ASAN_OPTIONS": asan}


args = e2e.options()
with e2e.xserver() as server:
    folder = e2e.scratch(args)
    with open(os.path.join(folder, "raytrace.txt"), "w") as f:
        f.write('#include "part.txt"\n')
    with open(os.path.join(folder, "part.txt"), "w") as f:
        f.write(BROKEN)
    fatal = e2e.run(server, folder, ["160x90"], timeout=120, stdin_text="\n", env=noisy_env())
    if not fatal.errors:
        e2e.skip("nothing was written to standard error: the GL driver is not verbose here")
    e2e.check(fatal.status == 1, "exit status %r\n%s" % (fatal.status, fatal.console))
    # The vertex stage's own includes may be listed before the error.
    head = re.compile(r"Including file 'part.txt'\n(Including file '[^'\n]+'\n)*" +
                      re.escape("ERROR - Could not build GLSL shader: " + BROKEN + "\n\nERROR LOG:\n"))
    e2e.check(head.match(fatal.console), "the console does not start with the message:\n%r"
              % fatal.console[:300])
    e2e.check(fatal.console.endswith(PROMPT), "the console does not end in the prompt:\n%r"
              % fatal.console[-200:])

    folder = e2e.scratch(args)
    bench = e2e.run(server, folder, ["-bench", "160x90"], timeout=180, env=noisy_env())
    e2e.check(bench.status == 0, "benchmark exit status %r\n%s" % (bench.status, bench.console))
    lines = bench.console.splitlines()
    strangers = [l for l in lines if not (ROW.match(l) or l.startswith(("Including file '", "Reading texture '")))]
    e2e.check(strangers == [], "lines the viewer does not print: %r" % strangers[:5])
    e2e.check(sum(1 for l in lines if ROW.match(l)) == 5, "the console holds not five rows:\n" + bench.console)
print("ok")
