#!/usr/bin/env bash
# Checks that two builds of the viewer upload the same textures: traces the
# first frames of each ("-bench 64x48", same tex/ files) with apitrace and
# compares every glTexImage2D call, arguments and pixel bytes, in order.
#   benchmarks/perf/compare_uploads.sh OLD_RUN_DIR NEW_RUN_DIR
set -euo pipefail
old=$(cd "$1" && pwd)
new=$(cd "$2" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for side in old new; do
    dir=$scratch/$side
    src=$old
    [ "$side" = new ] && src=$new
    cp -r "$src" "$dir"
    cp "$new"/tex/* "$dir/tex/"  # the same input files for both
    rm -f "$dir"/bench.txt "$dir"/image*.ppm
    (cd "$dir" && LP_NUM_THREADS=2 xvfb-run -a -s "-screen 0 640x480x24" \
        apitrace trace -o uploads.trace ./kestrova -bench 64x48 > run.txt 2>&1) || true
    mkdir -p "$dir/blobs"
    (cd "$dir/blobs" && apitrace dump --blobs --grep glTexImage2D ../uploads.trace > ../uploads.txt)
    grep glTexImage2D "$dir/uploads.txt" | sed -E 's/^[0-9]+ //; s/blob\("blob_call[0-9]+\.bin"\)/pixels/' > "$dir/calls.txt"
    grep -oE 'blob_call[0-9]+\.bin' "$dir/uploads.txt" | while read -r blob; do
        sha1sum < "$dir/blobs/$blob" | cut -d' ' -f1
    done > "$dir/hashes.txt"
done

echo "uploads: $(wc -l < "$scratch/old/calls.txt") old, $(wc -l < "$scratch/new/calls.txt") new"
if diff "$scratch/old/calls.txt" "$scratch/new/calls.txt" > /dev/null &&
   diff "$scratch/old/hashes.txt" "$scratch/new/hashes.txt" > /dev/null; then
    echo "identical: every glTexImage2D call has the same arguments and the same pixel bytes"
else
    echo "DIFFERENT:"
    diff "$scratch/old/calls.txt" "$scratch/new/calls.txt" || true
    diff "$scratch/old/hashes.txt" "$scratch/new/hashes.txt" || true
    exit 1
fi
