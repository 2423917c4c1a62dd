#!/usr/bin/env bash
# Compares pelmora-trace with potrace and vtracer on images the project generates: large line
# art, glyphs (large, and small enough to be traced from the 2x upscaled source) and a
# photo-like gradient. For each image and tracer it prints the median wall
# time of three runs, the number of path segments, the SVG size and the raster mismatch
# (mismatched pixels per boundary pixel of the mask, rasterised with rsvg-convert).
# pelmora-trace runs with its default options, and again at --precision 100 ("p100").
#
# potrace and vtracer read the ready 1-bit mask of the region that pelmora-trace selects with
# its default options (colour 000000, tolerance 0.5); pelmora-trace decodes the real image file.
# vtracer is the npm package vtracer-wasm run under node in binary mode; it is installed into
# bench/.compare/ (git-ignored) on the first run. Run by hand, not by CI:
#
#   bench/compare.sh [BUILD_DIR]            (default: build)
#   OURS_ONLY=1 bench/compare.sh            (pelmora-trace only)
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

have_potrace=0
have_vtracer=0
if [ -z "${OURS_ONLY:-}" ]; then
  command -v potrace >/dev/null && have_potrace=1
  if [ ! -f "$work/node_modules/vtracer-wasm/vtracer.js" ] && command -v npm >/dev/null; then
    (cd "$work" && npm install --no-save --no-audit --no-fund --silent vtracer-wasm@0.1.0 >/dev/null 2>&1) || true
  fi
  if [ -f "$work/node_modules/vtracer-wasm/vtracer.js" ] && command -v node >/dev/null; then
    have_vtracer=1
    # Traces a raw RGBA mask and prints the time of the conversion call alone (ms), so that
    # node's start-up is not counted against it.
    cat >"$work/vtracer_run.mjs" <<'JS'
import fs from 'node:fs';
import { initSync, to_svg } from './node_modules/vtracer-wasm/vtracer.js';
const [rgbaPath, w, h, outPath] = process.argv.slice(2);
initSync({ module: fs.readFileSync(new URL('./node_modules/vtracer-wasm/vtracer.wasm', import.meta.url)) });
const pixels = new Uint8Array(fs.readFileSync(rgbaPath));
const t0 = performance.now();
const svg = to_svg(pixels, Number(w), Number(h), {
  colormode: 'binary', hierarchical: 'stacked', mode: 'spline', filter_speckle: 4, color_precision: 6,
  layer_difference: 16, corner_threshold: 60, length_threshold: 4.0, max_iterations: 10, splice_threshold: 45,
  path_precision: 2,
});
const t1 = performance.now();
fs.writeFileSync(outPath, svg);
console.log((t1 - t0).toFixed(1));
JS
  fi
fi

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
  if [ $have_potrace = 1 ]; then
    t=$(run_timed potrace -s -o "$out.potrace.svg" "$work/images/$name.mask.pbm")
    row "$name" "potrace" "$t" "$out.potrace.svg" "$mask_png"
  fi
  if [ $have_vtracer = 1 ]; then
    read -r w h <"$work/images/$name.mask.size"
    t=$(for _ in $(seq $runs); do node "$work/vtracer_run.mjs" "$work/images/$name.mask.rgba" "$w" "$h" "$out.vtracer.svg"; done | median)
    tp=$(run_timed node "$work/vtracer_run.mjs" "$work/images/$name.mask.rgba" "$w" "$h" "$out.vtracer.svg")
    row "$name" "vtracer" "$t" "$out.vtracer.svg" "$mask_png"
    row "$name" "vtracer+node" "$tp" "$out.vtracer.svg" "$mask_png"
  fi
done
echo
echo "pelmora-trace stage profile (--stats):"
printf '%s\n' "${profiles[@]}"
[ $have_potrace = 1 ] || [ -n "${OURS_ONLY:-}" ] || echo "note: potrace not found"
[ $have_vtracer = 1 ] || [ -n "${OURS_ONLY:-}" ] || echo "note: vtracer-wasm could not be installed"
