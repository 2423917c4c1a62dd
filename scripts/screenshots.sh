#!/usr/bin/env bash
# Retakes the README's screenshots (docs/screenshots/*.png) at the default window size, 1280x720,
# on a virtual X server with Mesa's software OpenGL: the start screen, a drawing of shapes being
# traced, the split view, the save window and the export window; then every colour of a photo
# traced at once, in the split view, and the toolbar's palette strip. Needs a built program
# (build/bin/pelmora, or the path given), the test dependencies (scripts/install-deps.sh) and the
# photo of a coffee cup from Debian's python3-skimage (bench/install-peers.sh --images).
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

# Every colour: the photo in twelve colours, stacked; the palette strip cut from the toolbar's
# "Source image" section (the middle third of the window's width, below the menu bar).
photo=/usr/lib/python3/dist-packages/skimage/data/coffee.png
if [ -f "$photo" ]; then
  printf '[gui]\nwindow_width=1280\nwindow_height=720\nwindow_maximized=false\n[settings]\ncheck_for_updates_at_startup=false\nall_colors=true\nall_colors_count=12\n' \
    > "$XDG_DATA_HOME/PelmoraLabs/Pelmora/quillery.ini"
  xvfb-run -a -s "-screen 0 1280x720x24" env LIBGL_ALWAYS_SOFTWARE=1 bash -euo pipefail -c '
    exe=$1 out=$2 image=$3
    "$exe" "$image" 2>/dev/null & sleep 10; import -window root "$out/colours.png"
    xdotool search --sync --name "^Pelmora" windowfocus --sync key ctrl+q; wait
  ' _ "$exe" "$out" "$photo"
  convert "$out/colours.png" -crop 424x92+428+26 +repage "$out/palette.png"
else
  echo "skipped the every-colour screenshots: $photo is missing (bench/install-peers.sh --images)" >&2
fi
echo "screenshots in $out"
