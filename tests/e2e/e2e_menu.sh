#!/usr/bin/env bash
# End to end: the program opened with a picture, and the context menu of its surface, in Xvfb
# with openbox and real X input: a right click opens the menu and Escape closes it with nothing
# changed; the screen's own size chosen from the menu gives a wallpaper of the screen's size.
set -euo pipefail
source "$(dirname "$0")/e2e_support.sh"

screen_w=1600
screen_h=1000
start_x "${screen_w}x${screen_h}"

convert -size 300x200 gradient:orange-navy -fill white -draw 'rectangle 10,10 60,40' \
  -alpha off BMP3:"$work/picture.bmp"
convert -size "${screen_w}x${screen_h}" xc:black "$work/picture.bmp" -geometry +0+0 -composite \
  -alpha off "$work/expected.png"

# As a desktop entry starts it, with an option it does not know besides.
"$program" "$work/picture.bmp" --no-such-option >"$work/program.log" 2>&1 &
pids+=($!)
wait_for "the window with the picture's path as caption" 30 bash -c \
  "xdotool search --onlyvisible --name '^$work/picture.bmp\$'"
wid=$(window_named "^$work/picture.bmp\$")
grep -q "unknown option --no-such-option" "$work/program.log" || fail "no word on the unknown option"
echo "ok: opened with a picture, the caption is its path; an unknown option is named and ignored"

# Popup menus are the program's visible windows besides its own.
menu_shown() { xdotool search --onlyvisible --classname ordelux | grep -qvx "$wid"; }
menu_gone() { ! menu_shown; }
settle() { sleep 0.5; }

xdotool windowactivate --sync "$wid" 2>/dev/null || true
# The pointer rests on the surface, away from the controls, for both pictures of the window.
xdotool mousemove --window "$wid" 300 400
settle
import -window "$wid" "$work/before.png"
xdotool click 3
wait_for "the menu after a right click" 10 menu_shown
settle
import -window root "$artifacts/menu.png"
xdotool key Escape
wait_for "the menu to close on Escape" 10 menu_gone
window_as_before() {
  import -window "$wid" "$work/after.png" && same_picture "$work/before.png" "$work/after.png"
}
wait_for "the window as it was before the menu" 10 window_as_before
caption_is "$wid" "$work/picture.bmp" || fail "the caption changed after Escape"
echo "ok: a right click opens the menu, Escape closes it with nothing changed"

xdotool key Menu
wait_for "the menu on the menu key" 10 menu_shown
xdotool key Down Return  # the first entry: this screen's size
wait_for "the menu to close on the choice" 10 menu_gone
settle
xdotool mousemove --window "$wid" 400 12 click 1  # 保存
answer_file_dialog "^名前を付けて保存$" "$work/wall.bmp"
wait_for "the saved wallpaper" 20 test -s "$work/wall.bmp"
size=$(identify -format '%wx%h' "$work/wall.bmp")
[ "$size" = "${screen_w}x${screen_h}" ] || fail "the wallpaper is $size, not the screen's size"
wait_for "the whole wallpaper" 10 same_picture "$work/wall.bmp" "$work/expected.png"
echo "ok: the screen's size from the menu key's menu gives a ${screen_w}x${screen_h} wallpaper"
echo "e2e_menu: 3 passed, 0 failed"
