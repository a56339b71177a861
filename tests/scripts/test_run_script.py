"""scripts/run.sh without a display, against stand-ins for the build (cmake,
install-deps.sh), the virtual X server (xvfb-run) and the viewer, in a copy
of the source folder: the frame it names is the one this run wrote, not the
highest-numbered frame an earlier recording left in build/run, and none is
named when this run wrote none."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

SOURCE = sys.argv[1]

STUBS = {
    "cmake": "exit 0",
    # xvfb-run -a -s "<server options>" <command...>: runs the command.
    "xvfb-run": '''while [ "$1" = -a ] || [ "$1" = -s ]; do [ "$1" = -s ] && shift; shift; done
exec "$@"''',
}

# The viewer's stand-in: a benchmark row, then the frame named in $FRAME
# (none if empty), and the exit status in $STATUS.
VIEWER = '''#!/bin/bash
printf 'row\\n' >> bench.txt
[ -n "$FRAME" ] && printf 'P6\\n1 1\\n255\\nabc' > "$FRAME"
exit "${STATUS:-0}"
'''


def run(earlier_frames, frame, status):
    root = tempfile.mkdtemp(prefix="kestrova-run-script-")
    try:
        os.makedirs(os.path.join(root, "scripts"))
        shutil.copy(os.path.join(SOURCE, "scripts", "run.sh"), os.path.join(root, "scripts"))
        with open(os.path.join(root, "scripts", "install-deps.sh"), "w") as f:
            f.write("exit 0\n")
        run_dir = os.path.join(root, "build", "run")
        os.makedirs(run_dir)
        viewer = os.path.join(run_dir, "kestrova")
        with open(viewer, "w") as f:
            f.write(VIEWER)
        os.chmod(viewer, 0o755)
        # An earlier recording, a minute old.
        old = time.time() - 60
        for n in range(earlier_frames):
            path = os.path.join(run_dir, "image%05d.ppm" % n)
            with open(path, "wb") as f:
                f.write(b"P6\n1 1\n255\nold")
            os.utime(path, (old, old))
        stubs = os.path.join(root, "stubs")
        os.mkdir(stubs)
        for name, body in STUBS.items():
            path = os.path.join(stubs, name)
            with open(path, "w") as f:
                f.write("#!/bin/bash\n" + body + "\n")
            os.chmod(path, 0o755)
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        env.update(PATH=stubs + ":" + os.environ.get("PATH", "/usr/bin:/bin"), FRAME=frame, STATUS=str(status))
        result = subprocess.run(["/bin/bash", os.path.join(root, "scripts", "run.sh")], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        return result.returncode, result.stdout.decode(), os.path.realpath(run_dir)
    finally:
        shutil.rmtree(root)


cases = [
    # (label, frames left by an earlier recording, frame this run writes, viewer's status)
    ("30 earlier frames, this run's image00000.ppm", 30, "image00000.ppm", 0),
    ("no earlier frames", 0, "image00000.ppm", 0),
    ("30 earlier frames, this run wrote none", 30, "", 1),
]

failures = []
for label, earlier, frame, status in cases:
    code, out, run_dir = run(earlier, frame, status)
    lines = [line for line in out.splitlines() if line.startswith("Captured frame:")]
    expected = ["Captured frame: %s/%s (PPM, bottom row first)" % (run_dir, frame)] if frame else []
    if lines != expected:
        failures.append("%s: frame lines %r, expected %r; stdout:\n%s" % (label, lines, expected, out))
    if code != status:
        failures.append("%s: exit status %d, expected %d" % (label, code, status))
    if "Benchmark log: %s/bench.txt" % run_dir not in out:
        failures.append("%s: no log line:\n%s" % (label, out))

for failure in failures:
    print("FAIL: " + failure)
sys.exit(1 if failures else 0)
