#!/usr/bin/env bash
# Resident memory of the application (the real program, on a virtual X server with Mesa's
# software OpenGL) through a session: the start screen, then IMAGE... opened one after another
# with File > Open (a stand-in zenity answers the file dialog) for ROUNDS rounds, each image traced
# to the end before the next opens, then File > Close. Prints, in MiB, the resident size at rest
# after each step and the peak resident size (VmHWM, reset before each image) of each image and
# of each round.
#
#   bench/memory_rounds.sh [-r ROUNDS] PELMORA IMAGE...
#
# A window of 1900 x 1000 on a 1920 x 1080 screen, a fresh settings file (no update check). The
# menu's positions are those of that window at the default interface size.
set -euo pipefail
rounds=2
if [ "${1:-}" = "-r" ]; then rounds=$2; shift 2; fi
[ $# -ge 2 ] || { echo "usage: $0 [-r ROUNDS] PELMORA IMAGE..." >&2; exit 2; }
exe=$(realpath "$1"); shift
images=()
for i in "$@"; do images+=("$(realpath "$i")"); done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export HOME="$work" XDG_DATA_HOME="$work/xdg"
mkdir -p "$XDG_DATA_HOME/PelmoraLabs/Pelmora" "$work/bin"
printf '[gui]\nwindow_width=1900\nwindow_height=1000\nwindow_maximized=false\n[settings]\ncheck_for_updates_at_startup=false\n' \
  > "$XDG_DATA_HOME/PelmoraLabs/Pelmora/quillery.ini"
# The stand-in file dialog: each file selection answers the next image of the list.
printf '%s\n' "${images[@]}" > "$work/list"
echo 0 > "$work/count"
cat > "$work/bin/zenity" <<EOF
#!/bin/sh
case " \$* " in *--file-selection*) ;; *) exit 0 ;; esac
n=\$(cat "$work/count"); echo \$((n + 1)) > "$work/count"
sed -n "\$((n % ${#images[@]} + 1))p" "$work/list"
EOF
chmod +x "$work/bin/zenity"
export PATH="$work/bin:$PATH"

xvfb-run -a -s "-screen 0 1920x1080x24" env LIBGL_ALWAYS_SOFTWARE=1 bash -euo pipefail -c '
  exe=$1 rounds=$2 nimages=$3
  "$exe" 2>/dev/null & pid=$!
  mb() { awk -v k="$1:" "\$1 == k { printf \"%.0f\", \$2 / 1024 }" /proc/$pid/status; }
  # At rest: the processor time of the program stands still for 1.5 s.
  rest() {
    local last=-1 now
    sleep 1
    while true; do
      now=$(awk "{ print \$14 + \$15 }" /proc/$pid/stat)
      [ "$now" = "$last" ] && break
      last=$now; sleep 1.5
    done
  }
  key() { xdotool search --sync --name "^Pelmora" windowfocus --sync key "$1"; }
  click() { xdotool mousemove "$1" "$2" click 1; sleep 0.5; }
  rest; echo "start screen: rss $(mb VmRSS) MiB"
  for r in $(seq 1 "$rounds"); do
    top=0
    for i in $(seq 1 "$nimages"); do
      echo 5 > /proc/$pid/clear_refs  # resets the peak (VmHWM) to the resident size
      key ctrl+o; rest
      peak=$(mb VmHWM); [ "$peak" -gt "$top" ] && top=$peak
      echo "round $r image $i: peak $peak MiB, at rest $(mb VmRSS) MiB"
    done
    echo "round $r: peak $top MiB, at rest $(mb VmRSS) MiB"
  done
  # File > Close: the menu bar at the top left of the window, Close below Open.
  xdotool search --sync --name "^Pelmora" windowfocus --sync
  eval "$(xdotool search --name "^Pelmora" getwindowgeometry --shell | head -n 5)"
  click $((X + 20)) $((Y + 10)); click $((X + 40)) $((Y + ${PELMORA_CLOSE_ITEM_Y:-59}))
  rest; echo "after File > Close: rss $(mb VmRSS) MiB"
  grep -c "Closed project" "$XDG_DATA_HOME/PelmoraLabs/Pelmora/quillery_current.log" | sed "s/^/File > Close in the log: /" || true
  key ctrl+q; wait $pid
' _ "$exe" "$rounds" "${#images[@]}"
