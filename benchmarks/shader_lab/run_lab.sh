#!/usr/bin/env bash
# Regenerates the shader lab's table and pose images and puts them in the
# README's "The look" section (between its lab markers) and docs/images/.
# Usage: benchmarks/shader_lab/run_lab.sh [WIDTHxHEIGHT]   (default 1280x720)
# LP_NUM_THREADS is left as the caller has it (unset: all cores).
set -euo pipefail
cd "$(dirname "$0")/../.."
size="${1:-1280x720}"
cmake -S . -B build >/dev/null
cmake --build build -j4 --target kestrova_shader_lab kestrova_shaders kestrova_textures >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd build/run && xvfb-run -a -s "-screen 0 1920x1080x24" ../benchmarks/kestrova_shader_lab "$size" \
    -images "$work" -frames 15 </dev/null) | tee "$work/lab.txt"

mkdir -p docs/images
for pose in start canada terminator planet; do
  convert "$work/look_$pose.png" -resize 640x360 -strip "docs/images/look_$pose.png"
done

# The table: the lab's markdown lines, with the line above them saying how it was run.
python3 - "$work/lab.txt" README.md <<'PY'
import sys
lab, readme = sys.argv[1], sys.argv[2]
lines = open(lab).read().splitlines()
first = next(i for i, l in enumerate(lines) if l.startswith("| pose"))
setup = next(l for l in reversed(lines[:first]) if l.strip())
table = [l for l in lines[first:] if l.startswith("|")]
block = ["<!-- lab table start -->", "Measured " + setup.strip() + ":", ""] + table + ["<!-- lab table end -->"]
text = open(readme).read()
start, end = text.index("<!-- lab table start -->"), text.index("<!-- lab table end -->") + len("<!-- lab table end -->")
open(readme, "w").write(text[:start] + "\n".join(block) + text[end:])
PY
echo "README.md and docs/images/ updated"
