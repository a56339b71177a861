#!/usr/bin/env bash
# Regenerates the shader lab's table and pose images for every pose of
# poses.txt and puts them in docs/look.md (the table and the before/after
# gallery between their lab markers), a few rows of the table in the README's
# summary, and the images in docs/images/.
# Usage: benchmarks/shader_lab/run_lab.sh [WIDTHxHEIGHT] [more lab options]   (default 1280x720)
# docs/images/before/ holds the same poses drawn by earlier shaders; it is
# not written here.
# LP_NUM_THREADS is left as the caller has it (unset: all cores).
set -euo pipefail
cd "$(dirname "$0")/../.."
size="${1:-1280x720}"
shift || true
cmake -S . -B build >/dev/null
cmake --build build -j4 --target kestrova_shader_lab kestrova_shaders kestrova_textures >/dev/null
lab="$PWD/build/benchmarks/kestrova_shader_lab"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$lab" -list "$@" >"$work/poses.txt"
(cd build/run && xvfb-run -a -s "-screen 0 1920x1080x24" "$lab" "$size" \
    -images "$work" -frames 15 "$@" </dev/null) | tee "$work/lab.txt"

mkdir -p docs/images
while IFS= read -r line; do
  pose="${line%%:*}"
  convert "$work/look_$pose.png" -resize 640x360 -strip "docs/images/look_$pose.png"
done <"$work/poses.txt"

# The table: the lab's markdown lines, with the line above them saying how it
# was run; the gallery: each pose before and after; the README: a few poses a
# user recognises, cost and fidelity only.
python3 - "$work/lab.txt" "$work/poses.txt" docs/look.md README.md <<'PY'
import os, sys
lab, poses, look, readme = sys.argv[1:5]
lines = open(lab).read().splitlines()
first = next(i for i, l in enumerate(lines) if l.startswith("| pose"))
setup = next(l for l in reversed(lines[:first]) if l.strip())
table = ["Measured " + setup.strip() + ":", ""] + [l for l in lines[first:] if l.startswith("|")]
gallery = ["| view | before | after |", "|---|---|---|"]
for line in open(poses).read().splitlines():
    name, title = line.split(": ", 1)
    before = "docs/images/before/look_%s.png" % name
    cell = "![%s, before](images/before/look_%s.png)" % (name, name) if os.path.exists(before) else "-"
    gallery.append("| `%s`: %s | %s | ![%s, after](images/look_%s.png) |" % (name, title, cell, name, name))
def put(text, marker, block):
    start, end = "<!-- %s start -->" % marker, "<!-- %s end -->" % marker
    a, b = text.index(start), text.index(end) + len(end)
    return text[:a] + "\n".join([start] + block + [end]) + text[b:]
text = open(look).read()
text = put(text, "lab table", table)
if "<!-- lab images start -->" in text:
    text = put(text, "lab images", gallery)
open(look, "w").write(text)
header = [c.strip() for c in lines[first].strip("|").split("|")]
rows = {}
for l in lines[first + 2:]:
    if l.startswith("|"):
        cells = [c.strip() for c in l.strip("|").split("|")]
        rows[cells[0]] = dict(zip(header, cells))
summary = ["| pose | view | x floor | PSNR dB |", "|---|---|---:|---:|"]
for name in ("start", "canada", "planet", "noon_down", "city_night", "lights_400km"):
    if name in rows:
        r = rows[name]
        summary.append("| `%s` | %s | %s | %s |" % (name, r["view"], r["x floor"], r["PSNR dB"]))
text = open(readme).read()
if "<!-- look summary start -->" in text:
    open(readme, "w").write(put(text, "look summary", summary))
PY
# The shimmer figure at the night poses whose lights are finer than a pixel,
# between its markers in docs/look.md.
(cd build/run && xvfb-run -a -s "-screen 0 1920x1080x24" "$lab" "$size" \
    -only city_night,lights_400km,lights_400km_tele -shimmer </dev/null) | tee "$work/shimmer.txt"
python3 - "$work/shimmer.txt" docs/look.md <<'PY'
import sys
lines = open(sys.argv[1]).read().splitlines()
setup = next(l for l in lines if l.startswith("shimmer,"))
block = ["Measured " + setup.strip() + ":", ""] + [l for l in lines if l.startswith("|")]
start, end = "<!-- shimmer table start -->", "<!-- shimmer table end -->"
text = open(sys.argv[2]).read()
if start in text:
    a, b = text.index(start), text.index(end) + len(end)
    open(sys.argv[2], "w").write(text[:a] + "\n".join([start] + block + [end]) + text[b:])
PY
# The day side's figures (the sea against the land, the glint's top, the
# ice, the twilight sky), between their markers in docs/look.md.
(cd build/run && xvfb-run -a -s "-screen 0 1920x1080x24" "$lab" "$size" -ground </dev/null) | tee "$work/ground.txt"
python3 - "$work/ground.txt" docs/look.md "$size" <<'PY'
import sys
lines = [l for l in open(sys.argv[1]).read().splitlines() if l.startswith("ground ")]
block = ["Measured at %s:" % sys.argv[3], ""] + ["- " + l[len("ground "):] for l in lines]
start, end = "<!-- ground figures start -->", "<!-- ground figures end -->"
text = open(sys.argv[2]).read()
if start in text:
    a, b = text.index(start), text.index(end) + len(end)
    open(sys.argv[2], "w").write(text[:a] + "\n".join([start] + block + [end]) + text[b:])
PY
echo "docs/look.md, README.md and docs/images/ updated"
