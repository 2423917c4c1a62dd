#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit tests of the release build,
# the OpenGL and user-interface tests under a virtual X server with Mesa's software renderer,
# then the headless tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/phase.sh

phase "dependencies" ./scripts/install-deps.sh
phase "build (release)" configure_and_build build -DCMAKE_BUILD_TYPE=Release
run_tests "release" build --timeout 600 -LE gl
PELMORA_TEST_WRAPPER=(xvfb-run -a -s "-screen 0 1920x1080x24" env LIBGL_ALWAYS_SOFTWARE=1)
run_tests "GUI, Xvfb" build --timeout 600 -L gl
PELMORA_TEST_WRAPPER=()
phase "build (address and undefined-behaviour sanitizers)" configure_and_build build-asan \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMORA_SANITIZE=ON -DPELMORA_HEADLESS_ONLY=ON -DPELMORA_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_tests "sanitizers" build-asan --timeout 1200 -LE gl
echo "== all tests passed"
