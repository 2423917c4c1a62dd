#!/usr/bin/env bash
# pelmora-trace in colour mode (stacked and cutout) side by side with vtracer's colour mode and
# imagetracerjs (both under node, after bench/install-peers.sh) on our own colour images
# (pelmora-colour-tool images: a logo, an icon on transparency, an illustration, a map, a scan,
# a photo) and any PNG in $PELMORA_COLOUR_IMAGES.
#
# Per input and as medians: the minimum wall time of interleaved runs, peak RSS (one more run
# under GNU time) and bytes per source pixel, path segments, SVG bytes, the CIE76 colour
# difference of the rendering over white against the source over white (mean and 95th
# percentile), and the fractions of opaque source pixels that the rendering over transparency
# leaves below alpha 0.99 (seam) and below 0.5 (gap). pelmora-trace decodes the PNG itself;
# the peers read raw RGBA made beforehand, so their times leave decoding out.
#
#   bench/colour_side_by_side.sh [BUILD_DIR] [RUNS] [COLOURS]    (defaults: build, 3, 16)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-3}
colours=${3:-16}
work=$root/bench/.colour
trace=$build/bin/pelmora-trace
tool=$build/bin/pelmora-colour-tool
peers=${PELMORA_PEERS:-$HOME/.cache/pelmora/peers}

if [ ! -x "$trace" ] || [ ! -x "$tool" ]; then
  cmake --build "$build" --target pelmora-trace pelmora-colour-tool
fi
mkdir -p "$work/in" "$work/out"
"$tool" images "$work/in"
names=(logo icon illustration map scan photo)
for extra in "${PELMORA_COLOUR_IMAGES:-/nonexistent}"/*.png; do
  [ -f "$extra" ] || continue
  n=$(basename "$extra" .png); cp "$extra" "$work/in/$n.png"; names+=("$n")
done
tools=(pelmora-stacked pelmora-cutout)
if [ -f "$peers/node_modules/vtracer-wasm/vtracer.wasm" ]; then tools+=(vtracer); else echo "vtracer-wasm missing: bench/install-peers.sh" >&2; fi
if [ -f "$peers/node_modules/imagetracerjs/imagetracer_v1.2.6.js" ]; then tools+=(imagetracerjs); else echo "imagetracerjs missing: bench/install-peers.sh" >&2; fi
declare -A size
for n in "${names[@]}"; do size[$n]=$("$tool" rgba "$work/in/$n.png" "$work/in/$n.rgba"); done

run_tool() {  # run_tool TOOL NAME [rss]: prints the wall time in microseconds, or the peak RSS in KB
  local t=$1 n=$2 out=$work/out/$2.$1.svg wh=${size[$2]} cmd
  case $t in
    pelmora-stacked) cmd=("$trace" --colors "$colours" "$work/in/$n.png" -o "$out") ;;
    pelmora-cutout) cmd=("$trace" --colors "$colours" --layering cutout "$work/in/$n.png" -o "$out") ;;
    vtracer) cmd=(node "$root/bench/colour-run.mjs" vtracer "$peers" "$work/in/$n.rgba" ${wh% *} ${wh#* } "$out") ;;
    imagetracerjs) cmd=(node "$root/bench/colour-run.mjs" imagetracer "$peers" "$work/in/$n.rgba" ${wh% *} ${wh#* } "$out" "$colours") ;;
  esac
  if [ "${3:-}" = rss ]; then
    /usr/bin/time -f '%M' -o "$work/rss" "${cmd[@]}" >/dev/null 2>&1 || true
    cat "$work/rss"
    return
  fi
  local t0 t1
  t0=$(date +%s%N); "${cmd[@]}" >/dev/null 2>&1 || true; t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000))
}

results=$work/results.tsv
: >"$results"
for n in "${names[@]}"; do
  declare -A best=() rss=()
  for _ in $(seq "$runs"); do
    for t in "${tools[@]}"; do
      us=$(run_tool "$t" "$n")
      if [ -z "${best[$t]:-}" ] || [ "$us" -lt "${best[$t]}" ]; then best[$t]=$us; fi
    done
  done
  wh=${size[$n]}; px=$(( ${wh% *} * ${wh#* } ))
  for t in "${tools[@]}"; do
    rss[$t]=$(run_tool "$t" "$n" rss)
    m=$("$tool" measure "$work/in/$n.png" "$work/out/$n.$t.svg" 2>/dev/null || echo "? ? ? ? ? ?")
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$n" "$t" "${best[$t]}" "${rss[$t]}" "$px" "$m" | tr ' ' '\t' >>"$results"
  done
  unset best rss
done

awk -F'\t' '
  { name[NR]=$1; tool[NR]=$2; us[NR]=$3; rss[NR]=$4; px[NR]=$5; seg[NR]=$6; bytes[NR]=$7; dem[NR]=$8; dep[NR]=$9; seam[NR]=$10; gap[NR]=$11; tools[$2]=1 }
  function med(arr, n,   i, j, t) {
    for (i = 2; i <= n; i++) { t = arr[i]; for (j = i - 1; j >= 1 && arr[j] > t; j--) arr[j + 1] = arr[j]; arr[j + 1] = t }
    return n ? (n % 2 ? arr[(n + 1) / 2] : (arr[n / 2] + arr[n / 2 + 1]) / 2) : 0 }
  END {
    fmt = "| %-12s | %-15s | %8s | %7s | %6s | %8s | %9s | %6s | %6s | %8s | %8s |\n"
    printf fmt, "input", "tool", "ms", "RSS MB", "B/px", "segments", "svg bytes", "dE", "dE p95", "seam", "gap"
    printf "|--------------|-----------------|----------|---------|--------|----------|-----------|--------|--------|----------|----------|\n"
    for (i = 1; i <= NR; i++)
      printf "| %-12s | %-15s | %8.1f | %7.1f | %6.1f | %8s | %9s | %6.2f | %6.2f | %8.5f | %8.5f |\n", name[i], tool[i], us[i] / 1000, rss[i] / 1024, rss[i] * 1024 / px[i], seg[i], bytes[i], dem[i], dep[i], seam[i], gap[i]
    printf "\nMedians:\n"
    printf fmt, "", "tool", "ms", "RSS MB", "B/px", "segments", "svg bytes", "dE", "dE p95", "seam", "gap"
    printf "|--------------|-----------------|----------|---------|--------|----------|-----------|--------|--------|----------|----------|\n"
    for (t in tools) {
      n = 0; split("", a); split("", b); split("", c); split("", d); split("", e); split("", f); split("", g); split("", h); split("", k)
      for (i = 1; i <= NR; i++) if (tool[i] == t) { n++; a[n] = us[i] / 1000; b[n] = rss[i] / 1024; c[n] = rss[i] * 1024 / px[i]; d[n] = seg[i]; e[n] = bytes[i]; f[n] = dem[i]; g[n] = dep[i]; h[n] = seam[i]; k[n] = gap[i] }
      printf "| %-12s | %-15s | %8.1f | %7.1f | %6.1f | %8.0f | %9.0f | %6.2f | %6.2f | %8.5f | %8.5f |\n", "median", t, med(a, n), med(b, n), med(c, n), med(d, n), med(e, n), med(f, n), med(g, n), med(h, n), med(k, n)
    }
  }' "$results"
