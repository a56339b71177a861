"""heatmap: draws a pixel benchmark map (pixelbench.ppm, pixelbench_raw.ppm)
as a PNG, right way up at the window's size, coloured by nanoseconds per pixel
with a labelled scale, optionally over a captured frame of the same window;
prints the median and the costliest regions.

A map is a binary PGM, one byte per 4-pixel step of the window, bottom row
first; grey = 100 + 50 log10(ns/pixel), cut to 0..255. The viewer writes the
header first and flushes after every row, so an interrupted run leaves a file
whose header announces more rows than it holds.
"""
import os
import sys

from . import common

common.require_or_exit("heatmap", ("numpy", "PIL", "matplotlib"))
import numpy as np  # noqa: E402
from PIL import Image  # noqa: E402

STEP = 4           # window pixels between region origins
REGION = 64        # side of the region each byte was measured over
TITLE_PX = 44      # band above the picture for the title lines
MARGIN_PX = 14
LEGEND_PX = 190    # column right of the picture for the colour scale
MIN_PICTURE_PX = 240
# Beyond an 8K picture the drawing would need gigabytes; no real run is that big.
MAX_PICTURE_PIXELS = 7680 * 4320


def ns_from_grey(grey):
    """Lower end of the cost band a grey stands for (within 5%); 0 stays 0:
    no cost above an empty frame, or below 0.01 ns."""
    grey = np.asarray(grey, dtype=np.float64)
    return np.where(grey > 0, 10.0 ** ((grey - 100.0) / 50.0), 0.0)


def kind_of(path):
    name = os.path.basename(path)
    if name.startswith("pixelbench_raw"):
        return "whole cost per pixel, empty frame included"
    if name.startswith("pixelbench"):
        return "cost per pixel above an empty frame"
    return "cost per pixel"


def read_map(path):
    """The map's (columns, rows) from its header and the greys of the rows it
    holds, bottom row first, as a uint8 array of shape (rows done, columns)."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as error:
        raise common.tool_error("cannot read '%s': %s" % (path, error.strerror or error))
    if data[:2] == b"P6":
        raise common.tool_error("'%s' is a colour image (P6), not a pixel benchmark map; "
                                "give it with --frame" % path)
    if data[:2] != b"P5":
        raise common.tool_error("'%s' is not a pixel benchmark map (a greyscale PGM, P5)" % path)
    try:
        image = Image.open(path)
        columns, rows = image.size
        decoder, _, offset, decoder_args = image.tile[0]
    except Exception:
        raise common.tool_error("'%s' is not a pixel benchmark map: its header does not read" % path)
    if image.mode != "L" or decoder != "raw" or decoder_args[0] != "L":
        raise common.tool_error("'%s' is not a pixel benchmark map: not one byte per region "
                                "(maximum grey 255)" % path)
    pixels = data[offset:]
    if len(pixels) > columns * rows:
        raise common.tool_error("'%s' is not a pixel benchmark map: it holds %d byte(s) more than "
                                "its %dx%d header announces" % (path, len(pixels) - columns * rows,
                                                                columns, rows))
    # A row written in part is left out with the rows never started.
    done = len(pixels) // columns if columns else 0
    if done == 0:
        raise common.tool_error("'%s' holds no finished row yet (0 of %d rows done)" % (path, rows))
    greys = Image.frombytes("L", (columns, done), pixels[:columns * done])
    return columns, rows, np.asarray(greys, dtype=np.uint8).copy()


def read_frame(path):
    """A captured frame as a (height, width, 3) array, top row first."""
    try:
        with open(path, "rb") as f:
            magic = f.read(2)
    except OSError as error:
        raise common.tool_error("cannot read '%s': %s" % (path, error.strerror or error))
    if magic != b"P6":
        raise common.tool_error("'%s' is not a captured frame (a colour PPM, P6)" % path)
    try:
        with Image.open(path) as image:
            image.load()
            frame = np.asarray(image.convert("RGB"))
    except Exception:
        raise common.tool_error("'%s' is not a whole captured frame: it does not read" % path)
    # Stored as the frame buffer is read: bottom row first.
    return frame[::-1]


def window_fits(columns, rows, width, height):
    return -(-width // STEP) == columns and -(-height // STEP) == rows


def parse_size(text):
    parts = text.lower().split("x")
    if len(parts) != 2 or not all(p.isdigit() for p in parts) or not all(int(p) > 0 for p in parts):
        raise common.tool_error("window size %r is not WIDTHxHEIGHT" % text)
    return int(parts[0]), int(parts[1])


def costliest(greys, top, width, height):
    """The top regions as (ns, grey, x0, x1, y0, y1): their part of the window
    in pixels, origin at the top-left as in the picture."""
    done, columns = greys.shape
    flat = greys.ravel().tolist()
    # Ranked by grey, the measured value itself: a cost computed from it could
    # round apart from an equal one. Among equals, the one nearer the window's
    # bottom-left.
    order = sorted(range(len(flat)), key=lambda i: (-flat[i], i))[:top]
    regions = []
    for i in order:
        row, column = divmod(i, columns)
        x0, y0 = column * STEP, row * STEP
        x1 = min(x0 + REGION, width) - 1
        y_top = min(y0 + REGION, height) - 1
        regions.append((float(ns_from_grey(flat[i])), flat[i], x0, x1, height - 1 - y_top, height - 1 - y0))
    return regions


def colour_scale(costs):
    """Log-scale limits covering the measured costs above 0."""
    measured = costs[costs > 0]
    if measured.size == 0:
        return 0.01, 1.0
    low, high = float(measured.min()), float(measured.max())
    if high <= low * 1.5:
        low, high = low / 1.5, high * 1.5
    return low, high


def hatch(height, width):
    """Diagonal stripes for the part of the window that was never measured."""
    y, x = np.mgrid[0:height, 0:width]
    stripes = ((x + y) // 6) % 2 == 0
    out = np.empty((height, width, 3), dtype=np.float32)
    out[stripes] = (0.55, 0.55, 0.55)
    out[~stripes] = (0.25, 0.25, 0.25)
    return out


def picture(costs, width, height, cmap, norm, frame=None, alpha=0.6, zoom=1):
    """The window's picture enlarged zoom times, top row first, RGB floats in
    0..1: region colours (over the frame) where measured, stripes where not."""
    done = costs.shape[0]
    colours = cmap(norm(np.clip(costs, norm.vmin, None)))[..., :3].astype(np.float32)
    # Each byte colours the 4x4 block at its origin; rows are bottom first.
    # The measured rows are the bottom ones: the run goes upwards.
    measured = min(done * STEP, height)
    cells = np.repeat(np.repeat(colours, STEP, axis=0), STEP, axis=1)[:measured, :width][::-1]
    layer = np.repeat(np.repeat(cells, zoom, axis=0), zoom, axis=1)
    out = hatch(height * zoom, width * zoom)
    top = (height - measured) * zoom
    if frame is None:
        out[top:] = layer
    else:
        base = np.repeat(np.repeat(frame.astype(np.float32) / 255.0, zoom, axis=0), zoom, axis=1)
        out[:top] = 0.5 * out[:top] + 0.5 * base[:top]
        out[top:] = alpha * layer + (1.0 - alpha) * base[top:]
    return out


def layout(width, height, zoom):
    """Figure size and where the picture sits, in pixels: (figure width,
    figure height, picture's left, picture's bottom)."""
    picture_w, picture_h = width * zoom, height * zoom
    figure_w = max(MARGIN_PX + picture_w + LEGEND_PX, 560)
    figure_h = TITLE_PX + max(picture_h, MIN_PICTURE_PX) + MARGIN_PX
    bottom = figure_h - TITLE_PX - picture_h
    return figure_w, figure_h, MARGIN_PX, bottom


def default_zoom(width, height):
    """1, or the whole factor that makes a small window at least a legend tall."""
    return max(1, -(-MIN_PICTURE_PX // height))


def draw(path, rgb, zoom, cmap, norm, title, cut, force):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib.cm import ScalarMappable
    from matplotlib.patches import Patch
    from matplotlib.ticker import FuncFormatter

    height, width = rgb.shape[0] // zoom, rgb.shape[1] // zoom
    figure_w, figure_h, left, bottom = layout(width, height, zoom)
    dpi = 100
    fig = plt.figure(figsize=(figure_w / dpi, figure_h / dpi), dpi=dpi)
    # Placed pixel for pixel: no resampling of the window's picture.
    fig.figimage((rgb * 255.0 + 0.5).astype(np.uint8), xo=left, yo=bottom, origin="upper")
    fig.text(MARGIN_PX / figure_w, 1.0 - 8.0 / figure_h, title, ha="left", va="top", fontsize=10)

    bar_left = (left + width * zoom + 28) / figure_w
    scale_bottom = MARGIN_PX + (40 if cut else 0)
    bar_bottom = scale_bottom / figure_h
    bar_height = (figure_h - TITLE_PX - scale_bottom) / figure_h
    axes = fig.add_axes([bar_left, bar_bottom, 18.0 / figure_w, bar_height])
    bar = fig.colorbar(ScalarMappable(norm=norm, cmap=cmap), cax=axes)
    bar.set_label("nanoseconds per pixel (log scale)")
    # Plain numbers; over a narrow range the 2s and 5s between the decades too.
    narrow = norm.vmax / norm.vmin <= 1000
    bar.ax.yaxis.set_major_formatter(FuncFormatter(lambda v, _: "%g" % v))
    bar.ax.yaxis.set_minor_formatter(FuncFormatter(
        lambda v, _: "%g" % v if narrow and ("%.0e" % v)[0] in "25" else ""))
    if cut:
        fig.legend(handles=[Patch(facecolor="0.45", edgecolor="0.25", hatch="///",
                                  label="not measured")],
                   loc="lower left", bbox_to_anchor=(bar_left - 14.0 / figure_w, 2.0 / figure_h),
                   fontsize=8, frameon=False)
    temporary = common.temporary_beside(path, ".png")
    try:
        fig.savefig(temporary, dpi=dpi, format="png")
        common.finish_output(temporary, path, force)
    finally:
        plt.close(fig)
        common.remove_quietly(temporary)
    return figure_w, figure_h


def main(argv=None):
    p = common.parser(
        prog="heatmap",
        description="Draws a Kestrova pixel benchmark map as a PNG, the right way up at the "
                    "window's size, coloured in nanoseconds per pixel; prints the median and "
                    "the costliest regions.")
    p.add_argument("map", nargs="?", default="pixelbench.ppm",
                   help="pixelbench.ppm (the default) or pixelbench_raw.ppm")
    p.add_argument("-o", "--output", metavar="FILE",
                   help="the PNG to write (default: the map's name with .png)")
    p.add_argument("--frame", metavar="PPM",
                   help="a captured frame (image%%05d.ppm) of the same window to draw under the costs")
    p.add_argument("--window", metavar="WxH",
                   help="the window's size, when it is not a multiple of 4 and no frame is given")
    p.add_argument("--alpha", type=float, default=0.6, help="opacity of the costs over a frame (0.6)")
    p.add_argument("--top", type=int, default=5, help="how many costliest regions to print (5)")
    p.add_argument("--zoom", type=int, help="whole-number enlargement of the window's picture "
                                            "(default 1; small windows are enlarged)")
    p.add_argument("--force", action="store_true", help="replace an existing output file")
    args = p.parse_args(argv)
    if not 0.0 <= args.alpha <= 1.0:
        p.error("--alpha must be between 0 and 1")
    if args.top < 0:
        p.error("--top must not be negative")
    if args.zoom is not None and not 1 <= args.zoom <= 64:
        p.error("--zoom must be between 1 and 64")

    output = args.output or os.path.splitext(args.map)[0] + ".png"
    inputs = [args.map] + ([args.frame] if args.frame else [])
    common.check_output(output, args.force, inputs)

    columns, rows, greys = read_map(args.map)
    frame = read_frame(args.frame) if args.frame else None
    if frame is not None:
        height, width = frame.shape[:2]
        if args.window and parse_size(args.window) != (width, height):
            raise common.tool_error("--window %s does not match the frame '%s' (%dx%d)"
                                    % (args.window, args.frame, width, height))
    elif args.window:
        width, height = parse_size(args.window)
    else:
        width, height = columns * STEP, rows * STEP
    if not window_fits(columns, rows, width, height):
        what = "the frame '%s'" % args.frame if frame is not None else "the window"
        raise common.tool_error("%s is %dx%d, but the map's %dx%d regions come from a window of "
                                "%d..%d x %d..%d pixels" % (
                                    what, width, height, columns, rows, columns * STEP - 3,
                                    columns * STEP, rows * STEP - 3, rows * STEP))

    zoom = args.zoom or default_zoom(width, height)
    if width * height * zoom * zoom > MAX_PICTURE_PIXELS:
        raise common.tool_error("a %dx%d window at %dx is too large to draw (at most %d pixels)"
                                % (width, height, zoom, MAX_PICTURE_PIXELS))

    import matplotlib
    matplotlib.use("Agg")
    from matplotlib import colormaps
    from matplotlib.colors import LogNorm

    costs = ns_from_grey(greys)
    low, high = colour_scale(costs)
    cmap = colormaps["inferno"]
    norm = LogNorm(vmin=low, vmax=high, clip=True)
    done = greys.shape[0]
    cut = done < rows
    rgb = picture(costs, width, height, cmap, norm, frame, args.alpha, zoom)
    title = "%s: %s\nwindow %dx%d, %dx%d regions%s" % (
        os.path.basename(args.map), kind_of(args.map), width, height, columns, rows,
        ", %d of %d rows done" % (done, rows) if cut else "")
    figure_w, figure_h = draw(output, rgb, zoom, cmap, norm, title, cut, args.force)

    print("%s: %dx%d regions from a %dx%d window, %s" % (args.map, columns, rows, width, height,
                                                         kind_of(args.map)))
    if cut:
        print("%d of %d rows done" % (done, rows))
    # The median is at the top grey only when both middle greys are (whole numbers: exact).
    print("Median: %s over %d regions" % (cost_text(float(np.median(costs)), np.median(greys)),
                                          costs.size))
    if args.top:
        print("Costliest regions (window pixels, origin top-left; a region reaches %d pixels "
              "right of and up from its corner, within the window):" % REGION)
        for rank, (ns, grey, x0, x1, y0, y1) in enumerate(costliest(greys, args.top, width, height), 1):
            print("  %d. at x %d, y %d: %s (region x %d..%d, y %d..%d)"
                  % (rank, x0, y1, cost_text(ns, grey), x0, x1, y0, y1))
    print("Wrote %s (%dx%d, the window at %dx)" % (output, figure_w, figure_h, zoom))
    return 0


def figure(ns):
    if ns <= 0:
        return "0"
    text = "%.3g" % ns
    return text if "e" not in text else "%.0f" % ns


def cost_text(ns, grey):
    # The top grey is also every cost beyond it. Decided on the grey: the cost
    # is 10 ** x, which numpy's vector and scalar paths round apart.
    return figure(ns) + (" ns/pixel or more" if grey >= 255 else " ns/pixel")


if __name__ == "__main__":
    sys.exit(common.run("heatmap", main, sys.argv[1:]))
