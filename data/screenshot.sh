#!/usr/bin/env bash
# Makes the software centres' screenshot from a real run: the built window under Xvfb with a
# picture loaded, captured as PNG. screenshot.sh PROGRAM OUTPUT.png
# A machine without the tools, or a run that fails, only says so: the build goes on without it.
set -uo pipefail
program=$1 output=$2
rm -f "$output"

skip() {
  echo "screenshot not made: $*"
  exit 0
}
for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

work=$(mktemp -d /tmp/ordelux-screenshot.XXXXXX)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Polls a command for up to the given seconds.
within() {  # seconds command...
  local deadline=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
within 20 test -s "$work/display" || skip "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"

# An evening landscape, drawn here so that the picture is the same on every machine.
picture="$work/evening.png"
convert -size 760x480 gradient:'#1d3557-#f4a261' \
  -fill '#ffd166' -draw 'circle 520,250 520,305' \
  -fill '#2a9d8f' -draw 'polygon 0,480 0,360 170,290 330,380 520,310 760,390 760,480' \
  -fill '#264653' -draw 'polygon 0,480 0,420 260,370 470,440 760,410 760,480' \
  "$picture" || skip "the picture could not be drawn"

LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb "$program" "$picture" >"$work/program.log" 2>&1 &
pids+=($!)
captioned() {
  local wid
  for wid in $(xdotool search --onlyvisible --name evening 2>/dev/null); do
    [ "$(xdotool getwindowname "$wid")" = "$picture" ] && { window=$wid; return 0; }
  done
  return 1
}
window=
within 30 captioned || { cat "$work/program.log"; skip "the window did not show the picture"; }
# The load has painted once the caption is set; let the last paint reach the server.
sleep 0.5
import -window "$window" "$work/shot.png" && mv "$work/shot.png" "$output" ||
  skip "the window could not be captured"
echo "screenshot: $output"
