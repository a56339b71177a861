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
status=0
xvfb-run -a -s "-screen 0 1920x1080x24" ./kestrova -bench "$@" || status=$?
echo
echo "Benchmark log: $(pwd)/bench.txt"
latest=$(ls -1 image*.ppm 2>/dev/null | tail -n 1 || true)
if [ -n "$latest" ]; then
  echo "Captured frame: $(pwd)/$latest (PPM, bottom row first)"
fi
exit $status
