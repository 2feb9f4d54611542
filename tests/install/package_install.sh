#!/usr/bin/env bash
# Installs the Debian package with dpkg into a scratch root of its own (the system is never
# touched, so the test runs as any user and whether or not the package is installed here),
# starts the installed program under Xvfb as its desktop entry's Exec line says, with a picture,
# and checks its caption, its window class and that its icon is the installed one; then removes
# the package and checks that nothing of it is left. Whether apt could install it on this system
# is asked of apt's resolver, without installing anything. package_install.sh APP_ID FOLDER
set -euo pipefail
APP_ID=$1 folder=$2
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/../common/window_icon.sh"

for tool in Xvfb xdotool xprop xdpyinfo gio convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is missing (bash scripts/install-deps.sh --tests installs the tests' tools)"
    exit 77
  fi
done

debs=("$folder"/ordelux_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "not one package in $folder: ${debs[*]}"
deb=$(realpath "${debs[0]}")

make_work package
pids=()
cleanup() {
  local status=$?
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ $status -ne 0 ]; then
    echo "---- program output ----"; cat "$work/program.log" 2>/dev/null || true
    echo "---- X server ----"; cat "$work/xvfb.log" 2>/dev/null || true
  fi
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# What apt would install with it here: normally nothing, as the build already needs every
# library; a dependency that no archive holds fails.
depends=$(dpkg-deb -f "$deb" Depends)
apt-get -s -q satisfy "$depends" >"$work/simulate.log" 2>&1 ||
  { cat "$work/simulate.log"; fail "apt-get cannot satisfy the package's Depends: $depends"; }
echo "apt-get would install for it: $(awk '$1 == "Inst" { printf "%s ", $2; n++ } END { if (!n) print "nothing" }' "$work/simulate.log")"

# A scratch root with an empty package database. The dependencies live in the real system,
# which this database does not know, hence --force-depends.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
force=depends
[ "$(id -u)" -eq 0 ] || force+=,not-root
scratch_dpkg() { dpkg --root="$root" --log=/dev/null --force-$force "$@"; }
scratch_dpkg -i "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "dpkg --root -i $(basename "$deb")"; }
scratch_dpkg -s ordelux | grep -q '^Status: install ok installed$' || fail "ordelux is not installed in the scratch root"
mapfile -t package_paths < <(dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|; s|/$||' | grep -v '^$')
for path in "${package_paths[@]}"; do
  [ -e "$root$path" ] || fail "$path is not in the scratch root after the install"
done
scratch_dpkg --verify ordelux >"$work/verify.log" 2>&1 || { cat "$work/verify.log"; fail "dpkg --verify ordelux"; }
echo "ok: dpkg --root installs $(basename "$deb"): ${#package_paths[@]} paths, all verified"

# The installed icon, told apart from the build's: its smallest size made plain red.
icons=$root/usr/share/icons/hicolor
convert -size 16x16 xc:red PNG32:"$icons/16x16/apps/$APP_ID.png"

# The program as the menu starts it: GLib's launcher (what a file manager's "open with" uses)
# runs the Exec line with %f the picture, finding the program on the PATH.
desktop=$root/usr/share/applications/$APP_ID.desktop
exec_line=$(desktop_value "$desktop" Exec)
program=${exec_line%% *}
export PATH="$root/usr/bin:$PATH"
[ "$(command -v "$program")" = "$root/usr/bin/$program" ] ||
  fail "$program on the PATH is $(command -v "$program"), not the installed $root/usr/bin/$program"
picture="$work/a picture.bmp"
convert -size 120x90 gradient:yellow-green -alpha off BMP3:"$picture"

# An X server of our own. Xvfb picks a display free here, yet another server may answer on
# that number (one whose lock is not visible here): ours is known by its unusual size.
# -noreset: a reset after the last client has left would refuse the next one for a moment.
screen=1112x834
is_ours() {
  local info
  info=$(xdpyinfo 2>/dev/null) || return 1
  grep -q "dimensions: *$screen pixels" <<<"$info"
}
start_x() {
  local attempt deadline server
  for attempt in 1 2 3; do
    rm -f "$work/displayfd"
    mkfifo "$work/displayfd"
    Xvfb -displayfd 3 -noreset -screen 0 ${screen}x24 -nolisten tcp 3>"$work/displayfd" >>"$work/xvfb.log" 2>&1 &
    server=$!
    pids+=($server)
    read -r -t 20 display <"$work/displayfd" || fail "Xvfb did not say its display"
    export DISPLAY=":$display"
    deadline=$((SECONDS + 10))
    until is_ours; do
      [ $SECONDS -lt $deadline ] && kill -0 $server 2>/dev/null || break
      sleep 0.1
    done
    is_ours && return 0
    # Ours stays up until the end, so that the next one gets another number.
    echo "the X server on $DISPLAY is not ours (attempt $attempt)"
  done
  fail "no X server of our own could be started"
}
start_x
unset QT_QPA_PLATFORM

# The launched program leaves the launcher at once; the X server's end ends it in any case.
(cd / && gio launch "$desktop" "$picture") >"$work/program.log" 2>&1 || fail "gio launch $desktop"
window=
captioned_with_picture() {
  local wid
  for wid in $(xdotool search --onlyvisible --name 'picture' 2>/dev/null); do
    if [ "$(xdotool getwindowname "$wid" 2>/dev/null)" = "$picture" ]; then window=$wid; return 0; fi
  done
  return 1
}
wait_for "the window's caption to become '$picture'" 60 captioned_with_picture
window_pid=$(xdotool getwindowpid "$window")
pids+=("$window_pid")
[ "$(readlink "/proc/$window_pid/exe")" = "$root/usr/bin/$program" ] ||
  fail "the window is not the installed program's but $(readlink "/proc/$window_pid/exe")'s"
echo "ok: launched as '$exec_line' with a picture, the installed $program opens it: the caption is its path"
wm_class=$(desktop_value "$desktop" StartupWMClass)
xprop -id "$window" WM_CLASS | grep -q ", \"$wm_class\"\$" ||
  fail "the window's $(xprop -id "$window" WM_CLASS) does not have the entry's StartupWMClass $wm_class as class"
echo "ok: the window's class is the entry's StartupWMClass, $wm_class"
icon_shows_png "$window" "$icons/16x16/apps/$APP_ID.png" 16 &&
  icon_shows_png "$window" "$icons/48x48/apps/$APP_ID.png" 48 ||
  fail "the window's icon is not the one installed with it (sizes $(icon_sizes_of "$window"))"
echo "ok: the window's icon is the installed one"
kill "$window_pid"

# Removed (not even purged), nothing of the package is left in the scratch root, not even its
# configuration: only dpkg's own database remains.
scratch_dpkg -r ordelux >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "dpkg --root -r ordelux"; }
status=$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' ordelux 2>/dev/null || true)
case $status in
  "" | *" not-installed") ;;
  *) fail "dpkg still keeps ordelux after the removal: $status" ;;
esac
left=$(cd "$root" && find . -mindepth 1 -not -path './var/lib/dpkg' -not -path './var/lib/dpkg/*' \
  -not -path ./var/lib -not -path ./var)
[ -z "$left" ] || fail "left after the removal: $left"
echo "ok: dpkg --root -r leaves none of its ${#package_paths[@]} paths"
