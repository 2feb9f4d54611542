#!/usr/bin/env bash
# ordelux-cli --apply on a real headless phoc (a wlroots compositor known to the tests by no
# name: XDG_CURRENT_DESKTOP unset), its output read back with grim: swaybg on the outputs
# wlr-randr lists, a second apply, a name that is no UTF-8 given to swaybg as its bytes.
# Skips (77) where phoc is not installed or does not start.
set -euo pipefail
# program (ordelux-cli), work, artifacts, wait_for, same_picture, stop_swaybgs
source "$(dirname "$0")/../e2e/e2e_support.sh"
cli=$program
for tool in phoc swaybg grim wlr-randr; do
  command -v $tool >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
fail() {
  echo "PHOC TEST FAILED: $*"
  echo "---- program output ----"; cat "$work/program.log" 2>/dev/null || true
  echo "---- phoc ----"; tail -n 20 "$work/phoc.log" 2>/dev/null || true
  exit 1
}
export XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/data"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK XDG_CURRENT_DESKTOP HYPRLAND_INSTANCE_SIGNATURE
printf '[output:HEADLESS-1]\nmode = 800x600\n' >"$work/phoc.ini"
chmod a+r "$work/phoc.ini"
# phoc, as sway, is run as a user of its own when we are root.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody "$work" "$XDG_RUNTIME_DIR"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
  "${as_user[@]}" phoc -C "$work/phoc.ini" >"$work/phoc.log" 2>&1 &
pids+=($!)
phoc_pid=$!
deadline=$((SECONDS + 20))
until [ -S "$XDG_RUNTIME_DIR/wayland-0" ]; do
  if ! kill -0 "$phoc_pid" 2>/dev/null || [ $SECONDS -ge $deadline ]; then
    tail -n 20 "$work/phoc.log"; echo "skipped: the headless phoc did not start"; exit 77
  fi
  sleep 0.1
done
export WAYLAND_DISPLAY=wayland-0
wait_for "phoc's output" 20 bash -c "wlr-randr | grep -q '800x600 px.*current'"
echo "ok: headless phoc with HEADLESS-1 (800x600)"
trap 'stop_swaybgs; cleanup' EXIT

convert -size 300x200 gradient:orange-navy -fill white -draw 'rectangle 10,10 60,40' -alpha off PNG24:"$work/a.png"
convert -size 200x300 gradient:lime-purple -fill black -draw 'circle 100,150 100,190' -alpha off PNG24:"$work/b.png"
shows() { grim -o HEADLESS-1 "$work/shot.png" && same_picture "$work/shot.png" "$1"; }

"$cli" "$work/a.png" --fill --apply 2>"$work/program.log" >"$work/said.txt" || fail "--apply"
grep -q 'swaybg on 1 output' "$work/said.txt" || fail "what --apply said: $(cat "$work/said.txt")"
[ "$(identify -format %wx%h "$work/data/ordelux/wallpaper.png")" = 800x600 ] || fail "the wallpaper's size"
wait_for "HEADLESS-1 to show the wallpaper" 10 shows "$work/data/ordelux/wallpaper.png"
cp "$work/shot.png" "$artifacts/phoc-HEADLESS-1.png"
echo "ok: phoc's output shows, pixel for pixel, the wallpaper made for it"

# A name that is no UTF-8 reaches swaybg as its bytes.
odd="$work/$(printf 'caf\xe9')"
"$cli" "$work/b.png" --fill --apply -o "$odd.png" 2>"$work/program.log" >/dev/null || fail "--apply -o caf\\xe9.png"
wait_for "HEADLESS-1 to show the second wallpaper" 10 shows "$odd.png"
read -r pid _ <"$XDG_RUNTIME_DIR/ordelux/swaybg-HEADLESS-1.pid"
tr '\0' '\n' </proc/"$pid"/cmdline | grep -qxF "$odd.png" || fail "swaybg was given another name"
echo "ok: a second apply, to a name that is no UTF-8, shows; swaybg was given the name's bytes"
