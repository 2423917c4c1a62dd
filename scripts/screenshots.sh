#!/usr/bin/env bash
# Retakes the README's screenshots (docs/screenshots/*.png) at the default window size, 1280x720,
# on a virtual X server with Mesa's software OpenGL: the start screen, a drawing of shapes being
# traced, the split view, the save window and the export window. Needs a built program
# (build/bin/pelmora, or the path given) and the test dependencies (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
exe=$(realpath "${1:-build/bin/pelmora}")
out=$(realpath docs/screenshots)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The drawing: a ring, a triangle, a bar, a crescent, a wave and dots growing, 1000 x 700.
draw=(-fill black -draw "circle 230,230 370,230" -fill white -draw "circle 230,230 300,230" -fill black
      -draw "polygon 500,110 400,390 600,390" -draw "roundrectangle 690,60 950,140 6,6"
      -draw "circle 820,330 925,330" -fill white -draw "circle 770,300 880,300" -fill black)
while read -r x y; do draw+=(-draw "circle $x,$y $((x + 13)),$y"); done < <(python3 -c "
import math
for i in range(391):
    x = 60 + 2 * i
    print(x, round(480 + 32 * math.sin((x - 60) / 780 * 5 * math.pi), 1))")
for d in 60:6 160:14 270:22 390:30 520:38 660:46 810:54; do draw+=(-draw "circle ${d%:*},610 $((${d%:*} + ${d#*:})),610"); done
convert -size 1000x700 xc:white "${draw[@]}" -depth 8 "$work/shapes.png"

# A fresh settings file: the default window, not maximised, no update check.
export HOME="$work" XDG_DATA_HOME="$work/xdg"
mkdir -p "$XDG_DATA_HOME/PelmoraLabs/Pelmora"
printf '[gui]\nwindow_width=1280\nwindow_height=720\nwindow_maximized=false\n[settings]\ncheck_for_updates_at_startup=false\n' \
  > "$XDG_DATA_HOME/PelmoraLabs/Pelmora/quillery.ini"

xvfb-run -a -s "-screen 0 1280x720x24" env LIBGL_ALWAYS_SOFTWARE=1 bash -euo pipefail -c '
  exe=$1 out=$2 image=$3
  shot() { import -window root "$out/$1.png"; }
  key() { xdotool search --sync --name "^Pelmora" windowfocus --sync key "$1"; }
  "$exe" 2>/dev/null & sleep 4; shot start; key ctrl+q; wait
  "$exe" "$image" 2>/dev/null & sleep 1.2; shot progress
  sleep 8; shot split
  key ctrl+s; sleep 2; shot save
  key ctrl+e; sleep 2; shot export
  key ctrl+q; wait
' _ "$exe" "$out" "$work/shapes.png"
echo "screenshots in $out"
