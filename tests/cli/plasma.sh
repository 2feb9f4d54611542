#!/usr/bin/env bash
# ordelux-cli --apply on a real KDE Plasma 5 (kwin_x11 and plasmashell under Xvfb, on a private
# session bus), each change read back from the root window the shell draws: a picture replaced
# in place under its -o name, five applies in a row, the lock screen's picture kept by a later
# apply, and the shell missing. Skips (77) where Plasma is not installed or does not start.
set -euo pipefail
# program (ordelux-cli), work, artifacts, fail, wait_for
source "$(dirname "$0")/../e2e/e2e_support.sh"
cli=$program
for tool in plasmashell kwin_x11 gdbus; do
  command -v $tool >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
fail() {
  echo "PLASMA TEST FAILED: $*"
  import -window root "$artifacts/plasma-failure.png" 2>/dev/null && echo "screenshot: $artifacts/plasma-failure.png"
  echo "---- program output ----"; cat "$work/program.log" 2>/dev/null || true
  echo "---- plasmashell ----"; tail -n 20 "$work/shell.log" 2>/dev/null || true
  keep=1
  exit 1
}
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY SWAYSOCK HYPRLAND_INSTANCE_SIGNATURE
export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true XDG_SESSION_TYPE=x11 KDE_SESSION_VERSION=5
export QT_QPA_PLATFORM=xcb

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for "the X server to choose its display" 20 test -s "$work/display"
export DISPLAY=":$(head -n 1 "$work/display")"

# The pictures: gradients with a mark, each the screen's size, so that the shell shows them
# pixel for pixel; the panel below is left out of the comparison.
for name in a b c d e f; do
  convert -size 1024x768 "gradient:#$(printf '%06x' $((0x${name}0307f * 3 % 0xffffff)))-navy" \
    -fill white -draw "rectangle $((100 + 60 * $(printf '%d' "'$name") % 600)),100 +200,+150" \
    -alpha off PNG24:"$work/$name.png"
done

cat >"$work/session.sh" <<'SESSION'
set -euo pipefail
cli=$1 work=$2
fail() { echo "$*"; timeout 10 import -window root "$work/failure.png" 2>/dev/null; exit 1; }
# Whatever the session started ends with it, so that nothing outlives the bus.
trap 'kill $(jobs -p) 2>/dev/null || true' EXIT
kwin_x11 >"$work/kwin.log" 2>&1 &
plasmashell >"$work/shell.log" 2>&1 &
shell=$!
on_bus() {
  gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.NameHasOwner org.kde.plasmashell 2>/dev/null | grep -q true
}
for _ in $(seq 150); do on_bus && break; sleep 0.2; done
on_bus || { echo "skipped: plasmashell did not start"; exit 77; }
# On the bus before its desktops are loaded, and it loads none until its activity manager has
# started: ready once a script finds a desktop on a screen.
answers() {
  timeout 10 gdbus call --session -d org.kde.plasmashell -o /PlasmaShell \
    -m org.kde.PlasmaShell.evaluateScript \
    'if (!desktops().some(function (d) { return d.screen >= 0; })) throw new Error("loading");' \
    >/dev/null 2>&1
}
for _ in $(seq 120); do answers && break; sleep 0.5; done
answers || { echo "skipped: plasmashell shows no desktop"; exit 77; }
applied="$XDG_DATA_HOME/ordelux"
# The root window above the panel shows the picture above it, pixel for pixel.
shows() {  # picture
  timeout 10 import -window root -crop 1024x700+0+0 +repage "$work/root.png" 2>/dev/null &&
    convert "$1" -crop 1024x700+0+0 +repage "$work/want.png" &&
    [ "$(compare -metric AE "$work/root.png" "$work/want.png" null: 2>&1)" = 0 ]
}
shown() {  # picture what
  for _ in $(seq 100); do shows "$1" && return; sleep 0.1; done
  fail "Plasma does not show $2 ($(compare -metric AE "$work/root.png" "$work/want.png" null: 2>&1) pixels differ)"
}
run() { echo "step: ordelux-cli $*"; timeout 150 "$cli" "$@" >>"$work/program.log" 2>&1 || fail "ordelux-cli $* failed: $(tail -n 3 "$work/program.log")"; }

run "$work/a.png" --apply
shown "$work/a.png" "the first --apply"
echo "ok: --apply: Plasma shows the wallpaper pixel for pixel"

# The same -o name replaced in place: Plasma caches by path, so it must be given a new name.
mkdir -p "$work/p"
run "$work/b.png" --apply -o "$work/p/wall.png"
shown "$work/b.png" "-o wall.png"
run "$work/c.png" --apply -o "$work/p/wall.png" --overwrite
shown "$work/c.png" "wall.png replaced in place"
echo "ok: a -o name replaced in place shows the new picture"

# The lock screen's picture survives a later apply that does not set it.
run "$work/d.png" --apply --lock-screen
locked=$(sed -n 's|^Image=file://||p' "$XDG_CONFIG_HOME/kscreenlockerrc")
[ -n "$locked" ] && cmp -s "$locked" "$applied/$(basename "$locked")" || fail "kscreenlockerrc: $(cat "$XDG_CONFIG_HOME/kscreenlockerrc")"
for name in e f a b c; do run "$work/$name.png" --apply; done
shown "$work/c.png" "the last of five applies"
[ -f "$locked" ] || fail "a later apply removed the lock screen's picture $locked"
convert "$locked" -crop 1024x700+0+0 +repage "$work/locked.png"
convert "$work/d.png" -crop 1024x700+0+0 +repage "$work/d-top.png"
[ "$(compare -metric AE "$work/locked.png" "$work/d-top.png" null: 2>&1)" = 0 ] || fail "the lock screen's file changed"
[ "$(ls "$applied"/wallpaper-* | wc -l)" = 2 ] || fail "files kept: $(ls "$applied")"
echo "ok: five applies in a row show the last; the lock screen's picture is kept, the others go"

# Without the shell: a reason that says so, with the tool's own words.
kill "$shell"
for _ in $(seq 50); do kill -0 "$shell" 2>/dev/null || break; sleep 0.1; done
kill -9 "$shell" 2>/dev/null || true
for _ in $(seq 50); do on_bus || break; sleep 0.1; done
set +e
timeout 60 "$cli" "$work/a.png" --apply 2>"$work/none.txt"
status=$?
set -e
[ $status = 1 ] && grep -q "Plasma's shell is not on the session bus (plasma-apply-wallpaperimage failed: ." "$work/none.txt" ||
  fail "no shell: exit $status, $(cat "$work/none.txt")"
echo "ok: without the shell: $(cat "$work/none.txt")"
SESSION
set +e
# The shell's first change of wallpaper loads its image plugin, which takes a while under
# llvmpipe on a busy machine: the deadlines leave room for it.
timeout 400 dbus-run-session -- bash "$work/session.sh" "$cli" "$work" >"$work/session.log" 2>&1
status=$?
set -e
grep -E '^(ok|skipped)' "$work/session.log" || true
if [ $status = 77 ]; then exit 77; fi
[ $status = 0 ] || { grep -E '^(step|ok)' "$work/session.log"; grep -v '^dbus-daemon' "$work/session.log" | tail -n 30; cp "$work/failure.png" "$artifacts/" 2>/dev/null; fail "Plasma (exit $status)"; }
