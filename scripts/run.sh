#!/usr/bin/env bash
# Installs what Kestrova needs, builds it and starts the viewer from its
# ready-to-run folder. With a display: interactive flight (extra arguments are
# passed on). Without one: the frame-rate benchmark under a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
cd build/run
if [ -n "${DISPLAY:-}" ]; then
  exec ./kestrova "$@"
fi
echo "No display: running the frame-rate benchmark under a virtual X server."
# Frames of earlier runs stay in the folder, some with higher numbers than
# this run's (each run counts from image00000.ppm): the frame named is one
# that this run made or changed.
frames() { stat -c '%n %i %s %y' image*.ppm 2>/dev/null | sort || true; }
before=$(frames)
status=0
xvfb-run -a -s "-screen 0 1920x1080x24" ./kestrova -bench "$@" || status=$?
echo
echo "Benchmark log: $(pwd)/bench.txt"
written=$(comm -13 <(echo "$before") <(frames) | awk '{ print $1 }' | sort | tail -n 1)
if [ -n "$written" ]; then
  echo "Captured frame: $(pwd)/$written (PPM, bottom row first)"
fi
exit $status
