#!/usr/bin/env bash
# KDE Plasma through stand-ins (Plasma is not in Debian 12): a stand-in of the shell on a
# private session bus records each evaluateScript call and runs the script against an imitation
# of the shell's scripting API; a stand-in kwriteconfig6 records its arguments. The screens are
# two monitors of Xorg's dummy driver, Plasma numbering them right one first.
set -euo pipefail
standin=$(realpath "$2")
# program (ordelux-cli), work, fail, wait_for, same_picture
source "$(dirname "$0")/../e2e/e2e_support.sh"
cli=$program
export QT_QPA_PLATFORM=xcb XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" "$work/bin" && chmod 700 "$XDG_RUNTIME_DIR"
unset XDG_CURRENT_DESKTOP WAYLAND_DISPLAY SWAYSOCK HYPRLAND_INSTANCE_SIGNATURE

source "$(dirname "$0")/dummy_xorg.sh"
start_dummy_xorg
make_two_monitors
echo "ok: Xorg dummy on $DISPLAY with L (1280x800 +0+0) and R (1024x768 +1280+32)"

convert -size 300x200 gradient:orange-navy -alpha off PNG24:"$work/a.png"
convert -size 200x300 gradient:lime-purple -alpha off PNG24:"$work/b.png"
convert "$work/a.png" -background black -gravity center -extent 1280x800 -alpha off PNG24:"$work/expected-L.png"
convert "$work/b.png" -background black -gravity center -extent 1024x768 -alpha off PNG24:"$work/expected-R.png"
for tool in kwriteconfig6 plasma-apply-wallpaperimage; do
  cat >"$work/bin/$tool" <<STANDIN
#!/bin/sh
printf '%s\n' "\$*" >>"$work/$tool.log"
STANDIN
  chmod +x "$work/bin/$tool"
done

cat >"$work/session.sh" <<'SESSION'
set -euo pipefail
cli=$1 work=$2 standin=$3
fail() { echo "$*"; echo "---- the shell's record ----"; cat "$work/shell.log" 2>/dev/null; exit 1; }
same_picture() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }
shell_pid=
start_shell() {  # SCREENS
  rm -f "$work/shell.log" "$work/ready"
  "$standin" "$work/shell.log" "$1" >"$work/ready" &
  shell_pid=$!
  for _ in $(seq 100); do grep -q ready "$work/ready" 2>/dev/null && return; sleep 0.1; done
  fail "the stand-in shell did not start"
}
stop_shell() { kill "$shell_pid"; wait "$shell_pid" 2>/dev/null || true; }
applied="$work/data/ordelux"
kde() { XDG_CURRENT_DESKTOP=KDE "$cli" "$@"; }

# Plasma's screen 0 is R, screen 1 is L; screen 1 has a desktop for a second activity.
start_shell "1280,32,1024,768;0,0,1280,800"
kde "$work/a.png" "$work/b.png" --place center --size screens --apply --lock-screen
[ "$(grep -c '^call evaluateScript$' "$work/shell.log")" = 1 ] || fail "not one evaluateScript call"
left=$(ls "$applied"/wallpaper-*-L.png) right=$(ls "$applied"/wallpaper-*-R.png)
same_picture "$left" "$work/expected-L.png" && same_picture "$right" "$work/expected-R.png" ||
  fail "the screens' files"
group="plugin=org.kde.image group=Wallpaper/org.kde.image/General"
expected="screen 0 $group Image=file://$right
screen 1 $group Image=file://$left
screen 1 $group Image=file://$left"
[ "$(grep '^screen [-0-9]' "$work/shell.log" | sort)" = "$expected" ] ||
  fail "what the script wrote: $(grep '^screen [-0-9]' "$work/shell.log")"
echo "ok: evaluateScript gives Plasma's left screen (its screen 1, both activities) the first picture, the right the second"
[ "$(cat "$work/kwriteconfig6.log")" = "--file kscreenlockerrc --group Greeter --key WallpaperPlugin org.kde.image
--file kscreenlockerrc --group Greeter --group Wallpaper --group org.kde.image --group General --key Image file://$left" ] ||
  fail "kwriteconfig6: $(cat "$work/kwriteconfig6.log")"
echo "ok: --lock-screen: kwriteconfig6 sets kscreenlockerrc's Greeter to the left screen's file"

# A change is a new file name (Plasma keeps a picture it has read by its path); the old go.
sleep 0.01
kde "$work/b.png" --place center --size screens --apply
new_left=$(ls "$applied"/wallpaper-*-L.png)
[ "$new_left" != "$left" ] && [ ! -e "$left" ] && [ ! -e "$right" ] ||
  fail "names after a change: $(ls "$applied")"
# The lock screen named the first left file: it stays until the lock screen names another.
[ "$(ls "$applied"/wallpaper-* | wc -l)" = 2 ] || fail "files kept: $(ls "$applied")"
echo "ok: a second --apply writes new names and removes the earlier files"

# A name that needs escaping is written as it is and reaches the script as one percent-encoded
# URL of a name Plasma has not seen, of the same bytes; nothing of the name runs.
odd="$work/odd dir/it's \"quoted\" \\ ü \$(touch ran).png"
mkdir -p "$work/odd dir"
(cd "$work" && kde "$work/a.png" --apply -o "$odd")
url=$(grep '^screen 0' "$work/shell.log" | tail -n 1 | sed 's/.*Image=//')
given=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.unquote(sys.argv[1][7:]))' "$url")
[[ $given == "$applied"/wallpaper-* ]] && cmp -s "$given" "$odd" || fail "the odd name's URL: $url"
[ ! -e "$work/ran" ] || fail "a part of a name was run"
echo "ok: an odd file name reaches Plasma as its own file:// URL: $url"
stop_shell

# Plasma with three screens where two were found: refused by the script, nothing written.
start_shell "0,0,1280,800;1280,32,1024,768;2304,0,640,480"
set +e
kde "$work/a.png" "$work/b.png" --size screens --apply 2>"$work/three.txt"
status=$?
set -e
[ $status = 1 ] && grep -q 'Plasma shows 3 screens, not 2' "$work/three.txt" ||
  fail "three Plasma screens: exit $status, $(cat "$work/three.txt")"
! grep -q '^screen [-0-9]' "$work/shell.log" || fail "the script wrote despite the count"
echo "ok: $(cat "$work/three.txt")"
stop_shell

# A shell still loading its desktops (only the one without a screen): refused, not told as set.
start_shell ""
set +e
kde "$work/a.png" --apply 2>"$work/loading.txt"
status=$?
set -e
[ $status = 1 ] && grep -q 'refused the wallpaper: .*no desktop on a screen yet' "$work/loading.txt" ||
  fail "a shell without desktops: exit $status, $(cat "$work/loading.txt")"
echo "ok: $(cat "$work/loading.txt")"
stop_shell

# No shell on the bus: one picture through plasma-apply-wallpaperimage, two refused.
kde "$work/a.png" --apply -o "$work/fallback.png"
given=$(cat "$work/plasma-apply-wallpaperimage.log")
[[ $given == "$applied"/wallpaper-* ]] && cmp -s "$given" "$work/fallback.png" ||
  fail "plasma-apply-wallpaperimage: $(cat "$work/plasma-apply-wallpaperimage.log")"
set +e
kde "$work/a.png" "$work/b.png" --size screens --apply 2>"$work/none.txt"
status=$?
set -e
[ $status = 1 ] && grep -q 'no Plasma shell answers' "$work/none.txt" || fail "no shell: $(cat "$work/none.txt")"
echo "ok: without the shell on the bus: plasma-apply-wallpaperimage for one picture; a picture per screen refused"
SESSION
PATH="$work/bin:$PATH" dbus-run-session -- bash "$work/session.sh" "$cli" "$work" "$standin" \
  >"$work/session.log" 2>&1 || { cat "$work/session.log"; fail "KDE through the stand-ins"; }
grep '^ok' "$work/session.log"
