#!/usr/bin/env bash
# ordelux-cli --apply on a real headless sway with two outputs (one at a scale of 200 %, and
# sway's own background from its config): a picture per output through swaybg, each output read
# back with grim and compared with the wallpaper made for it; a second --apply never shows the
# bare desktop; the outputs' count against the pictures'; --lock-screen; --desktop; racing
# applies; sway's own backgrounds shown again once ours end.
set -euo pipefail
# program (ordelux-cli), work, artifacts, fail, wait_for, same_picture, stop_swaybgs
source "$(dirname "$0")/../e2e/e2e_support.sh"
cli=$program
command -v swaybg >/dev/null || { echo "skipped: swaybg is not installed"; exit 77; }
fail() {
  echo "SWAY TEST FAILED: $*"
  echo "---- program output ----"; cat "$work/program.log" 2>/dev/null || true
  echo "---- sway ----"; tail -n 20 "$work/sway.log" 2>/dev/null || true
  exit 1
}

export XDG_DATA_HOME="$work/data"
# start_headless_sway CONFIG
source "$(dirname "$0")/../e2e/sway_support.sh"
convert -size 400x300 xc:'#c03030' -alpha off PNG24:"$work/sway-own.png"
chmod a+r "$work/sway-own.png"
cat >"$work/sway.conf" <<CONF
output * bg $work/sway-own.png fill
output HEADLESS-1 resolution 800x600 position 0 0
output HEADLESS-2 resolution 1280x720 position 800 0 scale 2
CONF
start_headless_sway "$work/sway.conf"
swaymsg create_output >/dev/null
outputs_ready() {
  [ "$(swaymsg -t get_outputs -r | grep -c '"active": true')" = 2 ] &&
    grim -o HEADLESS-2 - | identify -format %wx%h - | grep -qx 1280x720
}
wait_for "two outputs" 20 outputs_ready
echo "ok: headless sway with HEADLESS-1 (800x600) and HEADLESS-2 (1280x720 at 200 %)"

trap 'stop_swaybgs; cleanup' EXIT

convert -size 300x200 gradient:orange-navy -fill white -draw 'rectangle 10,10 60,40' \
  -alpha off PNG24:"$work/a.png"
convert -size 200x300 gradient:lime-purple -fill black -draw 'circle 100,150 100,190' \
  -alpha off PNG24:"$work/b.png"
applied="$work/data/ordelux"
shows() {  # OUTPUT FILE [SCREENSHOT]: the output, read back, is the file
  local shot=${3:-$work/shot-$1.png}
  grim -o "$1" "$shot" && same_picture "$shot" "$2"
}

# Two pictures, two outputs: from the left, one each, each at its output's physical size.
"$cli" "$work/a.png" "$work/b.png" --fill --size screens --apply 2>"$work/program.log" ||
  fail "--size screens --apply with two pictures"
[ "$(identify -format %wx%h "$applied/wallpaper-HEADLESS-1.png")" = 800x600 ] || fail "size of HEADLESS-1's"
[ "$(identify -format %wx%h "$applied/wallpaper-HEADLESS-2.png")" = 1280x720 ] || fail "size of HEADLESS-2's"
convert "$work/a.png" -resize 800x600^ -gravity center -extent 800x600 "$work/rough-1.png"
[ "$(compare -metric RMSE "$work/rough-1.png" "$applied/wallpaper-HEADLESS-1.png" null: 2>&1 |
  sed 's/.*(\(.*\))/\1/' | awk '{print ($1 < 0.05)}')" = 1 ] || fail "HEADLESS-1 did not get the first picture"
wait_for "HEADLESS-1 to show its wallpaper" 10 shows HEADLESS-1 "$applied/wallpaper-HEADLESS-1.png"
wait_for "HEADLESS-2 to show its wallpaper" 10 shows HEADLESS-2 "$applied/wallpaper-HEADLESS-2.png"
cp "$work/shot-HEADLESS-1.png" "$artifacts/sway-HEADLESS-1.png"
cp "$work/shot-HEADLESS-2.png" "$artifacts/sway-HEADLESS-2.png"
echo "ok: each output shows, pixel for pixel, the wallpaper made for it (above sway's own background)"

# One swaybg per output, recorded, in a session of its own, with nothing of ours open.
for output in HEADLESS-1 HEADLESS-2; do
  read -r pid _ <"$XDG_RUNTIME_DIR/ordelux/swaybg-$output.pid" || fail "no record for $output"
  [ "$(cat /proc/"$pid"/comm)" = swaybg ] || fail "$pid is not a swaybg"
  tr '\0' ' ' </proc/"$pid"/cmdline | grep -q -- "-o $output -i $applied/wallpaper-$output.png -m fill" ||
    fail "swaybg $pid: $(tr '\0' ' ' </proc/"$pid"/cmdline)"
  [ "$(ps -o sid= -p "$pid" | tr -d ' ')" != "$(ps -o sid= -p $$ | tr -d ' ')" ] || fail "swaybg in our session"
  # Its standard ones on /dev/null; beyond them only what it opened itself (its sockets).
  for fd in 0 1 2; do [ "$(readlink /proc/"$pid"/fd/$fd)" = /dev/null ] || fail "swaybg's descriptor $fd"; done
  held=$(for fd in /proc/"$pid"/fd/*; do readlink "$fd"; done | grep -v -e '^/dev/null$' -e '^socket:' -e '^anon_inode:' || true)
  [ -z "$held" ] || fail "swaybg $pid holds $held"
  eval "first_$(tr - _ <<<"$output")=$pid"
done
echo "ok: one swaybg per output ($first_HEADLESS_1, $first_HEADLESS_2), recorded, detached"

# Again with the pictures the other way round, while HEADLESS-1 is read back over and over:
# every look shows the old wallpaper or the new one, never the bare desktop.
cp "$applied/wallpaper-HEADLESS-1.png" "$work/old-1.png"
(
  i=0
  while [ ! -f "$work/stop" ]; do grim -o HEADLESS-1 "$work/look-$i.png" 2>/dev/null || true; i=$((i + 1)); done
) &
looker=$!
sleep 0.5
"$cli" "$work/b.png" "$work/a.png" --fill --size screens --apply 2>"$work/program.log" ||
  fail "the second --apply"
sleep 0.5
touch "$work/stop"
wait "$looker"
looks=0
for look in "$work"/look-*.png; do
  [ -s "$look" ] || continue
  looks=$((looks + 1))
  same_picture "$look" "$work/old-1.png" || same_picture "$look" "$applied/wallpaper-HEADLESS-1.png" ||
    { cp "$look" "$artifacts/flash.png"; fail "HEADLESS-1 showed something else during the change ($look)"; }
done
[ "$looks" -ge 5 ] || fail "only $looks looks during the change"
# The old swaybgs, ended as the apply returns, leave the outputs once sway has drawn again.
wait_for "HEADLESS-1 to show the new wallpaper" 10 shows HEADLESS-1 "$applied/wallpaper-HEADLESS-1.png"
wait_for "HEADLESS-2 to show the new wallpaper" 10 shows HEADLESS-2 "$applied/wallpaper-HEADLESS-2.png"
same_picture "$work/old-1.png" "$applied/wallpaper-HEADLESS-1.png" && fail "the second picture is the first"
read -r second_1 _ <"$XDG_RUNTIME_DIR/ordelux/swaybg-HEADLESS-1.pid"
[ "$second_1" != "$first_HEADLESS_1" ] || fail "no new swaybg for HEADLESS-1"
wait_for "the first swaybgs to end" 5 bash -c \
  "! kill -0 $first_HEADLESS_1 || grep -q '^State:.*Z' /proc/$first_HEADLESS_1/status"
echo "ok: a second --apply swaps the pictures without a bare look in $looks looks; the old swaybgs end"

# --apply alone: each output's own size (no picture scaled by swaybg).
"$cli" "$work/a.png" --fill --apply 2>"$work/program.log" || fail "--apply alone"
wait_for "HEADLESS-2 to show the one picture" 10 shows HEADLESS-2 "$applied/wallpaper-HEADLESS-2.png"
wait_for "HEADLESS-1 to show the one picture" 10 shows HEADLESS-1 "$applied/wallpaper-HEADLESS-1.png"
echo "ok: --apply alone makes the wallpaper at each output's own physical size"

# Three pictures for two outputs: a usage error naming both counts, nothing changed.
set +e
"$cli" "$work/a.png" "$work/b.png" "$work/a.png" --size screens --apply 2>"$work/count.txt"
status=$?
set -e
[ $status = 2 ] && grep -q '3 pictures for 2 screens' "$work/count.txt" ||
  fail "three pictures on two outputs: exit $status, $(cat "$work/count.txt")"
echo "ok: $(head -n 1 "$work/count.txt")"

# The lock screen: sway has no picture of its own for it: a warning, exit 0.
"$cli" "$work/b.png" --fill --apply --lock-screen 2>"$work/lock.txt" || fail "--lock-screen on sway"
grep -q "warning: sway has no lock-screen picture" "$work/lock.txt" || fail "lock screen: $(cat "$work/lock.txt")"
echo "ok: --lock-screen on sway: $(cat "$work/lock.txt")"

# --desktop overrides what the session names.
XDG_CURRENT_DESKTOP=GNOME "$cli" "$work/a.png" --stretch --apply --desktop sway -o "$work/forced.png" \
  2>"$work/program.log" || fail "--desktop sway"
wait_for "HEADLESS-1 to show the forced wallpaper" 10 shows HEADLESS-1 "$work/forced-HEADLESS-1.png"
echo "ok: --desktop sway under XDG_CURRENT_DESKTOP=GNOME sets sway's outputs"

# A WebP wallpaper swaybg could not read: refused with the reason, what shows stays.
set +e
"$cli" "$work/a.png" --fill --apply --format webp 2>"$work/webp.txt"
status=$?
set -e
[ $status = 1 ] && grep -q 'swaybg cannot show a WebP picture' "$work/webp.txt" ||
  fail "a WebP wallpaper on sway: exit $status, $(cat "$work/webp.txt")"
shows HEADLESS-1 "$work/forced-HEADLESS-1.png" || fail "the wallpaper shown before a refused WebP"
echo "ok: $(cat "$work/webp.txt")"
# The refused WebP's message names every file written, one per output.
grep -q "wallpaper-HEADLESS-1.webp" "$work/webp.txt" && grep -q "wallpaper-HEADLESS-2.webp" "$work/webp.txt" ||
  fail "the refused WebP's files: $(cat "$work/webp.txt")"

# Five racing applies follow each other under one lock: each succeeds, exactly one swaybg of
# ours runs per output at the end, and each output shows what its recorded swaybg was given.
for i in 1 2 3 4 5; do
  convert -size 64x48 "xc:rgb($((i * 40)),$((200 - i * 30)),90)" -alpha off PNG24:"$work/race-$i.png"
done
# Another setter changes sway's own background of one output meanwhile (below ours, unseen).
swaymsg "output HEADLESS-2 bg #2050a0 solid_color" >/dev/null
for round in 1 2 3; do
  racers=()
  for i in 1 2 3 4 5; do
    "$cli" "$work/race-$i.png" --fill --apply --overwrite -o "$work/race-$i-out.png" 2>>"$work/program.log" &
    racers+=($!)
  done
  for pid in "${racers[@]}"; do wait "$pid" || fail "a racing --apply failed"; done
done
for output in HEADLESS-1 HEADLESS-2; do
  running=$(pgrep -x swaybg | while read -r pid; do
    if tr '\0' ' ' </proc/"$pid"/cmdline 2>/dev/null | grep -q -- "-o $output -i $work/race-"; then echo "$pid"; fi
  done)
  [ "$(wc -w <<<"$running")" = 1 ] || fail "swaybgs of ours on $output after the race: $running"
  read -r pid _ <"$XDG_RUNTIME_DIR/ordelux/swaybg-$output.pid"
  [ "$pid" = "$running" ] || fail "the recorded swaybg $pid is not the one running ($running)"
  given=$(tr '\0' '\n' </proc/"$pid"/cmdline | sed -n '/^-i$/{n;p}')
  wait_for "$output to show the last apply" 10 shows "$output" "$given"
done
echo "ok: five racing applies leave one swaybg of ours per output, the recorded one, showing its picture"

# Once ours end, each output shows sway's own background as sway last had it: the config's
# picture, the colour set later; not a colour of ours.
stop_swaybgs
colour_at() { grim -o "$1" - | convert - -format '%[pixel:p{10,10}]' info:; }
for want in "HEADLESS-1 srgb(192,48,48)" "HEADLESS-2 srgb(32,80,160)"; do
  set -- $want
  for _ in $(seq 100); do [ "$(colour_at "$1")" = "$2" ] && break; sleep 0.1; done
  [ "$(colour_at "$1")" = "$2" ] ||
    fail "$1 shows $(colour_at "$1"), not sway's own $2; swaybgs: $(pgrep -a swaybg | tr '\n' ';')"
done
echo "ok: once ours end, sway shows its own backgrounds again (the config's picture, a colour set later)"
