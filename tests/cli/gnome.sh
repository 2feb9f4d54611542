#!/usr/bin/env bash
# ordelux-cli --apply on a real GNOME Shell, headless on Wayland with a virtual monitor, inside
# a private session bus (a bare dbus-daemon stands in for the system bus), each change read back
# with gnome-screenshot: a -o name replaced in place, a data folder whose name is not UTF-8,
# racing applies, and a failed apply that leaves the shown picture alone. Skips (77) where GNOME
# Shell is not installed or does not start.
set -euo pipefail
# program (ordelux-cli), work, artifacts, wait_for
source "$(dirname "$0")/../e2e/e2e_support.sh"
cli=$program
for tool in gnome-shell gnome-screenshot gsettings gdbus dbus-daemon; do
  command -v $tool >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
fail() {
  echo "GNOME TEST FAILED: $*"
  cp "$work/shot.png" "$artifacts/gnome-failure.png" 2>/dev/null && echo "screenshot: $artifacts/gnome-failure.png"
  echo "---- program output ----"; cat "$work/program.log" 2>/dev/null || true
  echo "---- gnome-shell ----"; tail -n 20 "$work/shell.log" 2>/dev/null || true
  keep=1
  exit 1
}
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK HYPRLAND_INSTANCE_SIGNATURE
export XDG_CURRENT_DESKTOP=GNOME

# The shell's JavaScript asks logind on the system bus at start; a bus of our own answers.
dbus-daemon --session --print-address=3 --print-pid=4 --fork --nopidfile 3>"$work/system-bus" 4>"$work/system-bus.pid"
pids+=("$(cat "$work/system-bus.pid")")
export DBUS_SYSTEM_BUS_ADDRESS=$(head -n 1 "$work/system-bus")

# Seven pictures of the screen's size, each its own gradient and a mark at its own place.
colours=(c03030 30c030 3030c0 c0c030 30c0c0 c030c0 f08000)
i=0
for name in a b c d e f g; do
  convert -size 1024x768 "gradient:#${colours[$i]}-navy" -fill white \
    -draw "rectangle $((40 + 90 * i)),300 $((240 + 90 * i)),450" -alpha off PNG24:"$work/$name.png"
  i=$((i + 1))
done

cat >"$work/session.sh" <<'SESSION'
set -euo pipefail
cli=$1 work=$2
fail() { echo "$*"; exit 1; }
gnome-shell --headless --wayland --no-x11 --virtual-monitor 1024x768 >"$work/shell.log" 2>&1 &
shell_property() {  # NAME
  gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell \
    -m org.freedesktop.DBus.Properties.Get org.gnome.Shell "$1" 2>/dev/null
}
for _ in $(seq 150); do shell_property OverviewActive >/dev/null && break; sleep 0.2; done
shell_property OverviewActive >/dev/null || { echo "skipped: gnome-shell did not start"; exit 77; }
WAYLAND_DISPLAY=$(basename "$(ls "$XDG_RUNTIME_DIR"/wayland-* | grep -v '\.lock$' | head -n 1)")
export WAYLAND_DISPLAY
# The shell starts in its overview (and may go there again as it starts): the desktop shows
# once it is left.
leave_overview() {
  shell_property OverviewActive | grep -q false ||
    gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell \
      -m org.freedesktop.DBus.Properties.Set org.gnome.Shell OverviewActive "<false>" >/dev/null 2>&1 || true
}
# The part of the screen below the top bar and its notifications shows the wallpaper alone.
region=1024x560+0+160
shows() {  # picture
  gnome-screenshot -f "$work/shot.png" 2>/dev/null &&
    convert "$work/shot.png" -crop $region +repage "$work/root.png" &&
    convert "$1" -crop $region +repage "$work/want.png" &&
    [ "$(compare -metric AE "$work/root.png" "$work/want.png" null: 2>&1)" = 0 ]
}
shown() {  # picture what
  for _ in $(seq 60); do leave_overview; shows "$1" && return; sleep 0.2; done
  fail "GNOME Shell does not show $2 ($(compare -metric AE "$work/root.png" "$work/want.png" null: 2>&1) pixels differ)"
}
run() { "$cli" "$@" >>"$work/program.log" 2>&1 || fail "ordelux-cli $* failed: $(tail -n 3 "$work/program.log")"; }
named() { gsettings get org.gnome.desktop.background picture-uri | sed -e "s/^'//" -e "s/'\$//"; }

run "$work/a.png" --apply
shown "$work/a.png" "the first --apply"
echo "ok: --apply: GNOME Shell shows the wallpaper pixel for pixel"

mkdir -p "$work/p"
run "$work/b.png" --apply -o "$work/p/wall.png"
shown "$work/b.png" "-o wall.png"
run "$work/c.png" --apply -o "$work/p/wall.png" --overwrite
shown "$work/c.png" "wall.png replaced in place"
echo "ok: a -o name replaced in place shows the new picture"

# A folder whose name is no UTF-8: the URI carries its bytes, and the shell finds the file.
odd_data="$work/$(printf 'caf\xe9')"
XDG_DATA_HOME="$odd_data" run "$work/d.png" --apply
[[ $(named) == *caf%E9/ordelux/wallpaper-* ]] || fail "the URI of a name that is no UTF-8: $(named)"
shown "$work/d.png" "a picture in a folder whose name is no UTF-8"
echo "ok: a name that is no UTF-8 reaches the shell as its bytes: $(named)"

# Racing applies follow each other: each succeeds, and the last one's picture shows.
statuses=()
for name in e f g; do "$cli" "$work/$name.png" --apply >>"$work/program.log" 2>&1 & statuses+=($!); done
for pid in "${statuses[@]}"; do wait "$pid" || fail "a racing --apply failed: $(tail -n 3 "$work/program.log")"; done
last=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.unquote(sys.argv[1][7:]))' "$(named)")
[ -f "$last" ] || fail "picture-uri names a file that is gone: $(named)"
shown "$last" "the last of the racing applies"
[ "$(ls "$XDG_DATA_HOME/ordelux"/wallpaper-* | wc -l)" = 1 ] || fail "files kept: $(ls "$XDG_DATA_HOME/ordelux")"
echo "ok: three racing applies all succeed; the last shows, the earlier files go"

# A failed apply (no gsettings) changes nothing the desktop names or shows.
before=$(named)
mkdir -p "$work/bin"
for tool in "$cli" convert; do ln -sf "$(command -v "$tool")" "$work/bin/"; done
set +e
PATH="$work/bin" "$cli" "$work/a.png" --apply 2>"$work/failed.txt"
status=$?
set -e
[ $status = 1 ] || fail "an apply without gsettings exits $status"
[ "$(named)" = "$before" ] && cmp -s "$last" "${XDG_DATA_HOME}/ordelux/$(basename "$last")" || fail "the named file changed"
shows "$last" || fail "a failed apply changed what shows"
echo "ok: a failed apply leaves the shown picture and its file: $(head -n 1 "$work/failed.txt")"
SESSION
set +e
timeout 110 dbus-run-session -- bash "$work/session.sh" "$cli" "$work" >"$work/session.log" 2>&1
status=$?
set -e
grep -E '^(ok|skipped)' "$work/session.log" || true
if [ $status = 77 ]; then exit 77; fi
[ $status = 0 ] || { grep -v '^dbus-daemon' "$work/session.log" | tail -n 30; fail "GNOME Shell (exit $status)"; }
