#!/usr/bin/env bash
# The window program ends like a Qt program: opened with a picture in Xvfb with openbox, it is
# stretched (work on a worker thread), centred and saved through the real save dialog, and then
# ended by the exit button or by the window manager's close. The window closes, the program
# ends with 0, and in the sanitizer build LeakSanitizer, run at that end, finds nothing of ours.
# exit.sh PROGRAM button|close [sanitized]
set -euo pipefail
source "$(dirname "$0")/../e2e/e2e_support.sh"
way=$2
sanitized=${3:-}
# The sanitizer's exit statistics are printed by a handler of the process's ordinary end, which
# an immediate end (_Exit) would skip, leak check included.
[ -z "$sanitized" ] || export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}:atexit=1"
start_x 1280x1024

convert -size 300x200 gradient:orange-navy -alpha off BMP3:"$work/picture.bmp"

"$program" "$work/picture.bmp" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=($program_pid)
wait_for "the window with the picture's path as caption" 90 bash -c \
  "xdotool search --onlyvisible --name '^$work/picture.bmp\$'"
wid=$(window_named "^$work/picture.bmp\$")

click_at() { xdotool mousemove --window "$wid" "$1" "$2" click 1; }
xdotool windowactivate --sync "$wid" 2>/dev/null || true
click_at 64 188   # 画面サイズに調整: the stretch
sleep 1
click_at 124 100  # 中央調整
sleep 0.5
click_at 400 12   # 保存
answer_file_dialog "^名前を付けて保存$" "$work/wall.bmp"
wait_for "the saved wallpaper" 60 test -s "$work/wall.bmp"
[ "$(identify -format '%wx%h' "$work/wall.bmp")" = "1024x768" ] || fail "the wallpaper is not 1024x768"
# Stretched: the picture reaches the far corner, which the 300 x 200 one centred would leave black.
[ "$(convert "$work/wall.bmp" -format '%[pixel:p{1010,760}]' info:)" != "srgb(0,0,0)" ] ||
  fail "the saved wallpaper is not the stretched picture"
echo "ok: stretched, centred and saved"

case $way in
  button) click_at 164 12 ;;  # 終了
  close) wmctrl -i -c "$wid" ;;
  *) fail "no such way to end: $way" ;;
esac
wait_for "the window to close" 20 bash -c "! xdotool search --onlyvisible --name '^$work/picture.bmp\$'"
wait_for "the program to end" 90 bash -c "! kill -0 $program_pid"
status=0
wait "$program_pid" || status=$?
[ "$status" = 0 ] || fail "the program ended with $status"
if grep -q "Sanitizer: \|ERROR: " "$work/program.log"; then fail "a sanitizer reported at the end"; fi
if [ -n "$sanitized" ]; then
  grep -q "AddressSanitizer exit stats" "$work/program.log" ||
    fail "the program did not end through its ordinary end: no exit statistics"
fi
echo "ok: the $way ends the program with 0, nothing reported at its end"
