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
  liblodepng-dev libdeflate-dev libturbojpeg0-dev libtiff-dev
  # Delaunay triangulation (header-only, with its number types)
  libcgal-dev libgmp-dev libmpfr-dev libboost-dev
  # command-line options
  libcxxopts-dev
  # colour quantisation (the palette of a colour tracing)
  libimagequant-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # SVG rasterisation for the end-to-end tests
  librsvg2-bin
  # update check (HTTP)
  libcurl4-openssl-dev
  # window, OpenGL loader and user interface (Dear ImGui 1.86 with its back-end sources)
  libglfw3-dev libepoxy-dev libimgui-dev libstb-dev libx11-dev
  # fonts and the desktop: Lato from Debian; native dialogs; the URL opener
  fonts-lato zenity xdg-utils
  # GUI tests: a virtual X server with Mesa's software OpenGL, input and screenshots
  xvfb xauth libgl1-mesa-dri xdotool imagemagick
  # the man page of pelmora-trace, generated from its --help
  help2man
  # the Debian package: hardening flags and library dependencies (dpkg-buildflags,
  # dpkg-shlibdeps), ELF type detection for CPack, and the package's checks (lintian,
  # hardening-check from devscripts, appstreamcli, desktop-file-validate)
  dpkg-dev file lintian devscripts appstream desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# npm fetches the Oxanium font; Debian's npm only when no npm is on the machine (a node
# installation may bring its own, which conflicts with Debian's package).
if ! command -v npm >/dev/null 2>&1; then
  if ! dpkg-query -W -f='${Status}' npm 2>/dev/null | grep -q 'install ok installed'; then
    missing+=(npm)
  fi
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "== installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

"$(dirname "$0")/fetch-fonts.sh"
