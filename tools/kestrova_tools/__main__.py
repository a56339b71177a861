"""python3 -m kestrova_tools COMMAND [ARGS]: one entry for the three tools."""
import importlib
import sys

from . import common

# Each command's module and the packages it cannot start without; a module is
# imported only once its packages are known to be there, so a python3 that
# lacks them gets one line instead of a traceback, and bench-report needs none.
COMMANDS = {
    "video": ("video", ("numpy", "PIL")),
    "heatmap": ("heatmap", ("numpy", "PIL", "matplotlib")),
    "bench-report": ("bench_report", ()),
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
    entry = COMMANDS.get(argv[0])
    if entry is None:
        sys.stderr.write("kestrova_tools: unknown command '%s' (video, heatmap, bench-report)\n" % argv[0])
        return 2
    module_name, packages = entry
    missing = common.missing_packages(packages)
    if missing:
        sys.stderr.write("%s: %s\n" % (argv[0], common.packages_note(missing)))
        return 1
    module = importlib.import_module("." + module_name, __package__)
    return common.run(argv[0], module.main, argv[1:])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
