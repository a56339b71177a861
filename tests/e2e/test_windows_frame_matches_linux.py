"""The Windows build draws what the Linux build draws: -bench 640x360 under
Wine prints five rows, exits 0 and saves a frame within 40 dB PSNR of the
native executable's frame at the same size (the aurora moves with the clock,
and the two decoders round a few texels differently). Runs in the Windows
suite, which knows the native build's run folder."""
import copy
import math
import os

import kestrova_e2e as e2e

SIZE = "640x360"


def bench_frame(server, folder):
    status, console = e2e.run(server, folder, ["-bench", SIZE], timeout=300)
    e2e.check(status == 0, "%s: -bench ended with status %d:\n%s" % (folder, status, console))
    rows = [line for line in console.splitlines() if line.split("\t")[1:2] == [SIZE]]
    e2e.check(len(rows) == 5, "%s: %d rows:\n%s" % (folder, len(rows), console))
    return e2e.read_pnm(os.path.join(folder, "image00000.ppm"))


args = e2e.options()
if not e2e.WINE:
    e2e.skip("compares the Windows build with this one; it runs in the Windows suite")
native_run = args.native_run_dir
if not native_run or not os.path.isfile(os.path.join(native_run, "kestrova")):
    e2e.fail("no native executable in %r" % native_run)

with e2e.xserver("1280x800x24") as server:
    windows = bench_frame(server, e2e.scratch(args))
    wine = e2e.WINE
    e2e.WINE = None  # the same server, the native executable
    native_args = copy.copy(args)
    native_args.run_dir = native_run
    try:
        linux = bench_frame(server, e2e.scratch(native_args))
    finally:
        e2e.WINE = wine

e2e.check(windows[:4] == linux[:4] == ("P6", 640, 360, 255),
          "headers %r and %r" % (windows[:4], linux[:4]))
a, b = windows[4], linux[4]
e2e.check(len(a) == len(b) == 640 * 360 * 3, "pixel bytes %d and %d" % (len(a), len(b)))
squared = sum((x - y) * (x - y) for x, y in zip(a, b)) / len(a)
psnr = float("inf") if squared == 0 else 10 * math.log10(255 * 255 / squared)
e2e.check(psnr > 40, "the Windows frame is %.1f dB from the Linux one" % psnr)
print("ok: %.1f dB" % psnr)
