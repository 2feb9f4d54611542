# Shared by the desktop tests of ordelux-cli: a scratch folder, failure reports, deadlines, and
# X servers on displays they choose themselves (-displayfd), so that parallel runs never meet.
# Source it after setting `work` to a fresh folder.
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ "${keep:-0}" = 1 ] || rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*"
  [ -n "${DISPLAY:-}" ] && import -window root "$work/failure.png" 2>/dev/null &&
    echo "screenshot: $work/failure.png"
  for log in "$work"/*.log; do [ -f "$log" ] && { echo "---- $log"; tail -n 40 "$log"; }; done
  keep=1
  exit 1
}

. "$(dirname "${BASH_SOURCE[0]}")/../common/wait_for.sh"

# Starts an X server (its command after the function's name) that writes its display number to
# fd 3 once it accepts clients, and exports DISPLAY.
start_x() {
  local name=$1; shift
  : >"$work/$name.display"
  "$@" -displayfd 3 3>"$work/$name.display" >"$work/$name.log" 2>&1 &
  pids+=($!)
  wait_for "the X server $name" 30 grep -q '[0-9]' "$work/$name.display"
  export DISPLAY=":$(tr -dc 0-9 <"$work/$name.display")"
  wait_for "clients on $DISPLAY" 20 xdpyinfo
}

# openbox on the display, started again when it could not connect at once.
start_wm() {
  local attempt wm deadline
  for attempt in 1 2 3; do
    openbox >>"$work/openbox.log" 2>&1 &
    wm=$!
    deadline=$((SECONDS + 20))
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
      kill -0 "$wm" 2>/dev/null || break
      [ $SECONDS -lt $deadline ] || fail "timed out waiting for the window manager"
      sleep 0.1
    done
    if kill -0 "$wm" 2>/dev/null; then
      pids+=("$wm")
      return 0
    fi
    echo "openbox ended at start (attempt $attempt)"
  done
  fail "the window manager did not start"
}

# The same picture?  Pixel for pixel.
same_picture() {
  local differing
  differing=$(compare -metric AE "$1" "$2" null: 2>&1) || true
  [ "$differing" = "0" ] || { echo "  $1 and $2 differ in $differing pixels"; return 1; }
}
