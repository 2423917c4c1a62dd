#!/usr/bin/env bash
# Installs the Debian packages Pelmora needs to build, test and benchmark, skipping those
# already present. This is the one place that lists them.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build ccache pkg-config
  # fuzzing (libFuzzer) and the sanitizer runtime of clang
  clang libclang-rt-14-dev
  # image codecs
  liblodepng-dev libturbojpeg0-dev libtiff-dev
  # Delaunay triangulation (header-only, with its number types)
  libcgal-dev libgmp-dev libmpfr-dev libboost-dev
  # command-line options
  libcxxopts-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # SVG rasterisation for the end-to-end tests
  librsvg2-bin
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "== installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
