#!/usr/bin/env bash
# Runs one of the performance benchmarks (or all of them) and prints its figures.
#   benchmarks/perf/run.sh texture       CPU work of texture creation, mip chain against one summing pass
#   benchmarks/perf/run.sh first-frame   time to the first presented frame at 1280x720, by phase
#   benchmarks/perf/run.sh host-cost     viewer frame time at 64x48 on a trivial shader against a minimal program
#                                         (one renderer thread unless LP_NUM_THREADS is set)
#   benchmarks/perf/run.sh pixel-cost    ns per pixel of the real shaders from 320x180 to 1920x1080
#   benchmarks/perf/run.sh all
# Builds first (Release, in build/). Window runs use a private virtual X server
# and scratch copies of build/run/. LP_NUM_THREADS is passed on to the software
# renderer as set (unset: it uses every core).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
build=${KESTROVA_BUILD_DIR:-$root/build}
what=${1:-all}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j4 >/dev/null

bin=$build/benchmarks/perf
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "machine: $(nproc) cores, LP_NUM_THREADS=${LP_NUM_THREADS:-unset}, $(date -u '+%Y-%m-%d %H:%M UTC')"

# Runs a command under a private virtual X server large enough for 1920x1080.
with_x() {
    xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
}

# A fresh copy of the ready-to-run folder.
run_copy() {
    local dir=$scratch/$1
    rm -rf "$dir"
    cp -r "$build/run" "$dir"
    rm -f "$dir"/bench.txt "$dir"/image*.ppm
    echo "$dir"
}

# Mean of a bench.txt column over rows 1 to 4 (row 0 holds the startup).
bench_mean() {
    python3 - "$1" "$2" <<'PY'
import sys
rows = [line.rstrip("\n").split("\t") for line in open(sys.argv[1]) if line.strip()]
values = [float(r[int(sys.argv[2])]) for r in rows if r[0] in ("1", "2", "3", "4")]
print("%.3f" % (sum(values) / len(values)))
PY
}

texture() {
    echo "== texture pipeline (median of 5 repetitions)"
    "$bin/kestrova_texture_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
        --benchmark_out="$scratch/texture.json" --benchmark_out_format=json \
        --benchmark_format=console 2>/dev/null | grep -E '_median|^Benchmark|^---'
    python3 - "$scratch/texture.json" <<'PY'
import json, sys
runs = {b["run_name"]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
for size in ("2048/1024", "8192/4096"):
    chain, one_pass = runs["BM_mip_chain/" + size], runs["BM_sum_pass/" + size]
    plain = runs["BM_mip_chain_per_level/" + size]
    print("mip chain %s: %.2f ms = %.2f x one summing pass (%.2f ms); per-level averaging %.1f ms"
          % (size.replace("/", "x"), chain, chain / one_pass, one_pass, plain))
PY
}

first_frame() {
    echo "== first presented frame, 1280x720 (three runs)"
    local dir
    dir=$(run_copy first)
    for i in 1 2 3; do
        (cd "$dir" && with_x "$bin/kestrova_first_frame" 1280x720 | grep '^first frame')
    done
}

host_cost() {
    # One renderer thread unless set: a 64x48 frame is one tile anyway, and
    # fewer threads to wake make the figures steadier on a shared machine.
    local threads=${LP_NUM_THREADS:-1}
    echo "== host cost per frame, 64x48, trivial shader pair, LP_NUM_THREADS=$threads"
    echo "   (three rounds, each: viewer then minimal program)"
    local dir round viewer floor
    dir=$(run_copy host)
    printf 'void main() { gl_Position = ftransform(); }\n' > "$dir/raytrace_vertex.txt"
    printf 'void main() { gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0); }\n' > "$dir/raytrace.txt"
    : > "$scratch/host.txt"
    for round in 1 2 3; do
        rm -f "$dir/bench.txt"
        (cd "$dir" && LP_NUM_THREADS=$threads with_x bash -c \
            "./kestrova -bench 64x48 > viewer.txt 2>&1; '$bin/kestrova_floor_frame' 64x48 2 > floor.txt 2>&1")
        viewer=$(bench_mean "$dir/bench.txt" 4)
        floor=$(sed -n 's/.* \([0-9.]*\) ms per frame.*/\1/p' "$dir/floor.txt")
        echo "round $round: viewer $viewer ms per frame (mean of bench.txt rows 1-4), minimal program $floor ms"
        echo "$viewer $floor" >> "$scratch/host.txt"
    done
    python3 - "$scratch/host.txt" <<'PY'
import statistics, sys
pairs = [tuple(map(float, line.split())) for line in open(sys.argv[1]) if line.strip()]
v = statistics.median(p[0] for p in pairs)
f = statistics.median(p[1] for p in pairs)
d = statistics.median(p[0] - p[1] for p in pairs)
print("medians: viewer %.3f ms, minimal program %.3f ms, host cost %.3f ms per frame" % (v, f, d))
PY
}

pixel_cost() {
    echo "== ns per pixel of the real shaders (mean of bench.txt rows 1-4)"
    local dir size
    dir=$(run_copy pixel)
    for size in 320x180 640x360 960x540 1280x720 1920x1080; do
        rm -f "$dir/bench.txt"
        (cd "$dir" && with_x ./kestrova -bench "$size" > /dev/null 2>&1) || true
        echo "$size: $(bench_mean "$dir/bench.txt" 5) ns per pixel, $(bench_mean "$dir/bench.txt" 4) ms per frame"
    done
}

case "$what" in
    texture) texture ;;
    first-frame) first_frame ;;
    host-cost) host_cost ;;
    pixel-cost) pixel_cost ;;
    all) texture; first_frame; host_cost; pixel_cost ;;
    *) echo "usage: $0 [texture|first-frame|host-cost|pixel-cost|all]"; exit 2 ;;
esac
