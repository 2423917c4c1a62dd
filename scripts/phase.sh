# Sourced by run.sh and test.sh. `phase "title" command...` prints one line, runs the command
# with its output kept in build-logs/, and on failure shows the end of that output.
PELMORA_LOG_DIR="${PELMORA_LOG_DIR:-$(pwd)/build-logs}"
PELMORA_TEST_WRAPPER=()
mkdir -p "$PELMORA_LOG_DIR"

phase() {
  local title="$1"; shift
  local log="$PELMORA_LOG_DIR/$(echo "$title" | tr -c 'A-Za-z0-9\n' '-' ).log"
  echo "== $title"
  if ! "$@" >"$log" 2>&1; then
    echo "!! $title failed; the last lines of $log:" >&2
    tail -n 60 "$log" >&2
    return 1
  fi
}

# Configure a build folder once (again only when the options change) and build it.
configure_and_build() {
  local dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache "$@" &&
  cmake --build "$dir" -j "$(nproc)"
}

# `run_tests "title" build-dir [ctest options...]`: runs CTest, prints its summary line, and on
# failure the output of the failed tests. PELMORA_TEST_WRAPPER (an array) runs CTest through
# another command, e.g. a virtual X server.
run_tests() {
  local title="$1" dir="$2"; shift 2
  local log="$PELMORA_LOG_DIR/$(echo "tests $title" | tr -c 'A-Za-z0-9\n' '-' ).log"
  echo "== tests ($title)"
  if "${PELMORA_TEST_WRAPPER[@]}" ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" "$@" >"$log" 2>&1; then
    grep -E 'tests passed|No tests were found' "$log" | sed 's/^/   /'
  else
    echo "!! tests ($title) failed; see $log" >&2
    grep -E -A 200 'The following tests FAILED|Errors while running' "$log" >&2 || tail -n 80 "$log" >&2
    grep -E -B 2 -A 40 '\[  FAILED  \]|ERROR: AddressSanitizer|runtime error:' "$log" | head -n 200 >&2 || true
    return 1
  fi
}
