"""The GL calls of -pixelbench, recorded with apitrace on an 8x4 window (two
regions): one ordinary pass, then every timed pass right after a glFinish and
never followed by one of its own, scissor boxes empty first and then region by
region, and no buffer swap at all."""
import os
import re
import shutil
import subprocess

import kestrova_e2e as e2e

args = e2e.options()
e2e.skip_on_windows("apitrace records native OpenGL programs (Wine's opengl32 would add calls"
                    " of its own), and a window cannot be as narrow as 8 pixels")
if shutil.which("apitrace") is None:
    e2e.skip("apitrace is not installed")

with e2e.xserver() as server:
    folder = e2e.scratch(args)
    trace = os.path.join(folder, "pixelbench.trace")
    result = subprocess.run(["apitrace", "trace", "-o", trace, e2e.executable(folder), "-pixelbench", "8x4"],
                            cwd=folder, env=server.env(), stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=400)
console = result.stdout.decode(errors="replace")
errors = result.stderr.decode(errors="replace")  # apitrace's own lines go here
e2e.check(result.returncode == 0, "exit status %d\n%s\nstandard error:\n%s" % (result.returncode, console, errors))
e2e.check(os.path.isfile(trace), "no trace was written\n" + console)

# One letter per call that matters: C a pass starting (its glClear), F glFinish,
# Z glScissor, S a swap; the calls between are left out. Each pass makes one
# glFinish of its own, in the camera update right after its clear.
letters = []
scissors = []
call = re.compile(r"^\d+ (\w+)\((.*)\)")
dump = subprocess.Popen(["apitrace", "dump", "--color=never", trace], stdout=subprocess.PIPE,
                        stderr=subprocess.DEVNULL, text=True)
for line in dump.stdout:
    match = call.match(line)
    if not match or line.rstrip().endswith("// fake"):
        continue
    name = match.group(1)
    if name == "glClear":
        letters.append("C")
    elif name == "glFinish":
        letters.append("F")
    elif name == "glScissor":
        letters.append("Z")
        scissors.append(tuple(int(v) for v in re.findall(r"= (-?\d+)", match.group(2))))
    elif name.startswith("glXSwapBuffers"):
        letters.append("S")
dump.wait()
e2e.check(dump.returncode == 0, "apitrace dump failed")

sequence = "".join(letters)
e2e.check("S" not in sequence, "the buffers were swapped")
e2e.check(re.fullmatch(r"CF(Z(FCF)+)+", sequence) is not None,
          "unexpected call sequence: %s..." % sequence[:80])
e2e.check(scissors == [(0, 0, 0, 0), (0, 0, 64, 64), (4, 0, 64, 64)], "scissor boxes %r" % scissors)
print("ok")
