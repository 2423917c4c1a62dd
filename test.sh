#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit tests of the release build,
# then the headless tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/phase.sh

phase "dependencies" ./scripts/install-deps.sh
phase "build (release)" configure_and_build build -DCMAKE_BUILD_TYPE=Release
run_tests "release" build --timeout 600
phase "build (address and undefined-behaviour sanitizers)" configure_and_build build-asan \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMORA_SANITIZE=ON -DPELMORA_HEADLESS_ONLY=ON -DPELMORA_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_tests "sanitizers" build-asan --timeout 1200 -LE gl
echo "== all tests passed"
