"""heatmap on small maps written as the viewer writes them: the picture is the
right way up and coloured on a log scale of ns/pixel, the costliest regions
are named in window coordinates, a cut-off map is marked and counted, a frame
shows through, and bad input gets one line and no file."""
import math
import os
import sys

import numpy as np
from PIL import Image

import tool_test

sys.path.insert(0, tool_test.tools_dir())
from kestrova_tools import heatmap  # noqa: E402  (layout of the picture in the PNG)

from matplotlib import colormaps  # noqa: E402

# 4x2 regions of a 16x8 window, bottom row first: 100, 100, 10, 10 ns along
# the bottom; 1 ns, 1 ns, nothing above the empty frame, and the clipped
# top of the scale (1259 ns) along the top.
BOTTOM = [200, 200, 150, 150]
TOP = [100, 100, 0, 255]
ZOOM = 10


def pixels(png):
    with Image.open(png) as image:
        return np.asarray(image.convert("RGB"))


def png_size(png):
    with Image.open(png) as image:
        return image.format, image.size


def picture_pixel(png, width, height, x, y, zoom=ZOOM):
    """The PNG's colour at window pixel (x, y), origin top-left."""
    image = pixels(png)
    figure_w, figure_h, left, bottom = heatmap.layout(width, height, zoom)
    top = figure_h - bottom - height * zoom
    return image[top + y * zoom + zoom // 2, left + x * zoom + zoom // 2].astype(float)


def inferno(position):
    return np.array(colormaps["inferno"](position)[:3]) * 255.0


class heatmap_picture(tool_test.case):
    def test_whole_map_right_way_up_on_a_log_scale(self):
        tool_test.write_map(self.path("pixelbench.ppm"), 4, 2, BOTTOM + TOP)
        status, out, err = tool_test.run_tool("heatmap", ["pixelbench.ppm", "--zoom", str(ZOOM)],
                                              self.folder)
        self.assertEqual(status, 0, err)
        self.assertNotIn("heatmap:", err)
        png = self.path("pixelbench.png")
        self.assertEqual(png_size(png), ("PNG", heatmap.layout(16, 8, ZOOM)[:2]))
        # The scale runs from the cheapest measured region (1 ns) to the costliest.
        top_of_scale = math.log10(10 ** (155 / 50))
        expected = {
            (14, 1): inferno(1.0),                       # top right: the costliest
            (1, 1): inferno(0.0),                        # top left: 1 ns
            (9, 1): inferno(0.0),                        # nothing above the empty frame
            (1, 6): inferno(2 / top_of_scale),           # bottom left: 100 ns
            (13, 6): inferno(1 / top_of_scale),          # bottom right: 10 ns
        }
        for (x, y), colour in expected.items():
            got = picture_pixel(png, 16, 8, x, y)
            self.assertLess(np.abs(got - colour).max(), 6, "window pixel %d,%d: %s not %s"
                            % (x, y, got, colour))
        self.assertIn("Median: 10 ns/pixel over 8 regions", out)
        self.assertNotIn("rows done", out)
        self.assertIn("cost per pixel above an empty frame", out)
        # Regions are 64 pixels wide, so in a 16x8 window each reaches the edges.
        self.assertIn("1. at x 12, y 3: 1259 ns/pixel or more (region x 12..15, y 0..3)", out)
        self.assertIn("2. at x 0, y 7: 100 ns/pixel (region x 0..15, y 0..7)", out)

    def test_costliest_regions_in_window_coordinates(self):
        # A 20x20 map of an 80x80 window, one costly region with its corner at
        # window x 20, 8 pixels up from the bottom.
        greys = [120] * 400
        greys[2 * 20 + 5] = 210
        greys[19 * 20 + 19] = 180
        tool_test.write_map(self.path("pixelbench_raw.ppm"), 20, 20, greys)
        status, out, err = tool_test.run_tool("heatmap", ["pixelbench_raw.ppm", "--top", "2"],
                                              self.folder)
        self.assertEqual(status, 0, err)
        self.assertIn("whole cost per pixel", out)
        lines = [line.strip() for line in out.splitlines() if line.strip()[:2] in ("1.", "2.", "3.")]
        self.assertEqual(lines, ["1. at x 20, y 71: 158 ns/pixel (region x 20..79, y 8..71)",
                                 "2. at x 76, y 3: 39.8 ns/pixel (region x 76..79, y 0..3)"])
        self.assertIn("Median: 2.51 ns/pixel over 400 regions", out)
        self.assertTrue(os.path.isfile(self.path("pixelbench_raw.png")))

    def test_the_top_grey_is_told_by_the_grey_itself(self):
        # Eleven regions at the top grey: numpy computes 10 ** x for some of
        # them in vector lanes and for others one by one, and the two round
        # apart on some CPUs. Every one is "or more", and equals rank by place.
        greys = [255] * 12
        greys[5] = 200
        tool_test.write_map(self.path("pixelbench.ppm"), 4, 3, greys)
        status, out, err = tool_test.run_tool("heatmap", ["--top", "12"], self.folder)
        self.assertEqual(status, 0, err)
        self.assertIn("Median: 1259 ns/pixel or more over 12 regions", out)
        ranked = [line.split(": ", 1)[1] for line in out.splitlines() if line.startswith("  ")]
        corners = ["at x %d, y %d" % (4 * (i % 4), 11 - 4 * (i // 4)) for i in range(12) if i != 5]
        self.assertEqual([line.split(":")[0] for line in out.splitlines() if line.startswith("  ")],
                         ["  %d. %s" % (rank, corner) for rank, corner in enumerate(corners + ["at x 4, y 7"], 1)])
        self.assertEqual([line.split(" (")[0] for line in ranked],
                         ["1259 ns/pixel or more"] * 11 + ["100 ns/pixel"])
        # A median between the top grey and the one below is no longer "or more".
        tool_test.write_map(self.path("half.ppm"), 2, 1, [254, 255])
        status, out, err = tool_test.run_tool("heatmap", ["half.ppm"], self.folder)
        self.assertEqual(status, 0, err)
        self.assertIn("Median: 1231 ns/pixel over 2 regions", out)

    def test_cut_map_is_counted_and_its_missing_rows_hatched(self):
        # Interrupted after the bottom row: the header still announces two rows.
        tool_test.write_map(self.path("pixelbench.ppm"), 4, 2, BOTTOM)
        status, out, err = tool_test.run_tool(
            "heatmap", ["pixelbench.ppm", "--zoom", str(ZOOM), "--window", "15x7",
                        "-o", "cut.png"], self.folder)
        self.assertEqual(status, 0, err)
        self.assertIn("1 of 2 rows done", out.splitlines())
        self.assertIn("Median: 55 ns/pixel over 4 regions", out)
        png = self.path("cut.png")
        self.assertEqual(png_size(png), ("PNG", heatmap.layout(15, 7, ZOOM)[:2]))
        # Rows 0..3 of the window (from the bottom) were measured, 4..6 were not.
        image = pixels(png).astype(int)
        figure_w, figure_h, left, bottom = heatmap.layout(15, 7, ZOOM)
        top = figure_h - bottom - 7 * ZOOM
        unmeasured = image[top:top + 3 * ZOOM, left:left + 15 * ZOOM]
        greys = {tuple(p) for p in unmeasured.reshape(-1, 3)}
        self.assertTrue(all(r == g == b for r, g, b in greys), "colour in the missing part")
        self.assertGreaterEqual(len(greys), 2, "the missing part is not striped")
        measured = picture_pixel(png, 15, 7, 2, 5)
        self.assertLess(np.abs(measured - inferno(1.0)).max(), 6)

    def test_frame_shows_through_the_costs(self):
        tool_test.write_map(self.path("pixelbench.ppm"), 4, 2, BOTTOM + TOP)
        # Stored bottom row first: blue along the window's bottom, red at its top.
        rows = [[(0, 0, 255)] * 16] * 4 + [[(255, 0, 0)] * 16] * 4
        tool_test.write_frame(self.path("image00007.ppm"), rows)
        status, out, err = tool_test.run_tool(
            "heatmap", ["pixelbench.ppm", "--frame", "image00007.ppm", "--alpha", "0.5",
                        "--zoom", str(ZOOM)], self.folder)
        self.assertEqual(status, 0, err)
        top_left = picture_pixel(self.path("pixelbench.png"), 16, 8, 1, 1)
        bottom_right = picture_pixel(self.path("pixelbench.png"), 16, 8, 13, 6)
        self.assertLess(np.abs(top_left - (0.5 * inferno(0.0) + (127.5, 0, 0))).max(), 6)
        self.assertLess(np.abs(bottom_right - (0.5 * inferno(1 / math.log10(10 ** 3.1))
                                               + (0, 0, 127.5))).max(), 6)


class heatmap_refusals(tool_test.case):
    def test_bad_input_gets_one_line_and_no_file(self):
        tool_test.write_map(self.path("map.ppm"), 4, 2, BOTTOM + TOP)
        tool_test.write_frame(self.path("image00000.ppm"), [[(1, 2, 3)] * 16] * 8)
        tool_test.write_frame(self.path("image00001.ppm"), [[(1, 2, 3)] * 24] * 8)
        with open(self.path("notes.txt"), "w") as f:
            f.write("not a map\n")
        tool_test.write_map(self.path("empty.ppm"), 4, 2, [])
        tool_test.write_map(self.path("long.ppm"), 4, 2, BOTTOM + TOP + [7])
        with open(self.path("deep.ppm"), "wb") as f:
            f.write(b"P5\n4 2\n65535\n" + bytes(16))
        with open(self.path("torn.ppm"), "wb") as f:
            f.write(b"P5\n4")
        # A header of any size costs nothing to write: the drawing must not follow it.
        tool_test.write_map(self.path("huge.ppm"), 4096, 4096, [100] * 4096)
        cases = [
            (["notes.txt"], ["'notes.txt'", "not a pixel benchmark map"]),
            (["image00000.ppm"], ["colour image", "--frame"]),
            (["no-such.ppm"], ["cannot read 'no-such.ppm'"]),
            (["empty.ppm"], ["no finished row", "0 of 2 rows done"]),
            (["long.ppm"], ["1 byte(s) more", "4x2"]),
            (["deep.ppm"], ["one byte per region"]),
            (["torn.ppm"], ["header"]),
            (["huge.ppm"], ["16384x16384", "too large"]),
            (["map.ppm", "--frame", "image00001.ppm"], ["'image00001.ppm' is 24x8", "13..16 x 5..8"]),
            (["map.ppm", "--frame", "notes.txt"], ["'notes.txt' is not a captured frame"]),
            (["map.ppm", "--window", "17x8"], ["17x8"]),
            (["map.ppm", "--window", "wide"], ["WIDTHxHEIGHT"]),
            (["map.ppm", "--alpha", "2"], ["--alpha"]),
        ]
        for args, words in cases:
            with self.subTest(args=args):
                before = tool_test.files(self.folder)
                self.assert_one_line_error(
                    tool_test.run_tool("heatmap", args + ["-o", "out.png"], self.folder), *words)
                self.assertEqual(tool_test.files(self.folder), before)

    def test_nothing_replaced_without_force_and_never_an_input(self):
        tool_test.write_map(self.path("pixelbench.ppm"), 4, 2, BOTTOM + TOP)
        with open(self.path("pixelbench.png"), "wb") as f:
            f.write(b"keep me")
        self.assert_one_line_error(tool_test.run_tool("heatmap", [], self.folder),
                                   "'pixelbench.png' already exists", "--force")
        with open(self.path("pixelbench.png"), "rb") as f:
            self.assertEqual(f.read(), b"keep me")
        self.assert_one_line_error(
            tool_test.run_tool("heatmap", ["-o", "pixelbench.ppm", "--force"], self.folder),
            "also an input")
        with open(self.path("pixelbench.ppm"), "rb") as f:
            self.assertEqual(f.read(), b"P5\n4 2\n255\n" + bytes(BOTTOM + TOP))
        status, out, err = tool_test.run_tool("heatmap", ["--force"], self.folder)
        self.assertEqual(status, 0, err)
        self.assertEqual(png_size(self.path("pixelbench.png"))[0], "PNG")
        self.assertEqual(sorted(tool_test.files(self.folder)), ["pixelbench.png", "pixelbench.ppm"])


if __name__ == "__main__":
    tool_test.main()
