#!/usr/bin/env bash
# Hyprland with hyprpaper and another wlroots compositor with swww, through stand-ins (neither
# is in Debian 12): stand-in hyprctl, wlr-randr and swww print what the real ones print and
# record their arguments; stand-in hyprpaper and swww-daemon processes only run.
set -euo pipefail
# program (ordelux-cli), work, fail, pids
source "$(dirname "$0")/../e2e/e2e_support.sh"
cli=$program
export XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" "$work/bin" && chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY XDG_CURRENT_DESKTOP WAYLAND_DISPLAY SWAYSOCK HYPRLAND_INSTANCE_SIGNATURE
export PATH="$work/bin:$PATH"

cat >"$work/monitors.json" <<'JSON'
[{"id": 0, "name": "DP-1", "width": 2560, "height": 1440, "x": 0, "y": 0, "scale": 1.25,
  "transform": 0, "focused": false, "disabled": false},
 {"id": 1, "name": "HDMI-A-1", "width": 1920, "height": 1080, "x": 2048, "y": 0, "scale": 1.0,
  "transform": 0, "focused": true, "disabled": false}]
JSON
cat >"$work/bin/hyprctl" <<STANDIN
#!/bin/sh
printf '%s\n' "\$*" >>"$work/hyprctl.log"
case "\$1" in
  monitors) cat "$work/monitors.json" ;;
  hyprpaper) cat "$work/hyprpaper-answer" ;;
esac
STANDIN
cat >"$work/bin/wlr-randr" <<'STANDIN'
#!/bin/sh
cat <<'TEXT'
eDP-1 "BOE 0x095F (eDP-1)"
  Physical size: 290x180 mm
  Enabled: yes
  Modes:
    2256x1504 px, 59.999001 Hz (preferred, current)
  Position: 0,0
  Transform: normal
  Scale: 1.500000
TEXT
STANDIN
cat >"$work/bin/swww" <<STANDIN
#!/bin/sh
printf '%s\n' "\$*" >>"$work/swww.log"
STANDIN
for daemon in hyprpaper swww-daemon; do
  printf '#!/bin/sh\nwhile :; do sleep 1; done\n' >"$work/bin/$daemon"
done
chmod +x "$work/bin"/*
echo ok >"$work/hyprpaper-answer"
convert -size 300x200 gradient:orange-navy -alpha off PNG24:"$work/a.png"
convert -size 200x300 gradient:lime-purple -alpha off PNG24:"$work/b.png"
applied="$work/data/ordelux"
hypr() { HYPRLAND_INSTANCE_SIGNATURE=v0.40_1718000000 WAYLAND_DISPLAY=wayland-1 "$cli" "$@"; }

# Hyprland with hyprpaper running: its IPC, a picture per monitor from the left, at the
# monitors' own sizes in physical pixels (DP-1 at a scale of 125 % is still 2560 x 1440).
hyprpaper &
pids+=($!)
hypr "$work/a.png" "$work/b.png" --fill --size screens --apply 2>"$work/program.log" ||
  fail "Hyprland: $(cat "$work/program.log")"
left=$(ls "$applied"/wallpaper-*-DP-1.png) right=$(ls "$applied"/wallpaper-*-HDMI-A-1.png)
[ "$(identify -format %wx%h "$left")" = 2560x1440 ] || fail "DP-1's size"
[ "$(identify -format %wx%h "$right")" = 1920x1080 ] || fail "HDMI-A-1's size"
expected="monitors -j
hyprpaper preload $left
hyprpaper preload $right
hyprpaper wallpaper DP-1,$left
hyprpaper wallpaper HDMI-A-1,$right
hyprpaper unload unused"
[ "$(cat "$work/hyprctl.log")" = "$expected" ] || fail "hyprctl was called: $(cat "$work/hyprctl.log")"
echo "ok: Hyprland: hyprctl hyprpaper preload, wallpaper \"OUTPUT,FILE\" per monitor, unload unused"

# A new name per change, as hyprpaper keeps what it preloaded by path; the earlier files go.
rm "$work/hyprctl.log"
sleep 0.01
hypr "$work/b.png" --fill --apply --lock-screen 2>"$work/lock.txt" || fail "the second --apply"
[ ! -e "$left" ] && [ ! -e "$right" ] || fail "the earlier files were kept"
grep -q "^hyprpaper wallpaper DP-1,$applied/wallpaper-[0-9]*-DP-1.png$" "$work/hyprctl.log" ||
  fail "after a change: $(cat "$work/hyprctl.log")"
grep -q 'warning: Hyprland has no lock-screen picture' "$work/lock.txt" || fail "lock: $(cat "$work/lock.txt")"
echo "ok: Hyprland: a change gets new names; --lock-screen warns: $(cat "$work/lock.txt")"

# What hyprpaper refuses is a failure with its words, the files kept.
echo "wallpaper failed (not preloaded)" >"$work/hyprpaper-answer"
set +e
hypr "$work/a.png" --apply -o "$work/refused.png" 2>"$work/refused.txt"
status=$?
set -e
[ $status = 1 ] && grep -q 'hyprpaper refused .*not preloaded' "$work/refused.txt" &&
  [ -f "$work/refused-DP-1.png" ] || fail "a refusal: exit $status, $(cat "$work/refused.txt")"
echo "ok: $(cat "$work/refused.txt")"

# Another wlroots compositor with swww's daemon running: outputs from wlr-randr, swww img.
swww-daemon &
pids+=($!)
XDG_CURRENT_DESKTOP=river WAYLAND_DISPLAY=wayland-1 "$cli" "$work/a.png" --fill --apply \
  2>"$work/program.log" || fail "river: $(cat "$work/program.log")"
[ "$(identify -format %wx%h "$applied/wallpaper.png")" = 2256x1504 ] ||
  [ "$(identify -format %wx%h "$applied/wallpaper-eDP-1.png")" = 2256x1504 ] || fail "eDP-1's size"
grep -qx "img --outputs eDP-1 $applied/wallpaper.*png" "$work/swww.log" || fail "swww: $(cat "$work/swww.log")"
echo "ok: river: wlr-randr's 2256x1504 output, swww img --outputs eDP-1 FILE"
