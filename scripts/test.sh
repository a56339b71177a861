#!/usr/bin/env bash
# Installs what Kestrova needs, builds it with its tests and runs every test;
# then runs them all again built with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang), and gives each fuzz target its corpus
# and a short run. KESTROVA_SANITIZE_TESTS=0 skips the second half;
# KESTROVA_FUZZ_SECONDS sets the length of each fuzz run (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"

if [ "${KESTROVA_SANITIZE_TESTS:-1}" = "0" ]; then exit 0; fi
echo "== the same tests under AddressSanitizer and UndefinedBehaviorSanitizer"
CC=clang CXX=clang++ cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTROVA_SANITIZE=ON -DKESTROVA_FUZZ=ON -DKESTROVA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-sanitize -j"$(nproc)"
# The GL driver is loaded and unloaded by libGL; loading it up front keeps its
# module name on the stacks of its own leaks, which tests/lsan.supp names.
driver=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1 || true)
(
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  if [ -n "$driver" ]; then export LD_PRELOAD="$driver"; fi
  ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)"
)
echo "== fuzz targets: corpus replay and ${KESTROVA_FUZZ_SECONDS:-20} s each"
KESTROVA_FUZZ_BUILD="$PWD/build-sanitize" bash tests/fuzz/run_fuzzers.sh --check "${KESTROVA_FUZZ_SECONDS:-20}"
