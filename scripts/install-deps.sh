#!/usr/bin/env bash
# Installs every Debian package Kestrova needs to build, run, test and benchmark.
# Idempotent: packages already present are left alone; apt-get update runs once.
# Package names given as arguments are installed along with them.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config python3
  # viewer
  freeglut3-dev libx11-dev libglew-dev libglu1-mesa-dev libsoil-dev libhidapi-dev
  # texture generator
  libjpeg62-turbo-dev
  # data: the city-lights and day images; the Bright Star Catalogue (in xplanet)
  xplanet-images xplanet
  # tests and benchmarks
  libgtest-dev libbenchmark-dev xvfb xauth xdotool x11-utils imagemagick apitrace strace python3-xlib
  clang libclang-rt-14-dev
  # the sanitizer runtime's symbolizer (/usr/lib/llvm-14/bin/llvm-symbolizer):
  # clang-14 only recommends it, and without it every sanitizer report at exit
  # warns about an invalid symbolizer path
  llvm-14
  # companion tools (tools/kestrova_tools)
  python3-numpy python3-pil python3-matplotlib ffmpeg
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps: missing packages: ${missing[*]}" >&2
    echo "install-deps: installing them needs root, and sudo is not available:" >&2
    echo "install-deps: run this command as root, or install sudo and run it with sudo" >&2
    exit 1
  fi
  sudo_cmd=(sudo)
fi

echo "install-deps: installing ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
