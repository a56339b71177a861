#!/usr/bin/env bash
# Builds the Windows executable and its tests (scripts/build-windows.sh) and
# runs them under Wine: the unit tests and the end-to-end tests, each test
# with a private Xvfb as on Linux. What cannot run on Windows reports itself
# as skipped, with the reason.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${KESTROVA_WINDOWS_BUILD:-$PWD/build-windows}
export KESTROVA_WINDOWS_BUILD=$out
bash scripts/build-windows.sh

# One Wine prefix for every test, made once; a server kept running for the
# whole run, so that Wine starts quickly and no start meets a server that is
# shutting down.
export WINEPREFIX=$out/wineprefix KESTROVA_WINEPREFIX=$out/wineprefix WINEDEBUG=-all
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "test-windows: making the Wine prefix $WINEPREFIX"
  # No display and no Mono or Gecko: a console prefix, made without questions.
  env -u DISPLAY WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" wineboot --init >/dev/null 2>&1 || true
  "$wineserver" -w
fi
"$wineserver" -p 2>/dev/null || true  # one may be running already
trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT
# Once up, the server takes programs at once; the first ones started while it
# still starts its services can fail.
"$wine" cmd /c exit >/dev/null 2>&1 || true

jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
ctest --test-dir "$out" --output-on-failure -j"$jobs"
