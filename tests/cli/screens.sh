#!/usr/bin/env bash
# ordelux-cli on three monitors of an Xorg server with the dummy video driver: --size screens,
# --span, --size screen, and --apply on the root window, each screen's part compared with the
# wallpaper ImageMagick composes.
set -euo pipefail
probe=$(realpath "$2")
# program (ordelux-cli), work, fail, wait_for, same_picture
source "$(dirname "$0")/../e2e/e2e_support.sh"
cli=$program
export QT_QPA_PLATFORM=xcb XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work"
unset XDG_CURRENT_DESKTOP WAYLAND_DISPLAY

# start_dummy_xorg: an Xorg server with the dummy driver on a free display, as DISPLAY.
source "$(dirname "$0")/dummy_xorg.sh"
start_dummy_xorg

# Three monitors on one frame buffer of 2400 x 1200, the first primary.
xrandr --output DUMMY0 --mode 1920x1200 --primary
xrandr --fb 2400x1200
xrandr --setmonitor L 960/254x1200/318+0+0 DUMMY0
xrandr --setmonitor M 640/169x480/127+960+0 none
xrandr --setmonitor R 800/211x600/159+1600+300 none
xrandr --listmonitors >"$work/monitors.log"
[ "$(xrandr --listmonitors | head -n 1)" = "Monitors: 3" ] || fail "three monitors were not made"
echo "ok: Xorg dummy on $DISPLAY with monitors L, M, R"

convert -size 200x100 gradient:orange-navy -fill white -draw 'rectangle 10,10 60,40' \
  -alpha off PNG24:"$work/p.png"
centred() {  # W H BACKGROUND OUT: the picture centred (every free space here is even)
  convert "$work/p.png" -background "$3" -gravity center -extent "$1x$2" -alpha off PNG24:"$4"
}
screens=("L 960 1200 0 0" "M 640 480 960 0" "R 800 600 1600 300")

# One wallpaper per screen, each named after it and of its size.
"$cli" "$work/p.png" --size screens --place center -o "$work/w.png" 2>"$work/program.log" ||
  fail "--size screens"
for s in "${screens[@]}"; do
  read -r name w h _ _ <<<"$s"
  centred "$w" "$h" black "$work/expected-$name.png"
  same_picture "$work/w-$name.png" "$work/expected-$name.png" || fail "--size screens: screen $name"
done
echo "ok: --size screens writes w-L.png, w-M.png, w-R.png, each the picture centred on its screen"

# The primary screen's size.
"$cli" "$work/p.png" --size screen --place center -o "$work/primary.png" 2>"$work/program.log" ||
  fail "--size screen"
same_picture "$work/primary.png" "$work/expected-L.png" || fail "--size screen is not the primary's"
QT_SCALE_FACTOR=2 "$cli" "$work/p.png" --size screen --place center -o "$work/scaled.png" \
  2>"$work/program.log" || fail "--size screen at a scale of 200 %"
same_picture "$work/scaled.png" "$work/expected-L.png" || fail "--size screen is not in physical pixels"
echo "ok: --size screen is the primary screen, 960x1200, also at a scale of 200 %"

# One wallpaper over all three, each part its own frame, the gaps in the background colour.
"$cli" "$work/p.png" --span --place center --background '#204060' -o "$work/span.png" \
  2>"$work/program.log" || fail "--span"
layers=()
for s in "${screens[@]}"; do
  read -r name w h x y <<<"$s"
  centred "$w" "$h" '#204060' "$work/part-$name.png"
  layers+=("$work/part-$name.png" -geometry "+$x+$y" -composite)
done
convert -size 2400x1200 xc:'#204060' "${layers[@]}" -alpha off PNG24:"$work/expected-span.png"
same_picture "$work/span.png" "$work/expected-span.png" || fail "--span"
echo "ok: --span makes one 2400x1200 wallpaper, each screen's part centred on its own"

# With no desktop of its own the root window gets it: every screen shows the wallpaper (made
# at the primary's size) from its own top-left corner.
"$cli" "$work/p.png" --place center --apply 2>"$work/program.log" || fail "--apply on three screens"
applied="$work/data/ordelux/wallpaper.png"
[ -f "$applied" ] || fail "no file under XDG_DATA_HOME"
convert -size 2400x1200 xc:black \
  \( "$applied" -crop 960x1200+0+0 \) -geometry +0+0 -composite \
  \( "$applied" -crop 640x480+0+0 \) -geometry +960+0 -composite \
  \( "$applied" -crop 800x600+0+0 \) -geometry +1600+300 -composite \
  -alpha off PNG24:"$work/expected-root.png"
import -window root PNG24:"$work/root.png"
same_picture "$work/root.png" "$work/expected-root.png" || fail "the root window on three screens"
echo "ok: --apply puts the wallpaper on each of the three screens of the root window"

"$cli" "$work/p.png" --span --place center --background '#204060' --apply \
  -o "$work/span-applied.png" \
  2>"$work/program.log" || fail "--span --apply"
import -window root PNG24:"$work/root.png"
same_picture "$work/root.png" "$work/expected-span.png" || fail "the spanned root window"
"$probe" dump "$work/pixmap.ppm" || fail "no root pixmap to read"
same_picture "$work/pixmap.ppm" "$work/expected-span.png" || fail "the spanned root pixmap"
echo "ok: --span --apply spans the root window and its pixmap"

# Plasma has no spanning mode: a spanned wallpaper there is refused, the file kept.
set +e
XDG_CURRENT_DESKTOP=KDE "$cli" "$work/p.png" --span --apply -o "$work/kde-span.png" \
  2>"$work/kde.txt"
status=$?
set -e
[ $status = 1 ] && grep -q 'cannot span' "$work/kde.txt" && [ -f "$work/kde-span.png" ] ||
  fail "--span --apply under KDE: exit $status, $(cat "$work/kde.txt")"
echo "ok: --span --apply under KDE Plasma is refused with a message, the file kept"
