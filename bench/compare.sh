#!/usr/bin/env bash
# Measures pelmora-trace on images the project generates: large line art, glyphs (large, and
# small enough to be traced from the 2x upscaled source) and a photo-like gradient. For each
# image and setting it prints the median wall time of three runs (decoding the real file
# included), the number of path segments, the SVG size and the raster mismatch (mismatched
# pixels per boundary pixel of the mask that the default options select, the SVG rasterised
# with rsvg-convert), then the per-stage profile of --stats.
# pelmora-trace runs with its default options, and again at --precision 100 ("p100").
# The work files go to bench/.compare/ (git-ignored). Run by hand, not by CI:
#
#   bench/compare.sh [BUILD_DIR]            (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
work=$root/bench/.compare
trace=$build/bin/pelmora-trace
tool=$build/bin/pelmora-bench-tool
runs=3

if [ ! -x "$trace" ] || [ ! -x "$tool" ]; then
  cmake --build "$build" --target pelmora-trace pelmora-bench-tool
fi
mkdir -p "$work/images" "$work/out"
"$tool" images "$work/images"

now_ns() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# run_timed CMD...: prints the median wall time in ms of $runs runs.
run_timed() {
  local t=()
  for _ in $(seq $runs); do
    local s e
    s=$(now_ns); "$@" >/dev/null 2>&1; e=$(now_ns)
    t+=($(( (e - s) / 1000 )))
  done
  printf '%s\n' "${t[@]}" | median | awk '{printf "%.1f", $1 / 1000}'
}

row() {  # image tracer time svg mask
  local m
  m=$("$tool" measure "$4" "$5" 2>/dev/null || echo "? ?")
  printf '| %-12s | %-13s | %10s | %8s | %9s | %8s |\n' "$1" "$2" "$3" "${m% *}" "$(stat -c %s "$4" 2>/dev/null || echo ?)" "${m#* }"
}

echo "| image        | tracer        |    time ms | segments | svg bytes | mismatch |"
echo "|--------------|---------------|------------|----------|-----------|----------|"
profiles=()
for name in lineart glyphs glyphs_small gradient; do
  img="$work/images/$name.png"
  mask_png="$work/images/$name.mask.png"
  out="$work/out/$name"
  t=$(run_timed "$trace" "$img" -o "$out.pelmora.svg")
  row "$name" "pelmora-trace" "$t" "$out.pelmora.svg" "$mask_png"
  profiles+=("$("$trace" "$img" -o "$out.pelmora.svg" --stats 2>&1 >/dev/null | grep '^{' || true)")
  # The precision slider at its finest: closer to the pixels, more segments.
  t=$(run_timed "$trace" "$img" --precision 100 -o "$out.pelmora-p100.svg")
  row "$name" "pelmora p100" "$t" "$out.pelmora-p100.svg" "$mask_png"
done
echo
echo "pelmora-trace stage profile (--stats):"
printf '%s\n' "${profiles[@]}"
