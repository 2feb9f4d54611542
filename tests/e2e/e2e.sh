#!/usr/bin/env bash
# End to end: the real program in Xvfb with openbox, driven by real X input from xdotool.
# Checks what the window asks of the window manager (its frame, its minimum, its place), loads a
# picture through the real open dialog, centres it, saves through the real save dialog, answers
# the real overwrite question, adjusts in the full-screen mode with real keys, follows a maximise
# of the window manager, ends on the window manager's close, and compares every saved BMP pixel
# by pixel with the wallpaper ImageMagick composes. The dialogs are found by their Japanese titles.
set -euo pipefail
source "$(dirname "$0")/e2e_support.sh"
start_x 1280x1024

# A picture and the wallpapers it must give.
convert -size 300x200 gradient:orange-navy -fill white -draw 'rectangle 10,10 60,40' \
  -alpha off BMP3:"$work/picture.bmp"
expected() {  # x y out
  convert -size 1024x768 xc:black "$work/picture.bmp" -geometry "+$1+$2" -composite \
    -alpha off "$3"
}
expected 362 284 "$work/centred.png"
expected 362 255 "$work/lifted.png"

"$program" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=($program_pid)

wait_for "the window ORDELUX" 30 bash -c "xdotool search --onlyvisible --name '^ORDELUX\$'"
wid=$(window_named '^ORDELUX$')
[ "$(xdotool getwindowname "$wid")" = "ORDELUX" ] || fail "caption at start is not ORDELUX"
echo "ok: the window opens with the caption ORDELUX"

# The frame the window manager put around a window: "left right top bottom".
extents_of() { xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ' ' | tr ',' ' '; }
# The outer rectangle of a window, frame included: "x y width height".
outer_of() {
  local l r t b
  read -r l r t b <<<"$(extents_of "$1")" || return 1
  xwininfo -id "$1" | awk -v l="$l" -v r="$r" -v t="$t" -v b="$b" '
    /Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
    /Width:/ {w = $NF} /Height:/ {h = $NF}
    END {print x - l, y - t, w + l + r, h + t + b}'
}
outer_is() { [ "$(outer_of "$1")" = "$2" ]; }
# 640 x 480 with the frame, in the middle of the 1280 x 1024 screen.
wait_for "the window framed at 640 x 480 in the screen's centre" 20 outer_is "$wid" "320 272 640 480"
echo "ok: the window is 640 x 480 with its frame, centred"

# The window manager knows the minimum: what the frame leaves of 640 x 480 for the inside.
minimum_told() {
  local l r t b
  read -r l r t b <<<"$(extents_of "$wid")"
  xprop -id "$wid" WM_NORMAL_HINTS | grep -q "minimum size: $((640 - l - r)) by $((480 - t - b))\$"
}
minimum_told || fail "WM_NORMAL_HINTS do not hold the minimum: $(xprop -id "$wid" WM_NORMAL_HINTS)"
echo "ok: the window manager is told the minimum size"

# Motif hints: moving and resizing only; a border, resize handles and a title, no buttons.
motif_asked() { xprop -id "$wid" _MOTIF_WM_HINTS | grep -q '= 0x3, 0x6, 0xe, 0x0, 0x0'; }
motif_asked || fail "the frame is not asked without buttons: $(xprop -id "$wid" _MOTIF_WM_HINTS)"
echo "ok: a title bar and a border without buttons are asked for"

# Control centres, in the window's own pixels (surface units / 15).
click_at() { xdotool mousemove --window "$wid" "$1" "$2" click 1; }
click_load() { click_at 280 12; }
click_save() { click_at 400 12; }
click_centre() { click_at 124 100; }
click_taskbar() { click_at 216 100; }
click_adjust() { click_at 76 132; }

# Answers the overwrite question with its default button, Yes; with an argument, a screenshot
# of the question is left there.
answer_overwrite_yes() {  # [screenshot]
  wait_for "the overwrite question" 20 bash -c "xdotool search --onlyvisible --name '^保存\$'"
  local question; question=$(window_named '^保存$')
  xdotool windowactivate --sync "$question" 2>/dev/null || true
  sleep 0.3
  [ -z "${1:-}" ] || import -window root "$1"
  xdotool key Return
}

click_load
answer_file_dialog "^開く$" "$work/picture.bmp"
wait_for "the caption to become the path" 20 bash -c \
  "[ \"\$(xdotool getwindowname $wid)\" = '$work/picture.bmp' ]"
import -window root "$artifacts/after-load.png"
echo "ok: loading through the typed path sets the caption to the path"

click_centre
sleep 0.3
click_save
answer_file_dialog "^名前を付けて保存$" "$work/wall.bmp"
wait_for "the saved wallpaper" 20 test -s "$work/wall.bmp"
wait_for "the centred wallpaper" 10 same_picture "$work/wall.bmp" "$work/centred.png"
echo "ok: the centred wallpaper is saved pixel for pixel"

click_taskbar
sleep 0.3
click_save
answer_file_dialog "^名前を付けて保存$" "$work/wall.bmp" "$artifacts/save-dialog.png"
answer_overwrite_yes "$artifacts/overwrite-question.png"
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
motif_asked || fail "the full screen took the frame's hints: $(xprop -id "$wid" _MOTIF_WM_HINTS)"
echo "ok: the adjustment mode takes the screen, centres with Home and returns with Escape"

click_save
answer_file_dialog "^名前を付けて保存$" "$work/wall.bmp"
answer_overwrite_yes
wait_for "the centred wallpaper after the mode" 20 same_picture "$work/wall.bmp" "$work/centred.png"
echo "ok: the wallpaper saved after the mode shows the centred picture"

# Command11 as shown, with the pointer away from it, once two looks agree.
click_maximise() { click_at 52 12; }
shoot_command11() { import -window "$wid" -crop 105x25+0+0 +repage "$1"; }
steady_command11() {  # out
  xdotool mousemove --window "$wid" 600 400
  shoot_command11 "$work/look1.png" && sleep 0.1 && shoot_command11 "$1" &&
    same_picture "$work/look1.png" "$1"
}
command11_shows() { steady_command11 "$work/now.png" && same_picture "$work/now.png" "$1"; }
maximised() { xprop -id "$wid" _NET_WM_STATE | grep -q MAXIMIZED_VERT; }
wait_for "Command11 at rest" 10 steady_command11 "$work/caption-maximise.png"
click_maximise
wait_for "the maximise of Command11" 20 maximised
wait_for "Command11 at rest when maximised" 10 steady_command11 "$work/caption-normal.png"
same_picture "$work/caption-maximise.png" "$work/caption-normal.png" &&
  fail "Command11 reads the same when the window is maximised"
click_maximise
wait_for "the restore of Command11" 20 bash -c "! xprop -id $wid _NET_WM_STATE | grep -q MAXIMIZED"
# The window manager maximises and restores: Command11 names what its next click will do.
wmctrl -i -r "$wid" -b add,maximized_vert,maximized_horz
wait_for "the window manager's maximise" 20 maximised
wait_for "Command11 to read 標準 after the window manager's maximise" 10 \
  command11_shows "$work/caption-normal.png"
click_maximise
wait_for "Command11 to restore what the window manager maximised" 20 \
  bash -c "! xprop -id $wid _NET_WM_STATE | grep -q MAXIMIZED"
wait_for "Command11 to read 最大化 again" 10 command11_shows "$work/caption-maximise.png"
wmctrl -i -r "$wid" -b add,maximized_vert,maximized_horz
wait_for "the window manager's second maximise" 20 maximised
wmctrl -i -r "$wid" -b remove,maximized_vert,maximized_horz
wait_for "the window manager's restore" 20 bash -c "! xprop -id $wid _NET_WM_STATE | grep -q MAXIMIZED"
wait_for "Command11 to read 最大化 after the window manager's restore" 10 \
  command11_shows "$work/caption-maximise.png"
echo "ok: Command11's caption follows a maximise and a restore of the window manager"

# A close offered by the window manager ends the program, like the exit button.
wmctrl -i -c "$wid"
wait_for "the program to end on the window manager's close" 20 bash -c "! kill -0 $program_pid"
echo "ok: the window manager's close ends the program"

# A move the user makes as soon as the window shows is not undone by a later centring.
"$program" >"$work/program2.log" 2>&1 &
program_pid=$!
pids+=($program_pid)
wait_for "the window ORDELUX again" 30 bash -c "xdotool search --onlyvisible --name '^ORDELUX\$'"
wid=$(window_named '^ORDELUX$')
# Framed and centred first, so that the move is the user's and comes last; at once after that.
wait_for "the second window framed and centred" 20 outer_is "$wid" "320 272 640 480"
xdotool windowmove "$wid" 40 50
left_edge_below() { [ "$(outer_of "$wid" | cut -d' ' -f1)" -lt "$1" ]; }
wait_for "the user's move" 10 left_edge_below 200
for _ in $(seq 15); do  # watched for a second and a half
  left_edge_below 200 || fail "the user's move was undone: $(outer_of "$wid")"
  sleep 0.1
done
wmctrl -i -c "$wid"
wait_for "the second program to end" 20 bash -c "! kill -0 $program_pid"
echo "ok: a move right after the start stays"
echo "e2e: 12 passed, 0 failed"
