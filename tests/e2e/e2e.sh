#!/usr/bin/env bash
# End to end: the real program in Xvfb with openbox, driven by real X input from xdotool.
# Loads a picture through the real open dialog, centres it, saves through the real save dialog,
# answers the real overwrite question, adjusts in the full-screen mode with real keys, and
# compares every saved BMP pixel by pixel with the wallpaper ImageMagick composes.
set -euo pipefail

program=$(realpath "$1")
work=$(mktemp -d /tmp/ordelux-e2e.XXXXXX)
artifacts=${E2E_ARTIFACTS:-$work/artifacts}
mkdir -p "$artifacts"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ "${keep:-0}" = 1 ] || rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "E2E FAILED: $*"
  import -window root "$artifacts/failure.png" 2>/dev/null && echo "screenshot: $artifacts/failure.png"
  echo "---- program output ----"; cat "$work/program.log" 2>/dev/null || true
  keep=1
  exit 1
}

. "$(dirname "$0")/../common/wait_for.sh"

# A free display number, and the X server on it.
display=
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
[ -n "$display" ] || fail "no free X display"
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":$display"
wait_for "the X server" 20 xdpyinfo
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for "the window manager" 20 bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'

# A picture and the wallpapers it must give.
convert -size 300x200 gradient:orange-navy -fill white -draw 'rectangle 10,10 60,40' \
  -alpha off BMP3:"$work/picture.bmp"
expected() {  # x y out
  convert -size 1024x768 xc:black "$work/picture.bmp" -geometry "+$1+$2" -composite \
    -alpha off "$3"
}
expected 362 284 "$work/centred.png"
expected 362 255 "$work/lifted.png"
same_picture() {  # a b
  local differing
  differing=$(compare -metric AE "$1" "$2" null: 2>&1) || true
  [ "$differing" = "0" ]
}

"$program" >"$work/program.log" 2>&1 &
pids+=($!)

window_named() { xdotool search --onlyvisible --name "$1" | head -n 1; }
wait_for "the window ORDELUX" 30 bash -c "xdotool search --onlyvisible --name '^ORDELUX\$'"
wid=$(window_named '^ORDELUX$')
[ "$(xdotool getwindowname "$wid")" = "ORDELUX" ] || fail "caption at start is not ORDELUX"
echo "ok: the window opens with the caption ORDELUX"

# Control centres, in the window's own pixels (surface units / 15).
click_at() { xdotool mousemove --window "$wid" "$1" "$2" click 1; }
click_load() { click_at 280 12; }
click_save() { click_at 400 12; }
click_centre() { click_at 124 100; }
click_taskbar() { click_at 216 100; }
click_adjust() { click_at 76 132; }

# Types a path into the file dialog that has just opened, and confirms it.
answer_file_dialog() {  # title path
  wait_for "the $1 dialog" 20 bash -c "xdotool search --onlyvisible --name '$1'"
  local dialog; dialog=$(window_named "$1")
  xdotool windowactivate --sync "$dialog" 2>/dev/null || true
  sleep 0.3
  xdotool type --delay 10 "$2"
  sleep 0.5
  xdotool key Return
  # A completion list may take the first Return; confirm until the dialog has gone.
  local deadline=$((SECONDS + 20))
  while xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || fail "the $1 dialog did not take the path"
    sleep 1
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || break
    xdotool windowactivate --sync "$dialog" 2>/dev/null || true
    xdotool key Return
  done
}

# Answers the overwrite question with its default button, Yes.
answer_overwrite_yes() {
  wait_for "the overwrite question" 20 bash -c "xdotool search --onlyvisible --name '^保存\$'"
  local question; question=$(window_named '^保存$')
  xdotool windowactivate --sync "$question" 2>/dev/null || true
  sleep 0.3
  xdotool key Return
}

click_load
answer_file_dialog "^Open$" "$work/picture.bmp"
wait_for "the caption to become the path" 20 bash -c \
  "[ \"\$(xdotool getwindowname $wid)\" = '$work/picture.bmp' ]"
import -window root "$artifacts/after-load.png"
echo "ok: loading through the typed path sets the caption to the path"

click_centre
sleep 0.3
click_save
answer_file_dialog "^Save As$" "$work/wall.bmp"
wait_for "the saved wallpaper" 20 test -s "$work/wall.bmp"
wait_for "the centred wallpaper" 10 same_picture "$work/wall.bmp" "$work/centred.png"
echo "ok: the centred wallpaper is saved pixel for pixel"

click_taskbar
sleep 0.3
click_save
answer_file_dialog "^Save As$" "$work/wall.bmp"
answer_overwrite_yes
wait_for "the lifted wallpaper" 20 same_picture "$work/wall.bmp" "$work/lifted.png"
echo "ok: the overwrite question answered Yes replaces the file"

# The adjustment mode: full screen, Home centres, number-pad 3 makes the frame blue.
xdotool key Num_Lock
click_adjust
wait_for "full screen" 20 bash -c "xprop -id $wid _NET_WM_STATE | grep -q FULLSCREEN"
sleep 0.5
xdotool key Home
sleep 0.3
xdotool key KP_3
frame_is_blue() {
  import -window root "$work/mode.png" &&
    [ "$(convert "$work/mode.png" -format '%[pixel:p{100,20}]' info:)" = "srgb(0,0,255)" ]
}
wait_for "the blue frame of number-pad 3 on the full screen" 10 frame_is_blue
cp "$work/mode.png" "$artifacts/adjustment-mode.png"
xdotool key Escape
wait_for "the caption after leaving the mode" 20 bash -c \
  "[ \"\$(xdotool getwindowname $wid)\" = '$work/picture.bmp' ]"
wait_for "the normal window" 20 bash -c "! xprop -id $wid _NET_WM_STATE | grep -q FULLSCREEN"
echo "ok: the adjustment mode takes the screen, centres with Home and returns with Escape"

click_save
answer_file_dialog "^Save As$" "$work/wall.bmp"
answer_overwrite_yes
wait_for "the centred wallpaper after the mode" 20 same_picture "$work/wall.bmp" "$work/centred.png"
echo "ok: the wallpaper saved after the mode shows the centred picture"
echo "e2e: 6 passed, 0 failed"
