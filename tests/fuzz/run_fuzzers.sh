#!/usr/bin/env bash
# Runs the libFuzzer targets.
#   run_fuzzers.sh SECONDS [TARGET...]          fuzz each target for SECONDS, all at
#                                               once, then merge what they found into
#                                               the minimised corpus tests/fuzz/corpus/<target>/
#   run_fuzzers.sh --check SECONDS [TARGET...]  replay each corpus, then fuzz each target
#                                               SECONDS in turn; the corpus is left as it is
# Builds the targets first (clang, in $KESTROVA_FUZZ_BUILD, default build-sanitize).
# A crash leaves its input in <build>/fuzz-out/<target>/ and makes the exit status 1.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"

check=0
if [ "${1:-}" = "--check" ]; then check=1; shift; fi
seconds="${1:?usage: run_fuzzers.sh [--check] SECONDS [TARGET...]}"
shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_texture fuzz_shader_include fuzz_arguments fuzz_hid_report)
fi

build="${KESTROVA_FUZZ_BUILD:-$root/build-sanitize}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKESTROVA_SANITIZE=ON -DKESTROVA_FUZZ=ON >/dev/null
fi
cmake --build "$build" -j"${KESTROVA_JOBS:-4}" --target kestrova_fuzzers >/dev/null

max_len() {
  case "$1" in
    fuzz_texture) echo 16384 ;;
    fuzz_shader_include) echo 8192 ;;
    fuzz_arguments) echo 512 ;;
    *) echo 64 ;;
  esac
}

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# fuzz TARGET: one fuzzing session; new inputs go to a scratch folder.
fuzz() {
  local t="$1" out="$build/fuzz-out/$1"
  rm -rf "$out" && mkdir -p "$out/new" "$here/corpus/$t"
  "$build/tests/fuzz/$t" -max_total_time="$seconds" -max_len="$(max_len "$t")" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/" \
    "$out/new" "$here/corpus/$t" >"$out/log.txt" 2>&1
}

status=0
missing=()
present=()
for t in "${targets[@]}"; do
  if [ -x "$build/tests/fuzz/$t" ]; then present+=("$t"); else missing+=("$t"); fi
done
[ ${#missing[@]} -eq 0 ] || echo "run_fuzzers: not built here, skipped: ${missing[*]}"

if [ $check -eq 1 ]; then
  for t in "${present[@]}"; do
    if ! "$build/tests/fuzz/$t" -runs=0 "$here/corpus/$t" >"$build/replay-$t.txt" 2>&1; then
      echo "run_fuzzers: $t: corpus replay FAILED (see $build/replay-$t.txt)"; status=1; continue
    fi
    if fuzz "$t"; then
      echo "run_fuzzers: $t: replayed $(ls "$here/corpus/$t" | wc -l) inputs, fuzzed ${seconds}s, no crash"
    else
      echo "run_fuzzers: $t: CRASH, see $build/fuzz-out/$t/"; tail -n 40 "$build/fuzz-out/$t/log.txt"; status=1
    fi
  done
  exit $status
fi

pids=()
for t in "${present[@]}"; do fuzz "$t" & pids+=($!); done
for i in "${!present[@]}"; do
  t="${present[$i]}"
  if wait "${pids[$i]}"; then
    echo "run_fuzzers: $t: ${seconds}s, no crash ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz-out/$t/log.txt" | grep -o '[0-9]*$') runs)"
  else
    echo "run_fuzzers: $t: CRASH, see $build/fuzz-out/$t/"; status=1
  fi
  # Keep only inputs that add coverage: merge old and new into a fresh folder.
  merged="$build/fuzz-out/$t/merged"
  mkdir -p "$merged"
  "$build/tests/fuzz/$t" -merge=1 -max_len="$(max_len "$t")" "$merged" "$here/corpus/$t" \
    "$build/fuzz-out/$t/new" >"$build/fuzz-out/$t/merge.txt" 2>&1
  if [ -n "$(ls "$merged")" ]; then
    rm -rf "$here/corpus/$t" && mv "$merged" "$here/corpus/$t"
  fi
  echo "run_fuzzers: $t: corpus now $(ls "$here/corpus/$t" | wc -l) inputs"
done
exit $status
