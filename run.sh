#!/usr/bin/env bash
# Installs what is missing, builds Pelmora and starts it. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/phase.sh

phase "dependencies" ./scripts/install-deps.sh
phase "build (release)" configure_and_build build -DCMAKE_BUILD_TYPE=Release
echo "== starting build/bin/pelmora"
exec build/bin/pelmora "$@"
