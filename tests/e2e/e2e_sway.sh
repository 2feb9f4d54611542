#!/usr/bin/env bash
# The window under a real headless sway through Qt's Wayland platform: its app id is the
# desktop entry's name, a picture loads through the real open dialog (typed into with wtype),
# the centred wallpaper saves through the real save dialog, and the adjustment mode goes full
# screen, takes real keys and comes back. Clicks are sway's own seat cursor; every look is grim's.
set -euo pipefail
source "$(dirname "$0")/e2e_support.sh"
source "$(dirname "$0")/sway_support.sh"
app_id=$2
command -v wtype >/dev/null || { echo "skipped: wtype is not installed"; exit 77; }
# wtype's keyboard is the seat's only one, made anew by each run: the window is given a moment
# to take it before the first key.
keys() { wtype -s 1000 "$@"; }
fail() {
  echo "E2E FAILED: $*"
  grim "$artifacts/failure.png" 2>/dev/null && echo "screenshot: $artifacts/failure.png"
  echo "---- program output ----"; cat "$work/program.log" 2>/dev/null || true
  keep=1
  exit 1
}

cat >"$work/sway.conf" <<'CONF'
output HEADLESS-1 resolution 1280x1024 position 0 0
default_border none
default_floating_border none
CONF
start_headless_sway "$work/sway.conf"
wait_for "the output" 20 bash -c "grim - | identify -format %wx%h - | grep -qx 1280x1024"
echo "ok: headless sway with one output of 1280x1024"

convert -size 300x200 gradient:orange-navy -fill white -draw 'rectangle 10,10 60,40' \
  -alpha off BMP3:"$work/picture.bmp"
convert -size 1024x768 xc:black "$work/picture.bmp" -geometry +362+284 -composite \
  -alpha off "$work/centred.png"

QT_QPA_PLATFORM=wayland "$program" >"$work/program.log" 2>&1 &
pids+=($!)

# The windows sway knows: "app_id|name|x|y|fullscreen" per line.
windows() {
  swaymsg -t get_tree -r | python3 -c '
import json, sys
def walk(n):
    if n.get("type") in ("con", "floating_con") and n.get("pid"):
        r = n["rect"]
        print("%s|%s|%d|%d|%d" % (n.get("app_id"), n.get("name"), r["x"], r["y"], n.get("fullscreen_mode", 0)))
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        walk(c)
walk(json.load(sys.stdin))'
}
window_named() { windows | awk -F'|' -v n="$1" '$2 == n'; }
# The window's "fullscreen" flag, whatever its caption.
full_screen_is() { windows | awk -F'|' -v id="$app_id" '$1 == id {print $5}' | grep -qx "$1"; }
wait_for "the window ORDELUX" 30 bash -c "$(declare -f windows window_named); window_named ORDELUX | grep -q ."
IFS='|' read -r id _ wx wy _ <<<"$(window_named ORDELUX)"
[ "$id" = "$app_id" ] || fail "the window's app id is $id, not $app_id"
echo "ok: the window's app id is $id, the desktop entry's name"

# A headless sway has no pointer: a virtual one clicks, at a place of the 1280 x 1024 layout.
click_at() {  # x y within the window
  python3 "$(dirname "$0")/wayland_click.py" $((wx + $1)) $((wy + $2)) 1280 1024 ||
    fail "the virtual pointer did not click"
}
# Clicks until what the click brings about is there: a click made before the window took the
# new pointer is lost on a busy machine.
click_until() {  # x y condition...
  local x=$1 y=$2 attempt
  shift 2
  for attempt in 1 2 3; do
    click_at "$x" "$y"
    local deadline=$((SECONDS + 8))
    until "$@" >/dev/null 2>&1; do
      [ $SECONDS -lt $deadline ] || continue 2
      sleep 0.2
    done
    return 0
  done
  fail "clicking at $x,$y did not bring about: $*"
}
dialog_open() { window_named "$1" | grep -q .; }
# The preview shows the picture centred: its pixel at 600,400 is the picture's 238,116.
preview_centred() {
  grim -g "$((wx + 600)),$((wy + 400)) 1x1" "$work/dot.png" &&
    [ "$(convert "$work/dot.png" -format '%[pixel:p{0,0}]' info:)" = \
      "$(convert "$work/picture.bmp" -format '%[pixel:p{238,116}]' info:)" ]
}
preview_at_top_left() { ! preview_centred; }
# Types a path into the dialog of that title once sway shows it, and confirms it.
answer_dialog() {  # title path
  wait_for "the $1 dialog" 20 bash -c "$(declare -f windows window_named); window_named '$1' | grep -q ."
  sleep 0.5
  keys "$2"
  sleep 0.3
  keys -k Return
  # A key lost on a busy machine leaves the dialog (and perhaps its "not found" box): the box
  # is closed, the name typed again over the old one.
  local deadline=$((SECONDS + 40))
  while sleep 1 && window_named "$1" | grep -q .; do
    [ $SECONDS -lt $deadline ] || fail "the $1 dialog did not take the path"
    # The box has the dialog's title: two windows of that name.
    [ "$(window_named "$1" | wc -l)" -lt 2 ] || { keys -k Return; sleep 1; }
    window_named "$1" | grep -q . || break
    keys -M ctrl a -m ctrl "$2" -k Return
  done
}

click_until 280 12 dialog_open 開く
answer_dialog 開く "$work/picture.bmp"
wait_for "the caption to become the path" 20 bash -c \
  "$(declare -f windows window_named); window_named '$work/picture.bmp' | grep -q ."
grim "$artifacts/sway-window-loaded.png"
echo "ok: loading through the typed path sets the caption to the path"

click_until 124 100 preview_centred
click_until 400 12 dialog_open 名前を付けて保存
answer_dialog 名前を付けて保存 "$work/wall.bmp"
wait_for "the centred wallpaper" 20 same_picture "$work/wall.bmp" "$work/centred.png"
echo "ok: the centred wallpaper is saved pixel for pixel"

# The adjustment mode: from the top-left, full screen, Home centres, Escape returns; the
# wallpaper saved then is the centred one again.
click_until 44 100 preview_at_top_left
click_until 76 132 full_screen_is 1
sleep 0.5
# Held a moment: the mode reads the keys once per pass.
picture_centred() {
  grim "$work/mode.png" &&
    [ "$(convert "$work/mode.png" -format '%[pixel:p{362,284}] %[pixel:p{361,283}]' info:)" = "srgb(255,165,0) srgb(0,0,0)" ]
}
for attempt in 1 2 3; do
  keys -P Home -s 300 -p Home
  for _ in $(seq 25); do picture_centred && break 2; sleep 0.2; done
done
picture_centred || fail "Home did not centre the picture on the full screen"
cp "$work/mode.png" "$artifacts/sway-adjustment-mode.png"
for attempt in 1 2 3; do
  keys -P Escape -s 300 -p Escape
  for _ in $(seq 25); do full_screen_is 0 && break 2; sleep 0.2; done
done
wait_for "the normal window" 10 full_screen_is 0
wait_for "the caption after leaving the mode" 20 bash -c \
  "$(declare -f windows window_named); window_named '$work/picture.bmp' | grep -q ."
click_until 400 12 dialog_open 名前を付けて保存
answer_dialog 名前を付けて保存 "$work/adjusted.bmp"
wait_for "the adjusted wallpaper" 20 same_picture "$work/adjusted.bmp" "$work/centred.png"
grim "$artifacts/sway-window-after.png"
echo "ok: the adjustment mode goes full screen, Home centres the picture, Escape returns"
