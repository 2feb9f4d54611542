#!/usr/bin/env bash
# ordelux-cli --apply: on the X11 root window under openbox (read back with import, the root
# pixmap properties naming a live pixmap, the previous one freed), through gsettings for GNOME,
# Cinnamon and MATE and through xfconf-query for Xfce in a private session bus, through
# plasma-apply-wallpaperimage (a stand-in recording its arguments), and its failure.
set -euo pipefail
probe=$(realpath "$2")
# program (ordelux-cli), work, fail, wait_for, start_x (Xvfb and openbox), same_picture
source "$(dirname "$0")/../e2e/e2e_support.sh"
cli=$program
export QT_QPA_PLATFORM=xcb XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset XDG_CURRENT_DESKTOP WAYLAND_DISPLAY
# The messages read below are the English ones, but where a Japanese locale is asked for.
unset LC_ALL LC_MESSAGES LANGUAGE
export LANG=C.UTF-8

start_x 1280x800
echo "ok: Xvfb on $DISPLAY with openbox"

convert -size 300x200 gradient:orange-navy -fill white -draw 'rectangle 10,10 60,40' \
  -alpha off PNG24:"$work/p.png"
convert -size 90x70 gradient:lime-purple -alpha off PNG24:"$work/q.png"

# The root window: at the screen's size, the file under the data folder.
"$cli" "$work/p.png" --place center --apply >"$work/said.txt" 2>"$work/program.log" ||
  fail "--apply on the root window"
applied="$work/data/ordelux/wallpaper.png"
# It says what it set: the desktop's way and the file.
[ "$(cat "$work/said.txt")" = "set the wallpaper through the X11 root window: $applied" ] ||
  fail "what --apply said: $(cat "$work/said.txt")"
[ "$(identify -format %wx%h "$applied")" = 1280x800 ] || fail "the applied file is not 1280x800"
import -window root PNG24:"$work/root.png"
same_picture "$work/root.png" "$applied" || fail "the root window does not show the wallpaper"
read -r first esetroot < <("$probe" ids)
[ "$first" != 0x0 ] && [ "$first" = "$esetroot" ] ||
  fail "_XROOTPMAP_ID $first and ESETROOT_PMAP_ID $esetroot"
[ "$("$probe" alive "$first")" = 1280x800 ] || fail "the root pixmap $first is not alive"
"$probe" dump "$work/pixmap.ppm" && same_picture "$work/pixmap.ppm" "$applied" ||
  fail "the root pixmap does not hold the wallpaper"
echo "ok: root window and its pixmap $first show the wallpaper"

# Again with another picture: the new pixmap named, the old one freed.
"$cli" "$work/q.png" --tile --apply -q -o "$work/tiled.png" >"$work/said.txt" \
  2>"$work/program.log" || fail "the second --apply"
[ ! -s "$work/said.txt" ] || fail "--apply -q said: $(cat "$work/said.txt")"
read -r second esetroot < <("$probe" ids)
[ "$second" != "$first" ] && [ "$second" = "$esetroot" ] || fail "the properties after a second --apply"
"$probe" alive "$second" >/dev/null || fail "the new root pixmap is not alive"
! "$probe" alive "$first" >/dev/null || fail "the previous root pixmap $first was not freed"
import -window root PNG24:"$work/root.png"
convert -size 1280x800 tile:"$work/q.png" -alpha off PNG24:"$work/expected-tiled.png"
same_picture "$work/root.png" "$work/expected-tiled.png" || fail "the second wallpaper"
echo "ok: a second --apply names pixmap $second and frees $first"

# Under a Japanese locale it says so in Japanese only.
LANG=ja_JP.UTF-8 "$cli" "$work/q.png" --apply -o "$work/ja.png" >"$work/said.txt" \
  2>"$work/program.log" || fail "--apply under a Japanese locale"
[ "$(cat "$work/said.txt")" = "X11 のルートウィンドウ で壁紙を設定しました: $work/ja.png" ] ||
  fail "what --apply said in Japanese: $(cat "$work/said.txt")"
echo "ok: --apply says what it set, in the user's language, and nothing with -q"

# The desktops' own settings, in a session bus of their own. A file name that needs quoting
# and escaping in every way: a space, an apostrophe, a backslash, a letter beyond ASCII.
odd="$work/odd dir/it's \\ ü.png"
mkdir -p "$work/odd dir" "$work/bin"
cat >"$work/bin/plasma-apply-wallpaperimage" <<STANDIN
#!/bin/sh
printf '%s\n' "\$@" >"$work/plasma-arguments"
STANDIN
chmod +x "$work/bin/plasma-apply-wallpaperimage"
cat >"$work/desktops.sh" <<'SESSION'
set -euo pipefail
cli=$1 work=$2 odd=$3
apply() { XDG_CURRENT_DESKTOP=$1 "$cli" "$work/p.png" --overwrite --apply -o "$odd" "${@:2}"; }
unquote() { sed -e "s/^['\"]//" -e "s/['\"]\$//"; }
uri_names_the_file() { gio cat "$1" | cmp -s - "$odd"; }
# The desktop is given a name it has not seen, in the data folder, of the same bytes as -o.
names_the_file() { [[ $1 == "$work/data/ordelux/wallpaper-"* ]] && cmp -s "$1" "$odd"; }

apply ubuntu:GNOME
for key in picture-uri picture-uri-dark; do
  uri=$(gsettings get org.gnome.desktop.background $key | unquote)
  [[ $uri == file:///* ]] && uri_names_the_file "$uri" || { echo "GNOME $key: $uri"; exit 1; }
done
apply GNOME --span
[ "$(gsettings get org.gnome.desktop.background picture-options)" = "'spanned'" ] ||
  { echo "GNOME: --span did not set picture-options"; exit 1; }
echo "ok: GNOME: picture-uri and picture-uri-dark name the file; --span sets spanned"

# --dark: the dark style's own wallpaper, made by the same options, beside the other.
XDG_CURRENT_DESKTOP=GNOME "$cli" "$work/p.png" --overwrite --apply -o "$work/light.png" --dark "$work/q.png" \
  --size 64x48 >/dev/null
light=$(gsettings get org.gnome.desktop.background picture-uri | unquote)
dark=$(gsettings get org.gnome.desktop.background picture-uri-dark | unquote)
gio cat "$light" | cmp -s - "$work/light.png" && gio cat "$dark" | cmp -s - "$work/light-dark.png" ||
  { echo "GNOME --dark: $light, $dark"; exit 1; }
"$cli" "$work/q.png" --size 64x48 -o "$work/dark-expected.png" --overwrite
cmp -s "$work/dark-expected.png" "$work/light-dark.png" || { echo "GNOME --dark: not the wallpaper of the picture"; exit 1; }
# A slideshow's dark folder: each turn sets the dark key to a wallpaper of its own.
mkdir -p "$work/show-light" "$work/show-dark" "$work/standin"
cp "$work/p.png" "$work/show-light/"; cp "$work/q.png" "$work/show-dark/"
printf '#!/bin/sh\n' >"$work/standin/systemctl"; chmod +x "$work/standin/systemctl"
XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config" PATH="$work/standin:$PATH" XDG_CURRENT_DESKTOP=GNOME \
  "$cli" --slideshow "$work/show-light" --dark "$work/show-dark" --size 64x48 >/dev/null
dark=$(gsettings get org.gnome.desktop.background picture-uri-dark | unquote)
[[ $dark == file://*/slideshow-dark-1.png ]] &&
  [ "$(compare -metric AE "${dark#file://}" "$work/dark-expected.png" null: 2>&1)" = 0 ] ||
  { echo "GNOME slideshow --dark: $dark"; exit 1; }
XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config" PATH="$work/standin:$PATH" \
  "$cli" --slideshow stop >/dev/null
echo "ok: GNOME: --dark sets picture-uri-dark to its own wallpaper, by --apply and by a slideshow"

apply X-Cinnamon
uri=$(gsettings get org.cinnamon.desktop.background picture-uri | unquote)
uri_names_the_file "$uri" || { echo "Cinnamon picture-uri: $uri"; exit 1; }
echo "ok: Cinnamon: picture-uri names the file"

apply MATE
# The key holds a plain path, which GVariant text quotes with its escapes.
mate=$(gsettings get org.mate.background picture-filename | unquote)
names_the_file "$mate" || { echo "MATE picture-filename: $mate"; exit 1; }
echo "ok: MATE: picture-filename is the file"
XDG_CURRENT_DESKTOP=MATE "$cli" "$work/p.png" --overwrite --apply -o "$odd" --dark "$work/q.png" 2>"$work/mate-dark.txt" >/dev/null
grep -q "warning: mate has no wallpaper of its own for the dark style" "$work/mate-dark.txt" ||
  { echo "MATE --dark: $(cat "$work/mate-dark.txt")"; exit 1; }
echo "ok: MATE: --dark says it has no dark style's wallpaper"

# Xfce: a fresh channel gets a backdrop for the screen; existing backdrops are all updated.
apply XFCE
xfconf-query -c xfce4-desktop -l | grep -q '/last-image$' || { echo "Xfce: no backdrop made"; exit 1; }
for p in $(xfconf-query -c xfce4-desktop -l | grep '/last-image$'); do
  names_the_file "$(xfconf-query -c xfce4-desktop -p "$p")" || { echo "Xfce $p"; exit 1; }
done
for w in 0 1; do
  xfconf-query -c xfce4-desktop -n -t string -p /backdrop/screen0/monitorVirtual-1/workspace$w/last-image -s /old.png
done
apply XFCE
for w in 0 1; do
  names_the_file "$(xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitorVirtual-1/workspace$w/last-image)" ||
    { echo "Xfce: workspace $w kept its old picture"; exit 1; }
done
echo "ok: Xfce: every backdrop's last-image is the file"

apply KDE
[ "$(wc -l <"$work/plasma-arguments")" = 1 ] && names_the_file "$(cat "$work/plasma-arguments")" ||
  { echo "KDE: $(cat "$work/plasma-arguments")"; exit 1; }
echo "ok: KDE: plasma-apply-wallpaperimage is given the file's path as one argument"
SESSION
PATH="$work/bin:$PATH" dbus-run-session -- bash "$work/desktops.sh" "$cli" "$work" "$odd" \
  >"$work/desktops.log" 2>&1 || { cat "$work/desktops.log"; fail "the desktops' settings"; }
grep '^ok' "$work/desktops.log"

# A desktop whose settings cannot be had: a clear message, exit 1, the file written.
mkdir -p "$work/no-schemas"
set +e
XDG_DATA_DIRS="$work/no-schemas" XDG_CURRENT_DESKTOP=GNOME \
  "$cli" "$work/p.png" --size 64x48 --apply -o "$work/kept.png" 2>"$work/failure.txt"
status=$?
set -e
[ $status = 1 ] || fail "a failed --apply exits with $status"
grep -q 'cannot set the wallpaper' "$work/failure.txt" || fail "no message: $(cat "$work/failure.txt")"
[ "$(identify -format %wx%h "$work/kept.png")" = 64x48 ] || fail "the file of a failed --apply"
echo "ok: a failed --apply says why, exits 1, and keeps the file: $(head -n 1 "$work/failure.txt")"

# gsettings says nothing is wrong when no settings service can be reached; the key read back
# does. (No display either: a desktop's own settings do not need one.)
set +e
env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY XDG_CURRENT_DESKTOP=GNOME \
  "$cli" "$work/p.png" --size 64x48 --apply -o "$work/unsaved.png" 2>"$work/failure.txt"
status=$?
set -e
[ $status = 1 ] || fail "a setting that was not kept exits with $status: $(cat "$work/failure.txt")"
grep -q 'did not keep' "$work/failure.txt" || fail "no message: $(cat "$work/failure.txt")"
[ -f "$work/unsaved.png" ] || fail "the file of an --apply that was not kept"
echo "ok: a setting that was not kept is a failure: $(head -n 1 "$work/failure.txt")"
