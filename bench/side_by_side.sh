#!/usr/bin/env bash
# pelmora-trace side by side with potrace and vtracer on the same inputs: the drawn shapes of
# the quality table, the generated images of compare.sh, and real images gathered from
# installed Debian packages (nothing large is kept in the repository; missing files are
# skipped, bench/install-peers.sh and the packages listed below provide them).
#
# Region: colour 000000 at tolerance 0.5. pelmora-trace decodes the real file; potrace reads the
# region as a PBM and vtracer (binary mode, under node) as raw RGBA, both made beforehand, so
# their times leave out decoding. Each tool's whole process is timed, runs interleaved, and the
# minimum of the runs is kept (the machine is shared: the minimum is the least noisy figure).
# CPU time (user + system, all threads; on a busy machine the steadier figure) and peak RSS
# (one more run under GNU time). Mismatch = mismatched pixels per boundary pixel of the region, IoU of
# the rendering (rsvg-convert) and the region.
#
#   bench/side_by_side.sh [BUILD_DIR] [RUNS]      (defaults: build, 3)
#
# PELMORA_BEFORE=OTHER_BUILD_DIR adds that build's pelmora-trace as the tools "before" and
# "before-p100", interleaved with the others: a change's before and after in one run.
#
# Packages with the real images (bench/install-peers.sh --images): openclipart-png,
# python3-skimage, desktop-base, gnome-backgrounds (imagemagick converts one of its WebP photos
# to a 4000 x 3000 JPEG).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-3}
work=$root/bench/.side
trace=$build/bin/pelmora-trace
tool=$build/bin/pelmora-bench-tool
peers=${PELMORA_PEERS:-$HOME/.cache/pelmora/peers}

if [ ! -x "$trace" ] || [ ! -x "$tool" ]; then
  cmake --build "$build" --target pelmora-trace pelmora-bench-tool
fi
have_vtracer=0
[ -f "$peers/node_modules/vtracer-wasm/vtracer.wasm" ] && command -v node >/dev/null && have_vtracer=1
command -v potrace >/dev/null || { echo "potrace missing: run bench/install-peers.sh" >&2; exit 1; }
mkdir -p "$work/in" "$work/out"

source "$root/bench/inputs.sh"
gather_inputs "$tool" "$work/in"

tools=(pelmora pelmora-p100 potrace potrace-a0)
[ $have_vtracer = 1 ] && tools+=(vtracer)
before=${PELMORA_BEFORE:-}
[ -n "$before" ] && tools=(before before-p100 "${tools[@]}")

# Masks, PBM and RGBA of each input.
for entry in "${inputs[@]}"; do
  IFS='|' read -r name path opts <<<"$entry"
  png=$work/in/$name.src.png
  case "$path" in *.png) cp "$path" "$png" ;; *) convert "$path" "png24:$png" ;; esac
  "$tool" mask "$png" "$work/in/$name.region.png" "$work/in/$name.pbm"
  convert "$work/in/$name.region.png" -depth 8 "rgba:$work/in/$name.rgba"
done

# run_tool TOOL NAME PATH OPTS [rss]: runs one tool once; prints "wall_us cpu_us", or with "rss"
# its peak RSS in KB from GNU time (a run of its own: a Python parent would add its own pages).
run_tool() {
  local t=$1 name=$2 path=$3 opts=$4 out=$work/out/$2.$1.svg cmd
  case $t in
    pelmora) cmd=("$trace" "$path" $opts -o "$out") ;;
    pelmora-p100) cmd=("$trace" "$path" $opts --precision 100 -o "$out") ;;
    before) cmd=("$before/bin/pelmora-trace" "$path" $opts -o "$out") ;;
    before-p100) cmd=("$before/bin/pelmora-trace" "$path" $opts --precision 100 -o "$out") ;;
    potrace) cmd=(potrace -s "$work/in/$name.pbm" -o "$out") ;;
    potrace-a0) cmd=(potrace -s -a 0 "$work/in/$name.pbm" -o "$out") ;;
    vtracer)
      local wh; wh=$(identify -format '%w %h' "$work/in/$name.region.png")
      cmd=(node "$root/bench/vtracer-run.mjs" "$peers" "$work/in/$name.rgba" ${wh% *} ${wh#* } "$out") ;;
  esac
  if [ "${5:-}" = rss ]; then
    /usr/bin/time -f '%M' -o "$work/rss" "${cmd[@]}" >/dev/null 2>&1 || true
    cat "$work/rss"
    return
  fi
  # Wall time around the process and the process's own CPU time (the change of the children's
  # rusage, microsecond resolution). The system's Python, not a version manager's wrapper.
  /usr/bin/python3 -c '
import resource, subprocess, sys, time
before = resource.getrusage(resource.RUSAGE_CHILDREN)
t = time.perf_counter()
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
wall = time.perf_counter() - t
r = resource.getrusage(resource.RUSAGE_CHILDREN)
cpu = r.ru_utime + r.ru_stime - before.ru_utime - before.ru_stime
print(int(wall * 1e6), int(cpu * 1e6))' "${cmd[@]}"
}

results=$work/results.tsv
: >"$results"
for entry in "${inputs[@]}"; do
  IFS='|' read -r name path opts <<<"$entry"
  declare -A best=() rss=() cpu=()
  for _ in $(seq "$runs"); do   # interleaved: every tool once per round
    for t in "${tools[@]}"; do
      read -r us cus < <(run_tool "$t" "$name" "$path" "$opts")
      if [ -z "${best[$t]:-}" ] || [ "$us" -lt "${best[$t]}" ]; then best[$t]=$us; fi
      if [ -z "${cpu[$t]:-}" ] || [ "$cus" -lt "${cpu[$t]}" ]; then cpu[$t]=$cus; fi
    done
  done
  for t in "${tools[@]}"; do rss[$t]=$(run_tool "$t" "$name" "$path" "$opts" rss); done
  kind=real; case " $shape_names " in *" $name "*) kind=shape ;; esac
  case " $generated_names " in *" $name "*) kind=generated ;; esac
  pixels=$(identify -format '%[fx:w*h]' "$work/in/$name.region.png")
  for t in "${tools[@]}"; do
    out=$work/out/$name.$t.svg
    m=$("$tool" measure "$out" "$work/in/$name.region.png" 2>/dev/null || echo "? ? ?")
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$kind" "$name" "$t" "${best[$t]}" "$m" "$(stat -c %s "$out" 2>/dev/null || echo 0)" "${rss[$t]}" "$pixels" "${cpu[$t]}" | tr ' ' '\t' >>"$results"
  done
  unset best rss cpu
done

# Table: per input, then medians over the real images.
awk -F'\t' -v nreal="$nreal" '
  { kind[NR]=$1; name[NR]=$2; tool[NR]=$3; us[NR]=$4; seg[NR]=$5; mis[NR]=$6; iou[NR]=$7; bytes[NR]=$8; rss[NR]=$9; px[NR]=$10; cus[NR]=$11
    if ($3 == "potrace") { pot[$2] = $4; potc[$2] = $11 } }
  function med(arr, n,   i, j, t) {  # median of arr[1..n]
    for (i = 2; i <= n; i++) { t = arr[i]; for (j = i - 1; j >= 1 && arr[j] > t; j--) arr[j + 1] = arr[j]; arr[j + 1] = t }
    return n ? (n % 2 ? arr[(n + 1) / 2] : (arr[n / 2] + arr[n / 2 + 1]) / 2) : 0 }
  END {
    printf "| %-13s | %-12s | %8s | %7s | %8s | %7s | %8s | %9s | %8s | %6s | %8s | %6s |\n", "input", "tool", "ms", "x potr", "cpu ms", "x potr", "segments", "svg bytes", "mismatch", "IoU", "RSS MB", "B/px"
    printf "|---------------|--------------|----------|---------|----------|---------|----------|-----------|----------|--------|----------|--------|\n"
    for (i = 1; i <= NR; i++) {
      printf "| %-13s | %-12s | %8.1f | %7.2f | %8.1f | %7.2f | %8s | %9s | %8s | %6s | %8.1f | %6.1f |\n", name[i], tool[i], us[i] / 1000, us[i] / pot[name[i]], cus[i] / 1000, cus[i] / potc[name[i]], seg[i], bytes[i], mis[i], iou[i], rss[i] / 1024, rss[i] * 1024 / px[i]
    }
    printf "\nMedians over the %d real images:\n", nreal
    printf "| %-12s | %8s | %7s | %8s | %7s | %8s | %9s | %8s | %6s | %8s | %6s | %s\n", "tool", "ms", "x potr", "cpu ms", "x potr", "segments", "svg bytes", "mismatch", "IoU", "RSS MB", "B/px", "slower than vtracer on"
    printf "|--------------|----------|---------|----------|---------|----------|-----------|----------|--------|----------|--------|----\n"
    for (i = 1; i <= NR; i++) if (kind[i] == "real") { tools[tool[i]] = 1; if (tool[i] == "vtracer") vt[name[i]] = us[i] }
    for (t in tools) {
      n = 0; split("", a); split("", b); split("", c); split("", d); split("", e); split("", f); split("", g); split("", h); split("", p); split("", q); slow = 0
      for (i = 1; i <= NR; i++) if (kind[i] == "real" && tool[i] == t) {
        n++; a[n] = us[i] / 1000; b[n] = us[i] / pot[name[i]]; p[n] = cus[i] / 1000; q[n] = cus[i] / potc[name[i]]; c[n] = seg[i]; d[n] = bytes[i]; e[n] = mis[i]; f[n] = iou[i]; g[n] = rss[i] / 1024; h[n] = rss[i] * 1024 / px[i]
        if (name[i] in vt && us[i] > vt[name[i]]) slow++
      }
      printf "| %-12s | %8.1f | %7.2f | %8.1f | %7.2f | %8.0f | %9.0f | %8.4f | %6.4f | %8.1f | %6.1f | %d\n", t, med(a, n), med(b, n), med(p, n), med(q, n), med(c, n), med(d, n), med(e, n), med(f, n), med(g, n), med(h, n), slow
    }
  }' "$results"
