"""bench-report on logs written as the viewer writes them: runs are found
where nothing marks them, the steady figures come from rows 1 to 4, broken
rows are named by line and skipped, two logs are compared, and the plot is
never written over a file unasked."""
import os
import sys

from PIL import Image

import tool_test

sys.path.insert(0, tool_test.tools_dir())
from kestrova_tools import bench_report  # noqa: E402


def row(index, size, ms):
    width, height = size
    return "%d\t%dx%d\t\t%.2f\t%.5f\t%.3f\n" % (index, width, height, 1000.0 / ms, ms,
                                               ms * 1e6 / (width * height))


# Something the file held before, a whole run at 64x48, then a run at 32x16
# whose row 2 was damaged.
LOG = ("earlier content\n"
       + "".join(row(i, (64, 48), ms) for i, ms in enumerate([200.0, 1.0, 1.1, 0.9, 1.0]))
       + row(0, (32, 16), 150.0) + row(1, (32, 16), 0.5)
       + "2\t32x16\t\t19\n"
       + row(3, (32, 16), 0.5) + row(4, (32, 16), 0.5))


def runs_of(indices_and_sizes):
    rows = [(n, (i, w, h, 1.0, 1.0, 1.0)) for n, (i, (w, h)) in enumerate(indices_and_sizes, 1)]
    return [(run["size"], sorted(run["rows"])) for run in bench_report.split_runs(rows)]


class bench_runs(tool_test.case):
    def test_runs_are_split_where_the_numbering_or_size_restarts(self):
        a, b = (64, 48), (32, 16)
        cases = [
            ([(i, a) for i in range(5)] * 2, [(a, [0, 1, 2, 3, 4])] * 2),
            # An interrupted run, then a whole one.
            ([(0, a), (1, a), (2, a)] + [(i, a) for i in range(5)],
             [(a, [0, 1, 2]), (a, [0, 1, 2, 3, 4])]),
            # Rows of another size cannot belong to the same run.
            ([(0, a), (1, a), (2, b), (3, b)], [(a, [0, 1]), (b, [2, 3])]),
            # A repeated row number starts a run even without a row 0.
            ([(0, a), (1, a), (1, a), (2, a)], [(a, [0, 1]), (a, [1, 2])]),
        ]
        for rows, expected in cases:
            with self.subTest(rows=rows):
                self.assertEqual(runs_of(rows), expected)

    def test_table_of_a_log_with_a_broken_row(self):
        with open(self.path("bench.txt"), "w") as f:
            f.write(LOG)
        status, out, err = tool_test.run_tool("bench-report", [], self.folder)
        self.assertEqual(status, 0, err)
        self.assertEqual(err.splitlines(), [
            "bench.txt:1: not a benchmark row, skipped: 'earlier content'",
            "bench.txt:9: not a benchmark row, skipped: '2\\t32x16\\t\\t19'"])
        lines = out.splitlines()
        self.assertEqual(lines[0], "bench.txt: 2 runs")
        self.assertEqual(lines[1].split(), ["run", "lines", "size", "first", "fps", "steady", "fps",
                                            "spread", "ms/frame", "ns/pixel"])
        # Steady: 1000 / mean(1.0, 1.1, 0.9, 1.0) fps, spread the sample deviation
        # of the frame times (0.0816 ms) against their mean.
        self.assertEqual(lines[2].split(), ["1", "2-6", "64x48", "5.00", "1000.00", "+-8.2%",
                                            "1.000", "325.521"])
        self.assertEqual(lines[3].split(), ["2", "7-11", "32x16", "6.67", "2000.00", "+-0.0%",
                                            "0.500", "976.562", "no", "row", "2"])

    def test_two_logs_compared_size_by_size(self):
        with open(self.path("before.txt"), "w") as f:
            f.write(LOG)
        with open(self.path("after.txt"), "w") as f:
            f.write("".join(row(i, (64, 48), ms) for i, ms in enumerate([100.0, 0.8, 0.8, 0.8, 0.8])))
            f.write("".join(row(i, (640, 360), ms) for i, ms in enumerate([100.0, 9, 9, 9, 9])))
        status, out, err = tool_test.run_tool("bench-report", ["before.txt", "after.txt"], self.folder)
        self.assertEqual(status, 0, err)
        self.assertIn("A: before.txt: 2 runs", out)
        self.assertIn("B: after.txt: 2 runs", out)
        # The ratio is B's rate over A's, as the heading says.
        comparison = out.split("Steady figures, B against A:\n")[1].splitlines()
        self.assertEqual([line.split() for line in comparison], [
            ["size", "A", "fps", "A", "runs", "B", "fps", "B", "runs", "B/A"],
            ["64x48", "1000.00", "1", "1250.00", "1", "1.250", "+25.0%"]])

    def test_plot_is_a_picture_and_replaces_nothing_unasked(self):
        with open(self.path("bench.txt"), "w") as f:
            f.write(LOG)
        status, out, err = tool_test.run_tool("bench-report", ["--plot", "runs.png"], self.folder)
        self.assertEqual(status, 0, err)
        self.assertIn("Wrote runs.png", out)
        with Image.open(self.path("runs.png")) as image:
            self.assertEqual(image.format, "PNG")
            self.assertGreater(min(image.size), 200)
        with open(self.path("runs.png"), "rb") as f:
            first = f.read()
        self.assert_one_line_error(tool_test.run_tool("bench-report", ["--plot", "runs.png"],
                                                      self.folder), "already exists", "--force")
        with open(self.path("runs.png"), "rb") as f:
            self.assertEqual(f.read(), first)
        # The log itself is never the plot, --force or not.
        self.assert_one_line_error(tool_test.run_tool(
            "bench-report", ["--plot", "bench.txt", "--force"], self.folder), "also an input")
        with open(self.path("bench.txt")) as f:
            self.assertEqual(f.read(), LOG)
        status, _, err = tool_test.run_tool("bench-report", ["--plot", "runs.png", "--force"],
                                            self.folder)
        self.assertEqual(status, 0, err)
        self.assertEqual(tool_test.files(self.folder), ["bench.txt", "runs.png"])

    def test_rows_without_a_finite_positive_frame_rate_are_skipped(self):
        # Figures a row can hold in digits: frame times of 1.79e308 and 1e-321 ms.
        huge = "179" + "0" * 306 + ".00000"
        tiny = "0." + "0" * 320 + "1"
        bad = [
            "1\t64x48\t\t0.00\t%s\t1.000" % huge,          # rate 0, as written
            "2\t64x48\t\t%s.00\t%s\t1.000" % ("9" * 330, tiny),  # rate beyond any float
            "3\t64x48\t\t1.00\t%s\t1.000" % tiny,         # rate from the time: infinite
            "4\t64x48\t\t1.00\t0.00000\t1.000",            # no time at all
        ]
        good = [row(i, (64, 48), ms) for i, ms in enumerate([200.0, 1.0, 1.1, 0.9, 1.0])]
        # Frame times near the largest float still give a rate: their mean must not overflow.
        far = ["%d\t32x16\t\t1.00\t%s\t1.000\n" % (i, huge) for i in range(5)]
        with open(self.path("bench.txt"), "w") as f:
            f.write("".join(good) + "\n".join(bad) + "\n" + "".join(far))
        for args in ([], ["--plot", "runs.png"]):
            with self.subTest(args=args):
                status, out, err = tool_test.run_tool("bench-report", args, self.folder)
                self.assertEqual(status, 0, err)
                self.assertEqual([line.split(":")[1] for line in err.splitlines()],
                                 ["6", "7", "8", "9"], err)
                self.assertTrue(all("not a benchmark row, skipped" in line for line in err.splitlines()))
                self.assertNotIn("inf", out)
                lines = out.splitlines()
                self.assertEqual(lines[0], "bench.txt: 2 runs")
                self.assertEqual(lines[2].split()[:5], ["1", "1-5", "64x48", "5.00", "1000.00"])
                self.assertEqual(lines[3].split()[:6], ["2", "10-14", "32x16", "0.00", "0.00", "+-0.0%"])
        # Two logs whose rates are too far apart for a ratio.
        with open(self.path("fast.txt"), "w") as f:
            f.write("".join(row(i, (32, 16), 1e-5) for i in range(5)))
        status, out, err = tool_test.run_tool("bench-report", ["bench.txt", "fast.txt"], self.folder)
        self.assertEqual(status, 0, err)
        self.assertNotIn("inf", out)
        self.assertEqual(out.split("Steady figures, B against A:\n")[1].split()[-6:],
                         ["32x16", "0.00", "1", "100000000.00", "1", "-"])

    def test_bad_input_gets_one_line(self):
        with open(self.path("bench.txt"), "w") as f:
            f.write(LOG)
        with open(self.path("notes.txt"), "w") as f:
            f.write("line one\nline two\nline three\n")
        with open(self.path("binary.txt"), "wb") as f:
            f.write(b"\xff\xfe\x00\x01")
        open(self.path("empty.txt"), "w").close()
        cases = [
            (["missing.txt"], ["cannot read 'missing.txt'"]),
            (["notes.txt"], ["'notes.txt' holds no benchmark rows"]),
            (["empty.txt"], ["no benchmark rows"]),
            (["binary.txt"], ["not text"]),
            (["bench.txt", "bench.txt", "bench.txt"], ["two to compare"]),
            (["bench.txt", "--plot", "no-such-folder/plot.png"], ["does not exist"]),
        ]
        for args, words in cases:
            with self.subTest(args=args):
                self.assert_one_line_error(tool_test.run_tool("bench-report", args, self.folder),
                                           *words)
        self.assertNotIn("plot.png", " ".join(os.listdir(self.folder)))


if __name__ == "__main__":
    tool_test.main()
