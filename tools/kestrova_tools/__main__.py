"""python3 -m kestrova_tools COMMAND [ARGS]: one entry for the three tools."""
import sys

from . import bench_report, common, heatmap, video

COMMANDS = {
    "video": video.main,
    "heatmap": heatmap.main,
    "bench-report": bench_report.main,
}


def main(argv):
    if not argv or argv[0] in ("-h", "--help"):
        out = sys.stdout if argv else sys.stderr
        out.write("usage: python3 -m kestrova_tools {video,heatmap,bench-report} [ARGS]\n"
                  "  video          a recording (image%05d.ppm) to an MP4\n"
                  "  heatmap        a pixel benchmark map to a PNG, with the costliest regions\n"
                  "  bench-report   bench.txt to a table of runs; two logs compared\n"
                  "Each command takes --help.\n")
        return 0 if argv else 2
    command = COMMANDS.get(argv[0])
    if command is None:
        sys.stderr.write("kestrova_tools: unknown command '%s' (video, heatmap, bench-report)\n" % argv[0])
        return 2
    return common.run(argv[0], command, argv[1:])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
