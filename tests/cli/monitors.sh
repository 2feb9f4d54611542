#!/usr/bin/env bash
# A picture per monitor on two monitors of Xorg's dummy driver: on the bare X11 root window
# (one root pixmap composed of both), in GNOME's settings (one spanned file, checked half by
# half) and Xfce's (a file per monitor), in a private session bus with dconf; the lock screen
# of GNOME, MATE and Cinnamon.
set -euo pipefail
probe=$(realpath "$2")
# program (ordelux-cli), work, fail, wait_for, same_picture
source "$(dirname "$0")/../e2e/e2e_support.sh"
cli=$program
export QT_QPA_PLATFORM=xcb XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp"
mkdir -p "$XDG_RUNTIME_DIR" "$TMPDIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset XDG_CURRENT_DESKTOP WAYLAND_DISPLAY SWAYSOCK HYPRLAND_INSTANCE_SIGNATURE

# start_dummy_xorg, make_two_monitors
source "$(dirname "$0")/dummy_xorg.sh"
start_dummy_xorg
make_two_monitors
echo "ok: Xorg dummy on $DISPLAY with L (1280x800 +0+0) and R (1024x768 +1280+32, primary)"

convert -size 300x200 gradient:orange-navy -fill white -draw 'rectangle 10,10 60,40' \
  -alpha off PNG24:"$work/a.png"
convert -size 200x300 gradient:lime-purple -fill black -draw 'circle 100,150 100,190' \
  -alpha off PNG24:"$work/b.png"
centred() {  # PICTURE W H BACKGROUND OUT: the picture centred (every free space here is even)
  convert "$1" -background "$4" -gravity center -extent "$2x$3" -alpha off PNG24:"$5"
}
centred "$work/a.png" 1280 800 black "$work/expected-L.png"
centred "$work/b.png" 1024 768 black "$work/expected-R.png"

# Bare X11: a file per monitor, from the left; the root window and its pixmap show both.
"$cli" "$work/a.png" "$work/b.png" --place center --size screens --apply 2>"$work/program.log" ||
  fail "two pictures on two monitors"
applied="$work/data/ordelux"
same_picture "$applied/wallpaper-L.png" "$work/expected-L.png" || fail "L's file is not the first picture"
same_picture "$applied/wallpaper-R.png" "$work/expected-R.png" || fail "R's file is not the second picture"
convert -size 2304x800 xc:black "$work/expected-L.png" -geometry +0+0 -composite \
  "$work/expected-R.png" -geometry +1280+32 -composite -alpha off PNG24:"$work/expected-root.png"
import -window root PNG24:"$work/root.png"
same_picture "$work/root.png" "$work/expected-root.png" || fail "the root window"
"$probe" dump "$work/pixmap.ppm" && same_picture "$work/pixmap.ppm" "$work/expected-root.png" ||
  fail "the root pixmap"
echo "ok: X11 root: L shows the first picture, R the second, in one root pixmap"

# One picture for both: each made at its own monitor's size.
"$cli" "$work/a.png" --place center --size screens --apply 2>"$work/program.log" || fail "one picture"
centred "$work/a.png" 1024 768 black "$work/expected-aR.png"
same_picture "$applied/wallpaper-R.png" "$work/expected-aR.png" || fail "one picture on R"
same_picture "$applied/wallpaper-L.png" "$work/expected-L.png" || fail "one picture on L"
echo "ok: X11 root: one picture for both monitors, each at its own size"

set +e
"$cli" "$work/a.png" "$work/b.png" "$work/a.png" --size screens --apply 2>"$work/count.txt"
status=$?
set -e
[ $status = 2 ] && grep -q '3 pictures for 2 screens' "$work/count.txt" ||
  fail "three pictures on two monitors: exit $status, $(cat "$work/count.txt")"
echo "ok: three pictures for two monitors: exit 2, $(head -n 1 "$work/count.txt")"

cat >"$work/desktops.sh" <<'SESSION'
set -euo pipefail
cli=$1 work=$2
fail() { echo "$*"; exit 1; }
same_picture() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }
unquote() { sed -e "s/^['\"]//" -e "s/['\"]\$//"; }
# The desktop is given a name it has not seen, in the data folder, of the same bytes as FILE.
names() { [[ $1 == "$work/data/ordelux/wallpaper-"* ]] && cmp -s "$1" "$2"; }

# GNOME: one file, spanned, each monitor's part made for it, the gap in the background colour.
XDG_CURRENT_DESKTOP=GNOME "$cli" "$work/a.png" "$work/b.png" --place center --size screens \
  --background '#203040' --apply --lock-screen -o "$work/gnome.png" 2>"$work/gnome.txt"
uri=$(gsettings get org.gnome.desktop.background picture-uri | unquote)
[[ $uri == file://* ]] && names "${uri#file://}" "$work/gnome.png" ||
  fail "GNOME picture-uri: $(gsettings get org.gnome.desktop.background picture-uri)"
[ "$(gsettings get org.gnome.desktop.background picture-options)" = "'spanned'" ] ||
  fail "GNOME picture-options: $(gsettings get org.gnome.desktop.background picture-options)"
[ "$(identify -format %wx%h "$work/gnome.png")" = 2304x800 ] || fail "GNOME's file is not 2304x800"
convert "$work/gnome.png" -crop 1280x800+0+0 +repage "$work/gnome-L.png"
convert "$work/gnome.png" -crop 1024x768+1280+32 +repage "$work/gnome-R.png"
convert "$work/a.png" -background '#203040' -gravity center -extent 1280x800 -alpha off "$work/blue-L.png"
convert "$work/b.png" -background '#203040' -gravity center -extent 1024x768 -alpha off "$work/blue-R.png"
same_picture "$work/gnome-L.png" "$work/blue-L.png" || fail "GNOME: the left half is not the first picture"
same_picture "$work/gnome-R.png" "$work/blue-R.png" || fail "GNOME: the right part is not the second picture"
convert "$work/gnome.png" -crop 1024x32+1280+0 +repage -unique-colors -format '%[pixel:p{0,0}] %w' info:- |
  grep -qx 'srgb(32,48,64) 1' || fail "GNOME: the gap above R is not the background colour"
[ -z "$(ls "$TMPDIR")" ] || fail "the parts were left in $TMPDIR: $(ls "$TMPDIR")"
# GNOME's lock screen draws the desktop's wallpaper and reads no key of its own: it is told.
grep -q "warning: GNOME's lock screen has no picture of its own" "$work/gnome.txt" ||
  fail "GNOME lock screen: $(cat "$work/gnome.txt")"
[ "$(gsettings get org.gnome.desktop.screensaver picture-uri)" = "$(gsettings reset org.gnome.desktop.screensaver picture-uri; gsettings get org.gnome.desktop.screensaver picture-uri)" ] ||
  fail "GNOME lock screen: a key nobody reads was set"
echo "ok: GNOME: one spanned 2304x800 file, its left half the first picture, its right part the second; the lock screen is told of"

# A GNOME slideshow of a picture per monitor: the next turn's one spanned file is made a turn
# ahead, its parts gone at once; the change shows that very file.
mkdir -p "$work/show" "$work/standin"
cp "$work/a.png" "$work/b.png" "$work/show/"
printf '#!/bin/sh\n' >"$work/standin/systemctl" && chmod +x "$work/standin/systemctl"
show() { XDG_CURRENT_DESKTOP=GNOME XDG_STATE_HOME="$work/state" PATH="$work/standin:$PATH" "$cli" "$@"; }
show --slideshow "$work/show" --size screens --place center >/dev/null 2>"$work/show.txt" ||
  fail "GNOME slideshow: $(cat "$work/show.txt")"
ahead="$work/data/ordelux/slideshow-2.png"
[ "$(identify -format %wx%h "$ahead" 2>/dev/null)" = 2304x800 ] || fail "GNOME slideshow: no composed turn ahead: $(ls "$work/data/ordelux")"
[ -z "$(ls "$TMPDIR")" ] || fail "GNOME slideshow: the parts stay in $TMPDIR: $(ls "$TMPDIR")"
cp "$ahead" "$work/ahead.png"
show --next 2>"$work/show.txt" >/dev/null || fail "GNOME slideshow --next: $(cat "$work/show.txt")"
uri=$(gsettings get org.gnome.desktop.background picture-uri | unquote)
names "${uri#file://}" "$work/ahead.png" || fail "GNOME slideshow: --next shows $uri, not the turn made ahead"
[ "$(gsettings get org.gnome.desktop.background picture-options)" = "'spanned'" ] || fail "GNOME slideshow: not spanned"
show --slideshow stop >/dev/null
echo "ok: GNOME slideshow: the next turn's spanned file made ahead, its parts gone; --next shows it"

# Xfce: a backdrop per monitor, each with its own file.
XDG_CURRENT_DESKTOP=XFCE "$cli" "$work/a.png" "$work/b.png" --place center --size screens --apply \
  -o "$work/xfce.png"
for m in L R; do
  names "$(xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitor$m/workspace0/last-image)" "$work/xfce-$m.png" ||
    fail "Xfce monitor $m: $(xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitor$m/workspace0/last-image)"
done
same_picture "$work/xfce-L.png" "$work/expected-L.png" && same_picture "$work/xfce-R.png" "$work/expected-R.png" ||
  fail "Xfce's files"
echo "ok: Xfce: monitorL and monitorR each name their own file"

# MATE's lock screen has a key of its own; Cinnamon's shows the desktop's wallpaper.
XDG_CURRENT_DESKTOP=MATE "$cli" "$work/a.png" --apply --lock-screen -o "$work/mate.png"
names "$(gsettings get org.mate.screensaver picture-filename | unquote)" "$work/mate.png" ||
  fail "MATE lock screen: $(gsettings get org.mate.screensaver picture-filename)"
XDG_CURRENT_DESKTOP=X-Cinnamon "$cli" "$work/a.png" --apply --lock-screen -o "$work/cinnamon.png" \
  2>"$work/cinnamon.txt"
grep -q "warning: Cinnamon's lock screen has no picture of its own" "$work/cinnamon.txt" ||
  fail "Cinnamon lock screen: $(cat "$work/cinnamon.txt")"
echo "ok: MATE's lock screen names the file; Cinnamon's: $(cat "$work/cinnamon.txt")"
SESSION
dbus-run-session -- bash "$work/desktops.sh" "$cli" "$work" >"$work/desktops.log" 2>&1 ||
  { cat "$work/desktops.log"; fail "the desktops' settings"; }
grep '^ok' "$work/desktops.log"
