#!/usr/bin/env bash
# The window under a headless sway whose output changes its scale while the window is open:
# a checkerboard of single dots stays one dot per screen pixel at scale 1, after a change to 2
# and back. Then the number pad as Wayland delivers it (KP_1 as a plain 1 with its keysym)
# picks the guide colour in the adjustment mode, and the top row's 1 does not.
set -euo pipefail
source "$(dirname "$0")/e2e_support.sh"
source "$(dirname "$0")/sway_support.sh"
command -v wtype >/dev/null || { echo "skipped: wtype is not installed"; exit 77; }
fail() {
  echo "E2E FAILED: $*"
  grim "$artifacts/failure.png" 2>/dev/null && echo "screenshot: $artifacts/failure.png"
  echo "---- program output ----"; cat "$work/program.log" 2>/dev/null || true
  keep=1
  exit 1
}

cat >"$work/sway.conf" <<'CONF'
output HEADLESS-1 resolution 1280x1024 position 0 0 scale 1
default_border none
default_floating_border none
CONF
start_headless_sway "$work/sway.conf"
wait_for "the output" 20 bash -c "grim - | identify -format %wx%h - | grep -qx 1280x1024"

# Dots alternating black and white, covering what is compared below at scale 2 and leaving the
# frame's right part (the guide colour) free.
convert -size 2x2 xc:white -fill black -draw 'point 0,0' -draw 'point 1,1' -write mpr:dots +delete \
  -size 400x720 tile:mpr:dots -alpha off BMP3:"$work/dots.bmp"

QT_QPA_PLATFORM=wayland "$program" "$work/dots.bmp" >"$work/program.log" 2>&1 &
pids+=($!)

window_at() {  # the window's logical x y, found by the caption that names the picture
  swaymsg -t get_tree -r | python3 -c '
import json, sys
def walk(n):
    if n.get("name") == sys.argv[1] and n.get("pid"):
        print(n["rect"]["x"], n["rect"]["y"]); sys.exit(0)
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        walk(c)
walk(json.load(sys.stdin)); sys.exit(1)' "$work/dots.bmp"
}
wait_for "the window with the picture" 30 window_at

# Below the controls (logical y 260 on), 200 x 100 logical: scale times as many screen pixels,
# each the picture's dot at the same device position of the window.
dots_exact() {  # scale
  local wx wy
  read -r wx wy < <(window_at) || return 1
  grim -s "$1" -g "$wx,$((wy + 260)) 200x100" "$work/shown.png" || return 1
  convert "$work/dots.bmp" -crop "$((200 * $1))x$((100 * $1))+0+$((260 * $1))" +repage \
    "$work/expected.png"
  same_picture "$work/shown.png" "$work/expected.png"
}
wait_for "one dot per pixel at scale 1" 20 dots_exact 1
echo "ok: at scale 1 every dot of the checkerboard is one screen pixel"
swaymsg output HEADLESS-1 scale 2 >/dev/null
wait_for "one dot per pixel after the change to scale 2" 20 dots_exact 2
grim "$artifacts/sway-scale-2.png"
echo "ok: after the output's scale changes to 2 the dots are still one screen pixel each"
swaymsg output HEADLESS-1 scale 1 >/dev/null
wait_for "one dot per pixel back at scale 1" 20 dots_exact 1
echo "ok: and again back at scale 1"

# The adjustment mode through its button (logical 76,132 of the window), by sway's virtual
# pointer; at scale 1 full screen shows the preview pixel for pixel, and the frame right of the
# picture has the guide colour, black at first.
read -r wx wy < <(window_at)
full_screen() {
  swaymsg -t get_tree -r | python3 -c '
import json, sys
def walk(n):
    if n.get("pid") and n.get("fullscreen_mode", 0): sys.exit(0)
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        walk(c)
walk(json.load(sys.stdin)); sys.exit(1)'
}
frame_colour_is() { grim -g "700,300 1x1" - | convert - -format '%[pixel:p{0,0}]' info: | grep -qx "$1"; }
for attempt in 1 2 3; do
  python3 "$(dirname "$0")/wayland_click.py" $((wx + 76)) $((wy + 132)) 1280 1024 || true
  for _ in $(seq 25); do full_screen && break 2; sleep 0.2; done
done
full_screen || fail "the adjustment mode did not go full screen"
frame_colour_is 'srgb(0,0,0)' || fail "the guide colour is not black at first"
# Held a moment: the mode reads the keys once per pass. wtype's keyboard is made anew by each
# run, so each run first gives the window a moment to take it.
wtype -s 1000 -P 1 -s 300 -p 1
sleep 0.5
frame_colour_is 'srgb(0,0,0)' || fail "the top row's 1 changed the guide colour"
for attempt in 1 2 3; do
  wtype -s 1000 -P KP_1 -s 300 -p KP_1
  for _ in $(seq 15); do frame_colour_is 'srgb(255,0,0)' && break 2; sleep 0.2; done
done
frame_colour_is 'srgb(255,0,0)' || fail "the number pad's 1 did not make the guide red"
grim "$artifacts/sway-keypad-red.png"
echo "ok: under Wayland the number pad's 1 picks red, the top row's 1 nothing"
for attempt in 1 2 3; do
  wtype -s 1000 -P Escape -s 300 -p Escape
  for _ in $(seq 25); do full_screen || break 2; sleep 0.2; done
done
full_screen && fail "Escape did not leave the adjustment mode"
echo "ok: Escape returns"
