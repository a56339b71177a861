"""video: turns a folder's recording (image00000.ppm, image00001.ppm, ...)
into an H.264 MP4 at 24 frames per second, the right way up, through ffmpeg.

Frames are stored bottom row first and may have odd sides; H.264 with 4:2:0
colour needs even ones, so an odd side gets one more row or column, a copy
of its edge. Every frame is checked before anything is written, and each is
read once for the video and checked again as it goes in, so a frame changed
meanwhile cannot slip through. A recording whose frames' times go backwards
ends there: the frames after are an earlier recording's. The frames are only
read.
"""
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile

from . import common

common.require_or_exit("video", ("numpy", "PIL"))
import numpy as np  # noqa: E402
from PIL import Image  # noqa: E402

FRAME_NAME = re.compile(r"^image(\d{5,})\.ppm$")
FPS = 24


def find_frames(folder):
    """The frames of the folder in number order: [(number, path)]."""
    try:
        names = os.listdir(folder)
    except OSError as error:
        raise common.tool_error("cannot read folder '%s': %s" % (folder, error.strerror or error))
    frames = []
    for name in names:
        match = FRAME_NAME.match(name)
        if match:
            frames.append((int(match.group(1)), os.path.join(folder, name)))
    if not frames:
        raise common.tool_error("no image%%05d.ppm frames in '%s'" % folder)
    frames.sort()
    return frames


def newest_recording(frames):
    """(frames, stale): the frames up to the first whose file is older than the
    one before it, and those from there on. Every run numbers its frames from
    0, so a shorter recording over a longer one leaves the older one's tail
    after its own frames; the times are compared in whole nanoseconds."""
    before = None
    for index, (_, path) in enumerate(frames):
        try:
            written = os.stat(path).st_mtime_ns
        except OSError as error:
            raise common.tool_error("cannot read '%s': %s" % (path, error.strerror or error))
        if before is not None and written < before:
            return frames[:index], frames[index:]
        before = written
    return frames, []


def stale_note(kept, stale):
    first, last = os.path.basename(stale[0][1]), os.path.basename(stale[-1][1])
    named = first if len(stale) == 1 else "%s to %s" % (first, last)
    return ("%s %s older than %s before %s, from an earlier recording: left out, "
            "the video ends at %s" % (named, "is" if len(stale) == 1 else "are",
                                      os.path.basename(kept[-1][1]),
                                      "it" if len(stale) == 1 else "them",
                                      os.path.basename(kept[-1][1])))


def check_sequence(frames):
    """Refuses a gap in the numbering: the recording would jump there."""
    for (before, before_path), (number, path) in zip(frames, frames[1:]):
        if number == before:
            raise common.tool_error("'%s' and '%s' have the same number" % (
                os.path.basename(before_path), os.path.basename(path)))
        if number != before + 1:
            missing = "image%05d.ppm" % (before + 1)
            if number > before + 2:
                missing += " to image%05d.ppm" % (number - 1)
            raise common.tool_error("gap in the numbering: %s missing before '%s'"
                                    % (missing, os.path.basename(path)))


def frame_size(path):
    """(width, height) of a whole binary PPM frame, from its header and length."""
    try:
        with open(path, "rb") as f:
            magic = f.read(2)
        if magic != b"P6":
            raise common.tool_error("'%s' is not a captured frame (a colour PPM, P6)" % path)
        with Image.open(path) as image:
            size, mode, tile = image.size, image.mode, image.tile
    except common.tool_error:
        raise
    except OSError as error:
        raise common.tool_error("cannot read '%s': %s" % (path, getattr(error, "strerror", None) or error))
    except Exception:
        raise common.tool_error("'%s' is not a captured frame: its header does not read" % path)
    if mode != "RGB" or tile[0][0] != "raw":
        raise common.tool_error("'%s' is not a captured frame: not 8 bits per channel" % path)
    offset = tile[0][2]
    if os.path.getsize(path) < offset + size[0] * size[1] * 3:
        raise common.tool_error("'%s' is cut short: it holds less than its %dx%d header announces"
                                % (path, size[0], size[1]))
    return size


def check_sizes(frames):
    """The size every frame shares; refuses a frame of another size."""
    first_size = None
    for _, path in frames:
        size = frame_size(path)
        if first_size is None:
            first_size, first_path = size, path
        elif size != first_size:
            raise common.tool_error("'%s' is %dx%d, but '%s' and the frames before it are %dx%d"
                                    % (os.path.basename(path), size[0], size[1],
                                       os.path.basename(first_path), first_size[0], first_size[1]))
    return first_size


def even_size(width, height):
    return width + width % 2, height + height % 2


def video_frame(pixels):
    """A frame as stored (bottom row first) turned into the video's picture:
    top row first, sides made even by repeating the last row or column."""
    top_first = pixels[::-1]
    height, width = top_first.shape[:2]
    pad = ((0, height % 2), (0, width % 2), (0, 0))
    return np.ascontiguousarray(np.pad(top_first, pad, mode="edge"))


def read_pixels(path, size):
    """The frame's pixels, read once, from the very bytes that go into the
    video; refuses a frame that is no longer of the recording's size."""
    try:
        with open(path, "rb") as f:
            # A frame of the recording's size and a header; a larger file
            # put in its place is refused below, not read whole.
            data = f.read(size[0] * size[1] * 3 + 4096)
    except OSError as error:
        raise common.tool_error("cannot read '%s': %s" % (path, error.strerror or error))
    try:
        with Image.open(io.BytesIO(data)) as image:
            if image.format != "PPM" or image.mode != "RGB":
                raise ValueError("not a colour frame")
            image.load()
            pixels = np.asarray(image, dtype=np.uint8)
    except Exception:
        raise common.tool_error("'%s' changed while the video was made: it no longer reads "
                                "as a captured frame" % path)
    if pixels.shape != (size[1], size[0], 3):
        raise common.tool_error("'%s' changed while the video was made: it is now %dx%d, "
                                "the recording %dx%d" % (path, pixels.shape[1], pixels.shape[0],
                                                         size[0], size[1]))
    return pixels


class progress_bar:
    """A one-line bar on stderr while frames go out, when stderr is a terminal."""

    def __init__(self, total, stream=None):
        self.total = total
        self.stream = stream or sys.stderr
        self.shown = self.stream.isatty()

    def update(self, done):
        if not self.shown:
            return
        width = 30
        filled = width * done // self.total
        self.stream.write("\r[%s%s] %d/%d frames" % ("#" * filled, "." * (width - filled), done, self.total))
        if done == self.total:
            self.stream.write("\n")
        self.stream.flush()


def encode(frames, size, output, crf, force):
    ffmpeg = shutil.which("ffmpeg")
    if ffmpeg is None:
        raise common.tool_error("ffmpeg is not installed (Debian package ffmpeg; "
                                "scripts/install-deps.sh installs it)")
    width, height = even_size(*size)
    temporary = common.temporary_beside(output, ".mp4")
    command = [ffmpeg, "-hide_banner", "-loglevel", "error", "-y",
               "-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size", "%dx%d" % (width, height),
               "-framerate", str(FPS), "-i", "-",
               "-c:v", "libx264", "-preset", "medium", "-crf", str(crf), "-pix_fmt", "yuv420p",
               "-movflags", "+faststart", "-f", "mp4", temporary]
    # ffmpeg's complaints go to a file: a pipe left unread could fill and stall it.
    errors = tempfile.TemporaryFile()
    process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=errors)
    bar = progress_bar(len(frames))
    ok = False
    try:
        try:
            for done, (_, path) in enumerate(frames, 1):
                process.stdin.write(video_frame(read_pixels(path, size)).tobytes())
                bar.update(done)
            process.stdin.close()
        except BrokenPipeError:
            pass
        status = process.wait()
        errors.seek(0)
        message = errors.read().decode(errors="replace").strip()
        if status != 0:
            last = message.splitlines()[-1] if message else "exit status %d" % status
            raise common.tool_error("ffmpeg failed: %s" % last)
        common.finish_output(temporary, output, force)
        ok = True
    finally:
        if not ok:
            if process.poll() is None:
                process.kill()
                process.wait()
            common.remove_quietly(temporary)
        errors.close()


def main(argv=None):
    p = common.parser(
        prog="video",
        description="Turns a Kestrova recording (image00000.ppm, image00001.ppm, ...) into an "
                    "H.264 MP4 at 24 frames per second. The frames are left as they are.")
    p.add_argument("folder", nargs="?", default=".", help="the folder holding the frames (.)")
    p.add_argument("-o", "--output", metavar="FILE",
                   help="the MP4 to write (default: recording.mp4 in the frames' folder)")
    p.add_argument("--crf", type=int, default=18,
                   help="H.264 quality, 0 (lossless) to 51 (worst); default 18")
    p.add_argument("--force", action="store_true", help="replace an existing output file")
    args = p.parse_args(argv)
    if not 0 <= args.crf <= 51:
        p.error("--crf must be between 0 and 51")
    output = args.output or os.path.join(args.folder, "recording.mp4")

    frames = find_frames(args.folder)
    common.check_output(output, args.force, [path for _, path in frames])
    frames, stale = newest_recording(frames)
    check_sequence(frames)
    size = check_sizes(frames)
    if stale:
        sys.stderr.write("video: %s\n" % stale_note(frames, stale))
    encode(frames, size, output, args.crf, args.force)
    width, height = even_size(*size)
    padded = "" if (width, height) == size else " (frames %dx%d, padded to even sides)" % size
    print("Wrote %s: %d frames %s to %s, %dx%d%s, %.2f s at %d fps" % (
        output, len(frames), os.path.basename(frames[0][1]), os.path.basename(frames[-1][1]),
        width, height, padded, len(frames) / FPS, FPS))
    return 0


if __name__ == "__main__":
    sys.exit(common.run("video", main, sys.argv[1:]))
