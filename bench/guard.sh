#!/usr/bin/env bash
# The fidelity guard for changes that may change the output: every input of the side-by-side
# bench (drawn shapes, generated images, real images) traced at the default precision and at
# 100, with potrace -s on the same region beside it, and the figures of each output: path
# segments, mismatched pixels per boundary pixel of the region, paths and subpaths.
#
#   bench/guard.sh run OUT_DIR [BUILD_DIR]     traces into OUT_DIR (keep the reference outside
#                                              the repository), writes OUT_DIR/figures.tsv
#   bench/guard.sh compare REF_DIR NEW_DIR     per input and setting, before -> after, and the
#                                              breaches: mismatch or segments more than 2 %
#                                              (relative) above before, other paths or subpaths;
#                                              then the medians over the real images
#
# Run by hand (after bench/install-peers.sh --images); not a test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

run() {
  local out=$1 build=${2:-$root/build}
  local trace=$build/bin/pelmora-trace tool=$build/bin/pelmora-bench-tool
  mkdir -p "$out/in" "$out/svg"
  source "$root/bench/inputs.sh"
  gather_inputs "$tool" "$root/bench/.side/in"
  local results=$out/figures.tsv entry name path opts png setting svg m topo
  : >"$results"
  for entry in "${inputs[@]}"; do
    IFS='|' read -r name path opts <<<"$entry"
    png=$out/in/$name.src.png
    if [ ! -f "$out/in/$name.region.png" ]; then
      case "$path" in *.png) cp "$path" "$png" ;; *) convert "$path" "png24:$png" ;; esac
      "$tool" mask "$png" "$out/in/$name.region.png" "$out/in/$name.pbm"
    fi
    kind=real; case " $shape_names " in *" $name "*) kind=shape ;; esac
    case " $generated_names " in *" $name "*) kind=generated ;; esac
    for setting in default p100 potrace; do
      svg=$out/svg/$name.$setting.svg
      case $setting in
        default) "$trace" "$path" $opts -o "$svg" 2>/dev/null || true ;;
        p100) "$trace" "$path" $opts --precision 100 -o "$svg" 2>/dev/null || true ;;
        potrace) potrace -s "$out/in/$name.pbm" -o "$svg" ;;
      esac
      m=$("$tool" measure "$svg" "$out/in/$name.region.png" 2>/dev/null || echo "? ? ?")
      topo=$("$tool" topology "$svg" 2>/dev/null || echo "? ?")
      printf '%s\t%s\t%s\t%s\t%s\n' "$kind" "$name" "$setting" "$m" "$topo" | tr ' ' '\t' >>"$results"
    done
  done
  echo "$results: $(wc -l <"$results") rows"
}

compare() {
  local ref=$1/figures.tsv new=$2/figures.tsv
  awk -F'\t' '
    NR == FNR { key = $2 "\t" $3; seg[key] = $4; mis[key] = $5; paths[key] = $7; sub_[key] = $8; next }
    { key = $2 "\t" $3; kind[key] = $1; order[++n] = key; nseg[key] = $4; nmis[key] = $5; npaths[key] = $7; nsub[key] = $8 }
    function med(arr, k,   i, j, t) {
      for (i = 2; i <= k; i++) { t = arr[i]; for (j = i - 1; j >= 1 && arr[j] > t; j--) arr[j + 1] = arr[j]; arr[j + 1] = t }
      return k ? (k % 2 ? arr[(k + 1) / 2] : (arr[k / 2] + arr[k / 2 + 1]) / 2) : 0 }
    END {
      printf "| %-13s | %-7s | %-15s | %-17s | %-9s | %s\n", "input", "setting", "segments", "mismatch", "topology", "guard"
      printf "|---------------|---------|-----------------|-------------------|-----------|------\n"
      breaches = 0
      for (i = 1; i <= n; i++) {
        key = order[i]; split(key, kk, "\t")
        if (!(key in seg)) continue
        flag = ""
        if (kk[2] != "potrace") {
          if (nmis[key] > mis[key] * 1.02 + 1e-4) flag = flag " mismatch"
          if (nseg[key] > seg[key] * 1.02) flag = flag " segments"
          if (npaths[key] != paths[key] || nsub[key] != sub_[key]) flag = flag " topology"
          if (flag != "") breaches++
        }
        printf "| %-13s | %-7s | %6s -> %6s | %7s -> %7s | %-9s | %s\n", kk[1], kk[2], seg[key], nseg[key], mis[key], nmis[key], (npaths[key] == paths[key] && nsub[key] == sub_[key]) ? "same" : "CHANGED", flag == "" ? "ok" : "BREACH:" flag
      }
      printf "\nMedians over the real images (before -> after):\n"
      split("default p100 potrace", settings, " ")
      for (s = 1; s <= 3; s++) {
        k = 0; split("", a); split("", b); split("", c); split("", d)
        for (i = 1; i <= n; i++) {
          key = order[i]; split(key, kk, "\t")
          if (kind[key] != "real" || kk[2] != settings[s] || !(key in seg)) continue
          k++; a[k] = seg[key]; b[k] = nseg[key]; c[k] = mis[key]; d[k] = nmis[key]
        }
        printf "  %-8s segments %8.1f -> %8.1f   mismatch %.4f -> %.4f\n", settings[s], med(a, k), med(b, k), med(c, k), med(d, k)
      }
      printf "\n%d breaches\n", breaches
    }' "$ref" "$new"
}

case "${1:-}" in
  run) shift; run "$@" ;;
  compare) shift; compare "$@" ;;
  *) echo "usage: bench/guard.sh run OUT_DIR [BUILD_DIR] | compare REF_DIR NEW_DIR" >&2; exit 2 ;;
esac
