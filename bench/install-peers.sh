#!/usr/bin/env bash
# Installs the peer tracers that bench/side_by_side.sh and bench/colour_side_by_side.sh run
# beside pelmora-trace: potrace from Debian, vtracer-wasm and imagetracerjs from npm into a cache
# outside the repository. Benchmarks only: nothing
# here is a build or runtime dependency of the project.
#
#   bench/install-peers.sh [--images]   (PELMORA_PEERS, default ~/.cache/pelmora/peers)
#
# --images also installs the Debian packages whose pictures bench/side_by_side.sh traces
# (clip art, scientific test images, desktop artwork; several hundred MB).
set -euo pipefail
peers=${PELMORA_PEERS:-$HOME/.cache/pelmora/peers}
sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
if ! command -v potrace >/dev/null; then
  $sudo apt-get install -y --no-install-recommends potrace
fi
if [ "${1:-}" = --images ]; then
  $sudo apt-get install -y --no-install-recommends openclipart-png python3-skimage desktop-base gnome-backgrounds
fi
if [ ! -f "$peers/node_modules/vtracer-wasm/vtracer.wasm" ]; then
  mkdir -p "$peers"
  npm install --prefix "$peers" --no-audit --no-fund vtracer-wasm@0.1.0
fi
if [ ! -f "$peers/node_modules/imagetracerjs/imagetracer_v1.2.6.js" ]; then
  mkdir -p "$peers"
  npm install --prefix "$peers" --no-audit --no-fund imagetracerjs@1.2.6
fi
echo "potrace: $(command -v potrace)"
echo "vtracer-wasm: $peers/node_modules/vtracer-wasm"
echo "imagetracerjs: $peers/node_modules/imagetracerjs"
