"""The companion tools on what the real viewer writes: two frame-rate runs and
a pixel benchmark of a 16x8 window (4x2 regions), and a short recording; the
report, the heat map over the benchmark's last frame and the video all come
out and decode at the expected sizes."""
import glob
import os
import subprocess
import sys
import time

import kestrova_e2e as e2e

args = e2e.options()
e2e.skip_on_windows("the runs it reads are at sizes below the narrowest window Windows makes;"
                    " the tools read the same files from both builds")
tools = os.path.join(args.source_dir, "tools")
sys.path.insert(0, tools)
from kestrova_tools import heatmap  # noqa: E402  (where the window's picture sits)


def tool(folder, command, *words):
    env = dict(os.environ, PYTHONPATH=tools, MPLBACKEND="Agg")
    result = subprocess.run([sys.executable, "-m", "kestrova_tools", command] + list(words),
                            cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=300)
    out, err = result.stdout.decode(), result.stderr.decode()
    e2e.check(result.returncode == 0, "%s %s: status %d\n%s%s" % (command, words, result.returncode, out, err))
    return out, err


def png_size(path):
    from PIL import Image
    with Image.open(path) as image:
        image.load()
        return image.format, image.size


def images(folder):
    return sorted(glob.glob(os.path.join(folder, "image*.ppm")))


if subprocess.run(["ffprobe", "-version"], stdout=subprocess.DEVNULL,
                  stderr=subprocess.DEVNULL).returncode != 0:
    e2e.skip("ffmpeg is not installed")

with e2e.xserver() as server:
    bench = e2e.scratch(args)
    for size in ("32x16", "16x8"):
        status, console = e2e.run(server, bench, ["-bench", size], timeout=180)
        e2e.check(status == 0, "-bench %s: status %d\n%s" % (size, status, console))
    status, console = e2e.run(server, bench, ["-pixelbench", "16x8"], timeout=400)
    e2e.check(status == 0, "-pixelbench: status %d\n%s" % (status, console))

    # A recording: m starts it, Escape ends the viewer.
    flight = e2e.scratch(args)
    app = e2e.viewer(server, flight, ["32x16"])
    try:
        e2e.check(app.wait_for("Kestrova: ", 60), "the viewer did not start:\n" + app.console())
        window = app.window()
        app.xdotool("keydown", "--window", window, "m")
        time.sleep(0.3)
        app.xdotool("keyup", "--window", window, "m")
        deadline = time.time() + 60
        while len(images(flight)) < 12 and time.time() < deadline:
            time.sleep(0.1)
        # Held: keys are read once per frame.
        app.xdotool("keydown", "--window", window, "Escape")
        e2e.check(app.wait(30) == 0, "the viewer did not quit on Escape:\n" + app.console())
    finally:
        app.stop()

recorded = images(flight)
e2e.check(len(recorded) >= 12, "recorded %d frames" % len(recorded))

out, err = tool(bench, "bench-report", "--plot", "runs.png")
lines = out.splitlines()
e2e.check(lines[0] == "bench.txt: 2 runs", "report:\n" + out)
e2e.check([line.split()[2] for line in lines[2:4]] == ["32x16", "16x8"], "report:\n" + out)
e2e.check(all("no row" not in line for line in lines[2:4]), "report:\n" + out)
e2e.check("not a benchmark row" not in err, "the viewer's own log has malformed rows:\n" + err)
format_, size = png_size(os.path.join(bench, "runs.png"))
e2e.check(format_ == "PNG" and min(size) >= 200, "runs.png is %s %s" % (format_, size))

for name in ("pixelbench.ppm", "pixelbench_raw.ppm"):
    out, err = tool(bench, "heatmap", name, "--frame", "image00000.ppm")
    e2e.check("4x2 regions from a 16x8 window" in out and "Median: " in out, "heatmap:\n" + out)
    e2e.check("rows done" not in out, "a whole map reported as cut:\n" + out)
    png = os.path.join(bench, name.replace(".ppm", ".png"))
    zoom = heatmap.default_zoom(16, 8)
    e2e.check(png_size(png) == ("PNG", heatmap.layout(16, 8, zoom)[:2]),
              "%s: %s" % (png, png_size(png)))

out, err = tool(flight, "video")
probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames",
                        "-show_entries", "stream=codec_name,width,height,r_frame_rate,nb_read_frames",
                        "-of", "default=noprint_wrappers=1", os.path.join(flight, "recording.mp4")],
                       stdout=subprocess.PIPE, check=True).stdout.decode()
info = dict(line.split("=", 1) for line in probe.split())
e2e.check((info["codec_name"], info["width"], info["height"], info["r_frame_rate"]) ==
          ("h264", "32", "16", "24/1"), "video stream: %s" % info)
e2e.check(int(info["nb_read_frames"]) == len(recorded),
          "%s frames in the video, %d recorded" % (info["nb_read_frames"], len(recorded)))
e2e.check(images(flight) == recorded, "frames were removed")
print("ok")
