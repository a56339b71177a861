"""bench-report: splits the frame-rate benchmark's log into runs and reports
each run's first row and its steady rows 1 to 4; with two logs, compares the
steady figures per window size; --plot draws the runs.

A row is "row<TAB>WxH<TAB><TAB>fps<TAB>ms<TAB>ns/pixel"; a run is rows 0 to 4
in order, and nothing else marks where one begins. Needs no package beyond
Python's own, except matplotlib for --plot.
"""
import math
import re
import statistics
import sys

from . import common

ROW = re.compile(r"^([0-4])\t([1-9]\d*)x([1-9]\d*)\t\t(\d+(?:\.\d+)?)\t(\d+(?:\.\d+)?)\t(\d+(?:\.\d+)?)$")
ROWS_PER_RUN = 5
DESCRIPTION = ("Reports the runs of Kestrova's frame-rate benchmark log (five rows per run, "
               "row 0 with the start-up work); with two logs, compares their steady figures.")


def parse_row(line):
    """(row, width, height, fps, ms, ns) of a log line, or None."""
    match = ROW.match(line)
    if not match:
        return None
    row, width, height = (int(match.group(i)) for i in (1, 2, 3))
    fps, ms, ns = (float(match.group(i)) for i in (4, 5, 6))
    if not (math.isfinite(fps) and math.isfinite(ns) and math.isfinite(ms)):
        return None
    # The frame rate is what the report is about: a row whose rate, written or
    # from its frame time, is 0 or beyond any float is no measurement.
    if not (fps > 0 and ms > 0 and 0 < fps_of(ms) < math.inf):
        return None
    return row, width, height, fps, ms, ns


def read_log(text):
    """(rows, problems): rows as (line number, row tuple), problems as
    (line number, line) for every non-blank line that is not a row."""
    rows, problems = [], []
    for number, line in enumerate(text.splitlines(), 1):
        line = line.rstrip("\r")
        if not line.strip():
            continue
        row = parse_row(line)
        if row is None:
            problems.append((number, line))
        else:
            rows.append((number, row))
    return rows, problems


def split_runs(rows):
    """Groups rows into runs: a run goes on while the row number rises and the
    size stays; anything else starts the next one. Each run is a dict with its
    size, first and last line and its rows keyed by row number."""
    runs = []
    current = None
    for number, row in rows:
        index, width, height = row[0], row[1], row[2]
        if current is None or index <= current["last_index"] or (width, height) != current["size"]:
            current = {"size": (width, height), "first_line": number, "rows": {}}
            runs.append(current)
        current["rows"][index] = row
        current["last_index"] = index
        current["last_line"] = number
    for run in runs:
        del run["last_index"]
    return runs


def steady(run):
    """Mean and sample standard deviation of ms/frame over rows 1 to 4 that the
    run holds, with how many there were; (None, None, 0) without any."""
    times = [run["rows"][i][4] for i in range(1, ROWS_PER_RUN) if i in run["rows"]]
    if not times:
        return None, None, 0
    spread = statistics.stdev(times) if len(times) > 1 else 0.0
    return exact_mean(times), spread, len(times)


def exact_mean(values):
    """The mean, summed exactly: a float sum of rows near the largest float
    would overflow, and the mean of finite values is finite."""
    return statistics.mean(values)


def steady_ns(run):
    values = [run["rows"][i][5] for i in range(1, ROWS_PER_RUN) if i in run["rows"]]
    return exact_mean(values) if values else None


def missing_rows(run):
    return [i for i in range(ROWS_PER_RUN) if i not in run["rows"]]


def fps_of(ms):
    return 1000.0 / ms


def size_text(size):
    return "%dx%d" % size


def run_table(runs):
    """The per-run lines: size, the first row (start-up included), the steady
    mean with its spread, and what the run lacks."""
    header = ("run", "lines", "size", "first fps", "steady fps", "spread", "ms/frame", "ns/pixel", "")
    lines = [header]
    for number, run in enumerate(runs, 1):
        first = run["rows"].get(0)
        mean, spread, count = steady(run)
        missing = missing_rows(run)
        note = "" if not missing else "no row %s" % ", ".join(str(i) for i in missing)
        lines.append((
            str(number),
            "%d-%d" % (run["first_line"], run["last_line"]),
            size_text(run["size"]),
            "%.2f" % fps_of(first[4]) if first else "-",
            "%.2f" % fps_of(mean) if count else "-",
            "+-%.1f%%" % (100.0 * spread / mean) if count > 1 else "-",
            "%.3f" % mean if count else "-",
            "%.3f" % steady_ns(run) if count else "-",
            note))
    return format_table(lines, left=(2, len(header) - 1))


def format_table(lines, left):
    widths = [max(len(line[i]) for line in lines) for i in range(len(lines[0]))]
    out = []
    for line in lines:
        cells = []
        for i, cell in enumerate(line):
            # Text columns to the left, figures to the right.
            cells.append(cell.ljust(widths[i]) if i in left else cell.rjust(widths[i]))
        out.append("  ".join(cells).rstrip())
    return out


def by_size(runs):
    """Steady ms/frame of each window size: the mean over the runs of that
    size that have steady rows, with the run count."""
    sizes = {}
    for run in runs:
        mean, _, count = steady(run)
        if count:
            sizes.setdefault(run["size"], []).append(mean)
    return {size: (exact_mean(means), len(means)) for size, means in sizes.items()}


def comparison(runs_a, runs_b):
    """Lines comparing the steady figures of two logs, size by size."""
    a, b = by_size(runs_a), by_size(runs_b)
    common_sizes = sorted(set(a) & set(b), key=lambda s: (s[0] * s[1], s))
    if not common_sizes:
        return None
    lines = [("size", "A fps", "A runs", "B fps", "B runs", "B/A", "")]
    for size in common_sizes:
        (ms_a, count_a), (ms_b, count_b) = a[size], b[size]
        ratio = ms_a / ms_b
        # Rates far apart (1e-300 against 1e10 fps) have no ratio a float can hold.
        shown = ("%.3f" % ratio, "%+.1f%%" % (100.0 * (ratio - 1.0))) if 0 < ratio < math.inf else ("-", "")
        lines.append((size_text(size), "%.2f" % fps_of(ms_a), str(count_a), "%.2f" % fps_of(ms_b),
                      str(count_b)) + shown)
    return format_table(lines, left=(0,))


def load(path):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as error:
        raise common.tool_error("cannot read '%s': %s" % (path, error.strerror or error))
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        raise common.tool_error("'%s' is not a benchmark log (not text)" % path)
    rows, problems = read_log(text)
    # A file with no row at all is no log: one line for it, not one per line.
    if not rows:
        raise common.tool_error("'%s' holds no benchmark rows" % path)
    for number, line in problems:
        shown = line if len(line) <= 60 else line[:57] + "..."
        sys.stderr.write("%s:%d: not a benchmark row, skipped: %r\n" % (path, number, shown))
    return split_runs(rows)


def plot(path, logs, force):
    """fps against row number for every run (row 0 carries the start-up work),
    and the steady fps of each run with its spread."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, (per_row, per_run) = plt.subplots(1, 2, figsize=(11, 4.2), dpi=100,
                                           gridspec_kw={"width_ratios": [3, 2]})
    colours = plt.rcParams["axes.prop_cycle"].by_key()["color"]
    markers = "osD^v<>p*h"
    two = len(logs) > 1
    labels, means, spreads, bar_colours = [], [], [], []
    for file_index, (name, runs) in enumerate(logs):
        for number, run in enumerate(runs, 1):
            # One log: a colour per run. Two: a colour per log, a marker per run.
            colour = colours[(file_index if two else number - 1) % len(colours)]
            marker = markers[(number - 1) % len(markers)] if two else "o"
            indices = sorted(run["rows"])
            fps = [fps_of(run["rows"][i][4]) for i in indices]
            tag = "%s%d" % ("AB"[file_index] if two else "run ", number)
            per_row.plot(indices, fps, marker=marker, color=colour, alpha=0.85,
                         label="%s, %s" % (tag, size_text(run["size"])))
            mean, spread, count = steady(run)
            if count:
                labels.append("%s\n%s" % (tag, size_text(run["size"])))
                means.append(fps_of(mean))
                # The spread in fps of a spread in ms, to first order.
                spreads.append(fps_of(mean) * spread / mean)
                bar_colours.append(colour)
    per_row.set_yscale("log")
    per_row.set_xticks(range(ROWS_PER_RUN))
    per_row.set_xticklabels(["0\n(start-up)", "1", "2", "3", "4"])
    per_row.set_xlabel("row of the run")
    per_row.set_ylabel("frames per second")
    per_row.set_title("Every row")
    per_row.grid(True, which="both", alpha=0.3)
    if sum(len(runs) for _, runs in logs) <= 12:
        per_row.legend(fontsize=8, ncol=2 if two else 1)
    positions = range(len(means))
    per_run.bar(positions, means, yerr=spreads, color=bar_colours, capsize=4, alpha=0.85)
    per_run.set_xticks(list(positions))
    per_run.set_xticklabels(labels, fontsize=8)
    per_run.set_ylabel("frames per second, rows 1 to 4")
    per_run.set_title("Steady rate per run (bars: spread)")
    per_run.grid(True, axis="y", alpha=0.3)
    fig.suptitle("Kestrova frame-rate benchmark: " + (
        "B %s against A %s" % (logs[1][0], logs[0][0]) if two else logs[0][0]))
    fig.tight_layout()
    temporary = common.temporary_beside(path, ".png")
    try:
        fig.savefig(temporary, format="png")
        common.finish_output(temporary, path, force)
    finally:
        plt.close(fig)
        common.remove_quietly(temporary)


def main(argv=None):
    p = common.parser(prog="bench-report", description=DESCRIPTION)
    p.add_argument("logs", nargs="*", default=None, metavar="LOG",
                   help="bench.txt (the default), or two logs to compare")
    p.add_argument("--plot", metavar="FILE", help="also draw the runs into this PNG file")
    p.add_argument("--force", action="store_true", help="replace an existing plot file")
    args = p.parse_args(argv)
    logs = args.logs or ["bench.txt"]
    if len(logs) > 2:
        p.error("give one log, or two to compare")
    if args.plot:
        common.check_output(args.plot, args.force, logs)
        common.require(("matplotlib",))

    loaded = [(path, load(path)) for path in logs]
    for index, (path, runs) in enumerate(loaded):
        tag = "" if len(loaded) == 1 else "ABCD"[index] + ": "
        print("%s%s: %d run%s" % (tag, path, len(runs), "" if len(runs) == 1 else "s"))
        for line in run_table(runs):
            print("  " + line)
    if len(loaded) == 2:
        lines = comparison(loaded[0][1], loaded[1][1])
        print("Steady figures, B against A:")
        if lines is None:
            print("  no window size has steady rows in both logs")
        else:
            for line in lines:
                print("  " + line)
    if args.plot:
        plot(args.plot, loaded, args.force)
        print("Wrote %s" % args.plot)
    return 0


if __name__ == "__main__":
    sys.exit(common.run("bench-report", main, sys.argv[1:]))
