#!/usr/bin/env bash
# Cross-builds kestrova.exe for 64-bit Windows on Debian: installs the MinGW-w64
# toolchain and Wine, builds freeglut, GLEW, hidapi and GoogleTest from Debian's
# sources into a prefix kept in the build folder, builds the textures natively
# (the same bytes as the Linux build) and assembles build-windows/run/.
# KESTROVA_WINDOWS_BUILD overrides the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${KESTROVA_WINDOWS_BUILD:-$root/build-windows}
deps=$out/deps
prefix=$deps/prefix
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

# The native build provides the textures and its packages the tools used
# here; the cross compiler, Wine and the sources' tools come along.
bash scripts/install-deps.sh g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64 \
  libstb-dev googletest dpkg-dev xz-utils

# Source packages come from the mirror this machine already uses: its deb
# entries, repeated as deb-src.
have_deb_src() {
  grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/
}
add_deb_src() {
  local list=/etc/apt/sources.list.d/kestrova-deb-src.sources
  local tmp
  tmp=$(mktemp)
  # deb822 files: every stanza of Types: deb, as deb-src.
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    [ "$f" = "$list" ] && continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*deb/ && !/(^|\n)Enabled: *no/ {
           sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f" >>"$tmp"
  done
  # One-line lists: every deb line, as deb-src.
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n -E 's/^deb[[:space:]]+(.*)$/\1/p' "$f" | while read -r rest; do
      printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n\n' \
        "$(echo "$rest" | sed -E 's/^\[[^]]*\][[:space:]]*//' | awk '{print $1}')" \
        "$(echo "$rest" | sed -E 's/^\[[^]]*\][[:space:]]*//' | awk '{print $2}')" \
        "$(echo "$rest" | sed -E 's/^\[[^]]*\][[:space:]]*//' | cut -d' ' -f3-)"
    done >>"$tmp"
  done
  if [ ! -s "$tmp" ]; then
    rm -f "$tmp"
    echo "build-windows: no Debian mirror configured in /etc/apt; cannot fetch source packages" >&2
    exit 1
  fi
  "${sudo_cmd[@]}" install -m 644 "$tmp" "$list"
  rm -f "$tmp"
  "${sudo_cmd[@]}" apt-get update -qq
}

mkdir -p "$deps/src" "$prefix"
fetch_source() {  # fetch_source <source package>: unpacks it once into deps/src
  local name=$1
  if ls -d "$deps/src/$name"-*/ >/dev/null 2>&1; then return; fi
  if ! have_deb_src; then add_deb_src; fi
  (cd "$deps/src" && apt-get source -qq "$name" >/dev/null)
}

toolchain=$root/cmake/toolchain-mingw64.cmake
# build_library <name> <source folder> <cmake options...>: once per prefix.
build_library() {
  local name=$1 source=$2
  shift 2
  if [ -f "$prefix/.built-$name" ]; then return; fi
  echo "build-windows: building $name for Windows"
  rm -rf "$deps/build/$name"
  cmake -S "$source" -B "$deps/build/$name" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$deps/build/$name" -j"$jobs" >/dev/null 2>"$deps/build/$name.log" ||
    { cat "$deps/build/$name.log" >&2; exit 1; }
  cmake --install "$deps/build/$name" >/dev/null
  touch "$prefix/.built-$name"
}

fetch_source freeglut
fetch_source glew
fetch_source hidapi
src_of() { ls -d "$deps/src/$1"-*/ | head -n 1; }
build_library freeglut "$(src_of freeglut)" -DFREEGLUT_BUILD_SHARED_LIBS=OFF \
  -DFREEGLUT_BUILD_STATIC_LIBS=ON -DFREEGLUT_BUILD_DEMOS=OFF
build_library glew "$(src_of glew)build/cmake" -DBUILD_UTILS=OFF
build_library hidapi "$(src_of hidapi)" -DHIDAPI_BUILD_HIDTEST=OFF
# Debian's googletest package installs the sources it was built from.
build_library googletest /usr/src/googletest -DBUILD_GMOCK=OFF

# The native build: its textures (the generator's output and the city-lights
# copy) go into the Windows run folder; its executable is what the Windows
# frames are compared with.
native=$out/native
cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release -DKESTROVA_BUILD_TESTS=OFF \
  -DKESTROVA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$native" -j"$jobs" --target kestrova kestrova_shaders kestrova_textures >/dev/null

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DKESTROVA_WINDOWS_PREFIX="$prefix" -DKESTROVA_NATIVE_RUN_DIR="$native/run" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$wine" -DKESTROVA_BUILD_BENCHMARKS=OFF \
  -DKESTROVA_BUILD_TESTS="${KESTROVA_WINDOWS_TESTS:-ON}" >/dev/null
cmake --build "$out" -j"$jobs"
echo "build-windows: $out/run/ holds kestrova.exe, its shader files and tex/"
