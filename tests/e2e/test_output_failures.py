"""Output that cannot be written ends a benchmark with one console line and
exit status 1, never with status 0 or a hang: the frame-rate log or a pixel
map that is no regular file (a link to /dev/full or /dev/zero, a named
pipe), refused at open; a captured frame that is a named pipe, reported
while the benchmark ends as usual; the log on a full disk (the partial row
taken back, the log not shown);
the pixel benchmark's maps in a read-only folder (stopped before any timing)
or on a full disk (stopped at the first row). The folders are small tmpfs
mounts; without the right to mount, the cases that need one are skipped."""
import os
import shutil
import subprocess
import tempfile

import kestrova_e2e as e2e

PAGE = os.sysconf("SC_PAGE_SIZE")


class small_disk:
    """A scratch folder on a tmpfs of its own; full() takes its last page."""

    def __init__(self, args):
        self.mount = tempfile.mkdtemp(prefix="kestrova-disk-")
        result = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%dk" % 4096, "tmpfs", self.mount],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if result.returncode != 0:
            os.rmdir(self.mount)
            self.mount = None
            return
        source = e2e.scratch(args)
        for name in os.listdir(source):
            path = os.path.join(source, name)
            if os.path.islink(path) or os.path.isfile(path):
                shutil.copy2(path, self.mount, follow_symlinks=False)
            else:
                shutil.copytree(path, os.path.join(self.mount, name), symlinks=True)

    def full(self):
        fd = os.open(os.path.join(self.mount, "filler"), os.O_WRONLY | os.O_CREAT, 0o644)
        try:
            while os.write(fd, b"\0" * PAGE) > 0:
                pass
        except OSError:
            pass
        finally:
            os.close(fd)

    def read_only(self):
        subprocess.run(["mount", "-o", "remount,ro", self.mount], check=True)

    def close(self):
        if self.mount:
            subprocess.run(["umount", self.mount], check=False)
            os.rmdir(self.mount)


def one_line(console, text, what):
    if e2e.WINE:
        # Wine's C runtime names these errors its own way ("File exists" for
        # a full disk): the line is checked up to the reason.
        head, _, rest = text.partition("(")
        tail = rest.partition(")")[2]
        matching = [line for line in console.splitlines()
                    if head in line and line.endswith(tail) and "(" in line]
        e2e.check(len(matching) == 1, "%s: wanted one line like %r:\n%s" % (what, text, console))
        return
    matching = [line for line in console.splitlines() if text in line]
    e2e.check(len(matching) == 1, "%s: wanted one line with %r:\n%s" % (what, text, console))


args = e2e.options()
with e2e.xserver() as server:
    # Outputs that are no regular file. The log linked to /dev/zero took
    # every row, then showing it streamed NUL bytes for ever (1 GB of console
    # in 4 s); linked to /dev/full every row failed; a named pipe blocked the
    # open. Each is refused at open, before any row or region.
    pipe_cases = [] if e2e.WINE else [("pipe", None)]
    for output, argv, line in [
        ("bench.txt", ["-bench", "32x32"],
         "Cannot open 'bench.txt' for appending (not a regular file): benchmark stopped."),
        ("pixelbench_raw.ppm", ["-pixelbench", "16x8"],
         "Cannot open 'pixelbench_raw.ppm' for writing (not a regular file): pixel benchmark stopped."),
    ]:
        for kind, device in [("/dev/zero", "/dev/zero"), ("/dev/full", "/dev/full")] + pipe_cases:
            what = "%s as %s" % (output, kind)
            folder = e2e.scratch(args)
            if device:
                os.symlink(device, os.path.join(folder, output))
            else:
                os.mkfifo(os.path.join(folder, output))
            status, console = e2e.run(server, folder, argv, timeout=120)
            e2e.check(status == 1, "%s: status %d:\n%s" % (what, status, console[-2000:]))
            one_line(console, line, what)
            e2e.check("\0" not in console, what + ": NUL bytes on the console")
            e2e.check("Base time" not in console, what + ": timing started:\n" + console)

    # The frame the benchmark saves at its end, a named pipe: it used to block
    # the open until something read the pipe. Now it is said, and the run
    # ends with the log shown.
    if not e2e.WINE:
        folder = e2e.scratch(args)
        os.mkfifo(os.path.join(folder, "image00000.ppm"))
        status, console = e2e.run(server, folder, ["-bench", "32x32"], timeout=120)
        e2e.check(status == 0, "frame as a pipe: status %d:\n%s" % (status, console[-2000:]))
        one_line(console, "Could not write 'image00000.ppm'.", "frame as a pipe")
        with open(os.path.join(folder, "bench.txt")) as f:
            e2e.check(len(f.read().splitlines()) == 5, "frame as a pipe: not five rows")

    if os.geteuid() != 0:
        e2e.skip("not root: no tmpfs for the full and read-only disks")
    disk = small_disk(args)
    if disk.mount is None:
        e2e.skip("tmpfs cannot be mounted here")
    try:
        # Earlier rows end ten bytes before a page boundary: the next row fits
        # only in part, the way a disk fills.
        log = os.path.join(disk.mount, "bench.txt")
        earlier = ("0\t32x32\t\t1.00\t1000.00000\t976562.500\n" * 200)[:PAGE - 11] + "\n"
        with open(log, "w") as f:
            f.write(earlier)
        disk.full()
        status, console = e2e.run(server, disk.mount, ["-bench", "32x32"], timeout=120)
        e2e.check(status == 1, "full disk, -bench: status %d:\n%s" % (status, console))
        one_line(console, "Cannot write to 'bench.txt' (No space left on device): benchmark stopped.",
                 "full disk, -bench")
        with open(log) as f:
            e2e.check(f.read() == earlier, "full disk, -bench: the log does not end in its last whole row")
        e2e.check(earlier.splitlines()[-1] not in console, "full disk: the log was shown")

        # Maps on the same full disk: they open, and the first row cannot be kept.
        status, console = e2e.run(server, disk.mount, ["-pixelbench", "16x8"], timeout=180)
        e2e.check(status == 1, "full disk, -pixelbench: status %d:\n%s" % (status, console))
        one_line(console, "(No space left on device): pixel benchmark stopped.", "full disk, -pixelbench")
        e2e.check("Done pixelbenching" not in console, "full disk: a row was reported done:\n" + console)

        # A read-only folder: neither map opens, nothing is timed.
        os.remove(os.path.join(disk.mount, "filler"))
        for name in ("pixelbench.ppm", "pixelbench_raw.ppm"):
            os.remove(os.path.join(disk.mount, name))
        disk.read_only()
        status, console = e2e.run(server, disk.mount, ["-pixelbench", "16x8"], timeout=60)
        e2e.check(status == 1, "read-only folder, -pixelbench: status %d:\n%s" % (status, console))
        one_line(console, "Cannot open 'pixelbench.ppm' or 'pixelbench_raw.ppm' for writing "
                 "(Read-only file system): pixel benchmark stopped.", "read-only folder")
        e2e.check("Base time" not in console, "read-only folder: timing started:\n" + console)
    finally:
        disk.close()
print("ok")
