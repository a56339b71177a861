"""video on tiny recordings written as the viewer writes them: an H.264 MP4 at
24 fps, right way up, frames in order, odd sides made even; a gap, mixed
sizes or a damaged frame is refused by name before anything is written; the
frames are never touched; a terminal sees a progress bar."""
import os
import shutil
import subprocess
import sys

import numpy as np

import tool_test

WIDTH, HEIGHT = 7, 5


def recording(folder, numbers, size=(WIDTH, HEIGHT)):
    """Frames whose top row is white and whose other rows get darker frame by
    frame; stored bottom row first, so the white row is written last."""
    width, height = size
    for order, number in enumerate(numbers):
        level = 200 - 80 * order
        rows = [[(level, level, level)] * width] * (height - 1) + [[(255, 255, 255)] * width]
        tool_test.write_frame(os.path.join(folder, "image%05d.ppm" % number), rows)


def probe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames",
                          "-show_entries", "stream=codec_name,width,height,r_frame_rate,nb_read_frames,pix_fmt",
                          "-of", "default=noprint_wrappers=1", path],
                         stdout=subprocess.PIPE, check=True).stdout.decode()
    return dict(line.split("=", 1) for line in out.split())


def decoded_luma(path, width, height):
    """The video's frames as grey arrays (frames, height, width), top row first."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "gray", "-"],
                         stdout=subprocess.PIPE, check=True).stdout
    return np.frombuffer(raw, dtype=np.uint8).reshape(-1, height, width).astype(int)


class video(tool_test.case):
    def test_recording_becomes_an_upright_h264_video(self):
        recording(self.folder, [0, 1, 2])
        before = {name: read(self.path(name)) for name in tool_test.files(self.folder)}
        status, out, err = tool_test.run_tool("video", ["--crf", "0"], self.folder)
        self.assertEqual(status, 0, err)
        self.assertIn("Wrote ./recording.mp4: 3 frames image00000.ppm to image00002.ppm, 8x6 "
                      "(frames 7x5, padded to even sides), 0.12 s at 24 fps", out)
        info = probe(self.path("recording.mp4"))
        self.assertEqual((info["codec_name"], info["width"], info["height"], info["r_frame_rate"],
                          info["nb_read_frames"], info["pix_fmt"]),
                         ("h264", "8", "6", "24/1", "3", "yuv420p"))
        frames = decoded_luma(self.path("recording.mp4"), 8, 6)
        # The white row is on top, and the added row and column repeat the edge.
        for index, frame in enumerate(frames):
            level = 200 - 80 * index
            self.assertGreater(frame[0].min(), 235, "frame %d top row %s" % (index, frame[0]))
            below = frame[2:]
            self.assertLess(np.abs(below - level).max(), 12,
                            "frame %d lower rows %s" % (index, below))
        # The frames are all still there, unchanged.
        for name, data in before.items():
            self.assertEqual(read(self.path(name)), data, name)

    def test_even_frames_keep_their_size(self):
        recording(self.folder, [0, 1, 2], size=(8, 4))
        status, out, err = tool_test.run_tool("video", [".", "-o", "even.mp4"], self.folder)
        self.assertEqual(status, 0, err)
        self.assertNotIn("padded", out)
        self.assertEqual((probe(self.path("even.mp4"))["width"], probe(self.path("even.mp4"))["height"]),
                         ("8", "4"))

    def test_refusals_name_the_file_and_write_nothing(self):
        cases = {
            "gap": (lambda d: recording(d, [0, 1, 3]),
                    ["gap in the numbering", "image00002.ppm missing", "'image00003.ppm'"]),
            "long gap": (lambda d: recording(d, [4, 5, 9]),
                         ["image00006.ppm to image00008.ppm missing before 'image00009.ppm'"]),
            "mixed sizes": (lambda d: (recording(d, [0, 1]), recording(d, [2], size=(8, 5))),
                            ["'image00002.ppm' is 8x5", "7x5"]),
            "cut short": (lambda d: (recording(d, [0, 1, 2]), truncate(os.path.join(d, "image00001.ppm"))),
                          ["'", "image00001.ppm' is cut short"]),
            "not a frame": (lambda d: (recording(d, [0, 1]), write(os.path.join(d, "image00002.ppm"), b"P5\n7 5\n255\n")),
                            ["image00002.ppm' is not a captured frame"]),
            "no frames": (lambda d: write(os.path.join(d, "notes.txt"), b"hello"), ["no image%05d.ppm frames"]),
        }
        for name, (make, words) in cases.items():
            with self.subTest(name):
                folder = tool_test.scratch()
                try:
                    make(folder)
                    before = tool_test.files(folder)
                    self.assert_one_line_error(tool_test.run_tool("video", [], folder), *words)
                    self.assertEqual(tool_test.files(folder), before)
                finally:
                    shutil.rmtree(folder)
        self.assert_one_line_error(tool_test.run_tool("video", ["no-such-folder"], self.folder),
                                   "cannot read folder 'no-such-folder'")

    def test_nothing_replaced_without_force_and_never_a_frame(self):
        recording(self.folder, [0, 1, 2])
        write(self.path("recording.mp4"), b"keep me")
        self.assert_one_line_error(tool_test.run_tool("video", [], self.folder), "already exists", "--force")
        with open(self.path("recording.mp4"), "rb") as f:
            self.assertEqual(f.read(), b"keep me")
        with open(self.path("image00001.ppm"), "rb") as f:
            frame = f.read()
        self.assert_one_line_error(
            tool_test.run_tool("video", ["-o", "image00001.ppm", "--force"], self.folder), "also an input")
        with open(self.path("image00001.ppm"), "rb") as f:
            self.assertEqual(f.read(), frame)
        status, _, err = tool_test.run_tool("video", ["--force"], self.folder)
        self.assertEqual(status, 0, err)
        self.assertEqual(probe(self.path("recording.mp4"))["codec_name"], "h264")
        self.assertEqual(tool_test.files(self.folder),
                         ["image00000.ppm", "image00001.ppm", "image00002.ppm", "recording.mp4"])

    def test_a_frame_changed_after_the_check_is_refused(self):
        recording(self.folder, [0, 1, 2])
        larger = os.path.join(self.folder, "larger.ppm")
        recording_frame(larger, (WIDTH + 2, HEIGHT))
        # Swapped in once every frame has been checked, before the video is made.
        swap = "os.replace(%r, 'image00001.ppm')" % "larger.ppm"
        result = tool_test.run_hooked("video", [], self.folder, "check_sizes", swap)
        self.assert_one_line_error(result, "image00001.ppm' changed while the video was made",
                                   "now 9x5", "7x5")
        self.assertEqual(tool_test.files(self.folder),
                         ["image00000.ppm", "image00001.ppm", "image00002.ppm"])

    def test_an_earlier_recordings_frames_are_left_out(self):
        # Two new frames over five older ones: the three left after the new
        # ones are older than the last new frame.
        for number in range(5):
            recording_frame(self.path("image%05d.ppm" % number), (WIDTH, HEIGHT))
        for number, seconds in [(0, 1000), (1, 1000), (2, 100), (3, 100), (4, 101)]:
            os.utime(self.path("image%05d.ppm" % number), ns=(seconds * 10 ** 9,) * 2)
        status, out, err = tool_test.run_tool("video", ["--crf", "0"], self.folder)
        self.assertEqual(status, 0, err)
        self.assertEqual(err.splitlines(), [
            "video: image00002.ppm to image00004.ppm are older than image00001.ppm before them, "
            "from an earlier recording: left out, the video ends at image00001.ppm"])
        self.assertIn("Wrote ./recording.mp4: 2 frames image00000.ppm to image00001.ppm", out)
        self.assertEqual(probe(self.path("recording.mp4"))["nb_read_frames"], "2")
        # One older frame is named alone; frames of the same time are one recording.
        os.utime(self.path("image00004.ppm"), ns=(2000 * 10 ** 9,) * 2)
        for number in range(4):
            os.utime(self.path("image%05d.ppm" % number), ns=(3000 * 10 ** 9,) * 2)
        status, out, err = tool_test.run_tool("video", ["--force"], self.folder)
        self.assertEqual(status, 0, err)
        self.assertIn("video: image00004.ppm is older than image00003.ppm before it", err)
        self.assertIn("4 frames image00000.ppm to image00003.ppm", out)

    def test_progress_bar_on_a_terminal(self):
        recording(self.folder, [0, 1, 2])
        master, slave = os.openpty()
        env = dict(os.environ, PYTHONPATH=tool_test.tools_dir())
        process = subprocess.Popen([sys.executable, "-m", "kestrova_tools", "video"], cwd=self.folder,
                                   env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=slave)
        os.close(slave)
        shown = b""
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:  # the terminal's other end is closed
                break
            if not chunk:
                break
            shown += chunk
        os.close(master)
        self.assertEqual(process.wait(60), 0)
        process.stdout.close()
        self.assertIn(b"1/3 frames", shown)
        self.assertIn(b"[" + b"#" * 30 + b"] 3/3 frames", shown)


def recording_frame(path, size):
    width, height = size
    tool_test.write_frame(path, [[(90, 90, 90)] * width] * height)


def truncate(path):
    with open(path, "rb") as f:
        data = f.read()
    write(path, data[:-5])


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def have_ffmpeg():
    return shutil.which("ffmpeg") is not None and shutil.which("ffprobe") is not None


if __name__ == "__main__":
    if not have_ffmpeg():
        print("SKIP: ffmpeg is not installed")
        sys.exit(tool_test.SKIP)
    tool_test.main()
