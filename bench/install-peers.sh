#!/usr/bin/env bash
# Installs the peer tracers that bench/side_by_side.sh runs beside pelmora-trace: potrace from
# Debian, vtracer-wasm from npm into a cache outside the repository. Benchmarks only: nothing
# here is a build or runtime dependency of the project.
#
#   bench/install-peers.sh        (PELMORA_PEERS, default ~/.cache/pelmora/peers)
set -euo pipefail
peers=${PELMORA_PEERS:-$HOME/.cache/pelmora/peers}
if ! command -v potrace >/dev/null; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get install -y --no-install-recommends potrace
fi
if [ ! -f "$peers/node_modules/vtracer-wasm/vtracer.wasm" ]; then
  mkdir -p "$peers"
  npm install --prefix "$peers" --no-audit --no-fund vtracer-wasm@0.1.0
fi
echo "potrace: $(command -v potrace)"
echo "vtracer-wasm: $peers/node_modules/vtracer-wasm"
