#!/usr/bin/env bash
# As root: installs the Debian package with apt-get, starts the installed program under Xvfb
# as its desktop entry's Exec line says, with a picture, waits for the caption to become the
# picture's path, then removes the package and checks that nothing of it is left. The system
# is left as it was found, also when a step fails: what it installed is purged again.
set -euo pipefail
APP_ID=$1 folder=$2
. "$(dirname "$0")/common.sh"

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: installing the package into the system needs root; run the tests as root"
  exit 77
fi

debs=("$folder"/ordelux_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "not one package in $folder: ${debs[*]}"
deb=$(realpath "${debs[0]}")

apt_get() {
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 -y -q "$@"
}

# Another run of this test on the same machine would install and purge the same package.
exec 9>/run/lock/ordelux-package-test.lock
flock --timeout 900 9 || fail "another package test kept its lock for 15 minutes"

if dpkg-query -W -f='${Status}' ordelux 2>/dev/null | grep -q 'ok installed'; then
  fail "a package ordelux is already installed here; this test will not replace it (if a run of
this test that was killed left it: apt-get remove ordelux)"
fi

make_work package
pids=()
installed=()  # what this test installed, to purge again
cleanup() {
  local status=$?
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ ${#installed[@]} -gt 0 ]; then
    apt_get purge "${installed[@]}" >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; status=1; }
  fi
  if [ $status -ne 0 ]; then
    echo "---- program output ----"; cat "$work/program.log" 2>/dev/null || true
    echo "---- X server ----"; cat "$work/xvfb.log" 2>/dev/null || true
  fi
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# What apt would install with it: normally nothing, as the build already needs every library.
apt_get -s install --no-install-recommends "$deb" >"$work/simulate.log" 2>&1 ||
  { cat "$work/simulate.log"; fail "apt-get cannot install the package"; }
mapfile -t new_packages < <(awk '$1 == "Inst" { print $2 }' "$work/simulate.log")
[[ " ${new_packages[*]} " == *" ordelux "* ]] || { cat "$work/simulate.log"; fail "apt-get would not install ordelux"; }
echo "apt-get installs: ${new_packages[*]}"

# Directories the package would bring that are not here yet must go with it.
mapfile -t package_paths < <(dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|; s|/$||' | grep -v '^$')
new_directories=()
for path in "${package_paths[@]}"; do
  [ -e "$path" ] || new_directories+=("$path")
done

installed=("${new_packages[@]}")
apt_get install --no-install-recommends "$deb" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "apt-get install ./$(basename "$deb")"; }
dpkg-query -W -f='${Status}' ordelux | grep -q 'install ok installed' || fail "ordelux is not installed"
for path in "${package_paths[@]}"; do
  [ -e "$path" ] || fail "$path is not on the system after the install"
done
echo "ok: apt-get install ./$(basename "$deb")"

# The program as the menu starts it: GLib's launcher (what a file manager's "open with" uses)
# runs the Exec line with %f the picture, finding the program on the PATH.
desktop=/usr/share/applications/$APP_ID.desktop
exec_line=$(desktop_value "$desktop" Exec)
program=${exec_line%% *}
[ "$(command -v "$program")" = "/usr/bin/$program" ] ||
  fail "$program on the PATH is $(command -v "$program"), not the installed /usr/bin/$program"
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
[ "$(readlink "/proc/$window_pid/exe")" = "/usr/bin/$program" ] ||
  fail "the window is not the installed program's but $(readlink "/proc/$window_pid/exe")'s"
echo "ok: launched as '$exec_line' with a picture, /usr/bin/$program opens it: the caption is its path"
wm_class=$(desktop_value "$desktop" StartupWMClass)
xprop -id "$window" WM_CLASS | grep -q "\"$wm_class\"" ||
  fail "the window's $(xprop -id "$window" WM_CLASS) does not name the entry's StartupWMClass $wm_class"
echo "ok: the window's WM_CLASS is the entry's StartupWMClass, $wm_class"
kill "$window_pid"

# Removed (not even purged), nothing of the package is left, not even its configuration.
apt_get remove ordelux >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "apt-get remove ordelux"; }
rest=()
for package in "${installed[@]}"; do [ "$package" = ordelux ] || rest+=("$package"); done
installed=("${rest[@]}")
case $(dpkg-query -W -f='${Status}' ordelux 2>/dev/null || true) in
  "" | *" not-installed") ;;
  *) fail "dpkg still keeps ordelux after the removal: $(dpkg-query -W -f='${Status}' ordelux)" ;;
esac
for path in "${package_paths[@]}"; do
  [ ! -f "$path" ] && [ ! -L "$path" ] || fail "$path is left after the removal"
done
for path in "${new_directories[@]}"; do
  [ ! -e "$path" ] || fail "the directory $path, brought by the package, is left after the removal"
done
echo "ok: apt-get remove leaves none of its ${#package_paths[@]} paths (${#new_directories[@]} directories of its own)"
