#!/usr/bin/env bash
# The window's identity on a desktop, under Xvfb with openbox, run from the build folder: its
# X11 class is the desktop entry's id and StartupWMClass, its icon is the build's own in every
# size; and the screenshot the build made of it for the metainfo is a picture of that window.
# identity.sh PROGRAM APP_ID BUILD_DATA_FOLDER
set -euo pipefail
source "$(dirname "$0")/e2e_support.sh"
. "$(dirname "$0")/../common/window_icon.sh"
app_id=$2 data=$(realpath "$3")
desktop="$data/$app_id.desktop"
icons="$data/icons/hicolor"
start_x 1024x768

"$program" >"$work/program.log" 2>&1 &
pids+=($!)
wait_for "the window ORDELUX" 30 bash -c "xdotool search --onlyvisible --name '^ORDELUX\$'"
wid=$(window_named '^ORDELUX$')

# Instance and class: the program's name, and the desktop entry's id, which the entry names
# as StartupWMClass for docks and task bars.
wm_class=$(xprop -id "$wid" WM_CLASS)
[ "$wm_class" = "WM_CLASS(STRING) = \"ordelux\", \"$app_id\"" ] || fail "the window's $wm_class"
startup_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[ "$startup_class" = "$app_id" ] || fail "the desktop entry's StartupWMClass is '$startup_class'"
echo "ok: WM_CLASS is ordelux, $app_id: the desktop entry's id and StartupWMClass"

# The icon: every size the build rendered, each showing the build's PNG.
built_sizes=$(cd "$icons" && ls -d *x*/apps/"$app_id.png" | sed 's|x.*||' | sort -n | tr '\n' ' ')
[ -n "$built_sizes" ] || fail "no icons in $icons"
sizes=$(icon_sizes_of "$wid")
[ "$sizes " = "$built_sizes" ] || fail "the window offers icons of '$sizes', the build has '$built_sizes'"
for size in $built_sizes; do
  icon_shows_png "$wid" "$icons/${size}x$size/apps/$app_id.png" "$size" ||
    fail "the window's $size × $size icon is not the build's"
done
echo "ok: _NET_WM_ICON holds the build's icon in each size: $sizes"

# The metainfo's screenshot, made without a window manager: as large as the window is here
# with its frame, and a picture in it.
shot="$data/screenshots/main-window.png"
[ -f "$shot" ] || { cat "$data/screenshot.log"; fail "the build made no screenshot"; }
wait_for "the frame's extents" 20 bash -c "xprop -id $wid _NET_FRAME_EXTENTS | grep -q ' = '"
read -r width height < <(xwininfo -id "$wid" | awk -v e="$(xprop -id "$wid" _NET_FRAME_EXTENTS)" '
  BEGIN { sub(/.*= /, "", e); split(e, x, ", ") }
  /Width:/ { w = $NF } /Height:/ { h = $NF } END { print w + x[1] + x[2], h + x[3] + x[4] }')
file --brief "$shot" | grep -q "^PNG image data, $width x $height," ||
  fail "the screenshot is $(file --brief "$shot"), not a $width × $height PNG like the framed window"
colours=$(identify -format '%k' "$shot")
[ "$colours" -ge 256 ] || fail "the screenshot holds only $colours colours: no picture in it"
grep -q "<image>.*/$(basename "$shot")</image>" "$data/$app_id.metainfo.xml" ||
  fail "the metainfo does not name $(basename "$shot")"
echo "ok: the build's screenshot is a $width × $height PNG of the window with $colours colours"
