# The inputs of bench/side_by_side.sh and bench/guard.sh, sourced by both:
#   gather_inputs BENCH_TOOL WORK_DIR
# sets `inputs` (entries "name|path|pelmora options"), `nreal` (the real images found),
# `shape_names` and `generated_names`. The drawn shapes (traced at native size, as in the
# quality table) and the generated images are written into WORK_DIR; the real images come from
# installed Debian packages (bench/install-peers.sh --images) and are skipped when missing.
shape_names="disc ring ring_island two_discs ellipse square"
generated_names="lineart glyphs glyphs_small gradient"

gather_inputs() {
  local tool=$1 dir=$2 s r
  inputs=()
  "$tool" shapes "$dir" && for s in disc ring ring_island two_discs ellipse; do inputs+=("$s|$dir/$s.png|--upscale off"); done
  inputs+=("square|$dir/square.png|--upscale off --corners")
  "$tool" images "$dir" && for s in $generated_names; do inputs+=("$s|$dir/$s.png|"); done
  local sk=/usr/lib/python3/dist-packages/skimage/data
  local oc=/usr/share/openclipart/png
  local real=(
    "page|$sk/page.png" "text|$sk/text.png" "bw_text|$sk/bw_text.png" "camera|$sk/camera.png"
    "horse|$sk/horse.png" "coins|$sk/coins.png" "rocket_jpg|$sk/rocket.jpg" "retina_jpg|$sk/retina.jpg"
    "hubble_jpg|$sk/hubble_deep_field.jpg"
    "sddm_joy_jpg|/usr/share/desktop-base/joy-theme/login/sddm-preview.jpg"
    "aiga_mail|$oc/signs_and_symbols/map_symbols/aiga_mail1.png"
    "aiga_water|$oc/transportation/aiga-symbols/aiga_water_transportation_.png"
    "aiga_cashier|$oc/transportation/aiga-symbols/aiga_cashier1.png"
    "elfish_girl|$oc/people/elfish_girl_mo_.png" "dartboard|$oc/recreation/sports/dartboard_ruud_steltenpo_01.png"
    "shamrock|$oc/plants/shamrock_symbol_jonadab__01.png" "raccoon|$oc/animals/mammals/raccoon_ganson.png"
    "tree|$oc/plants/trees/evergreen/tree_02.png" "cats|$oc/unsorted/set_gatti.png"
    "eclipse_icon|$oc/computer/icons/lemon-theme/apps/eclipse.png"
    "moonphases|$oc/geography/astronomy/00_moonphases_openclipa_01.png"
    "mobile_phone|$oc/office/telephone/mobile_phone_01.png"
  )
  local webp=/usr/share/backgrounds/gnome/licorice-d.webp
  if [ -f "$webp" ] && [ ! -f "$dir/photo4000.jpg" ]; then
    convert "$webp" -resize 4000x3000^ -gravity center -extent 4000x3000 -quality 90 "$dir/photo4000.jpg"
  fi
  [ -f "$dir/photo4000.jpg" ] && real+=("photo4000_jpg|$dir/photo4000.jpg")
  nreal=0
  for r in "${real[@]}"; do
    if [ -f "${r#*|}" ]; then inputs+=("${r}|"); nreal=$((nreal + 1)); else echo "skipped (not installed): ${r#*|}" >&2; fi
  done
}
