# What the end-to-end scripts share: a work folder, waiting with deadlines, an X server on a
# free display with a window manager, the real file dialogs answered by typing. Sourced.

# The dialogs' Japanese titles are matched as text.
export LC_ALL=C.UTF-8

program=$(realpath "$1")
work=$(mktemp -d /tmp/ordelux-e2e.XXXXXX)
artifacts=${E2E_ARTIFACTS:-$work/artifacts}
mkdir -p "$artifacts"
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ "${keep:-0}" = 1 ] || rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "E2E FAILED: $*"
  import -window root "$artifacts/failure.png" 2>/dev/null && echo "screenshot: $artifacts/failure.png"
  echo "---- program output ----"; cat "$work/program.log" 2>/dev/null || true
  keep=1
  exit 1
}

. "$(dirname "${BASH_SOURCE[0]}")/../common/wait_for.sh"

# Xvfb picks a free display itself and tells it; then openbox on it. start_x WIDTHxHEIGHT
start_x() {
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  wait_for "the X server to choose its display" 20 test -s "$work/display"
  export DISPLAY=":$(head -n 1 "$work/display")"
  # Ours, not another one answering on the same number: it has the size asked for.
  wait_for "the X server" 20 bash -c "xdpyinfo | grep -q 'dimensions: *$1 pixels'"
  # A window manager that could not connect at once is started again, a few times.
  local attempt wm
  for attempt in 1 2 3; do
    openbox >>"$work/openbox.log" 2>&1 &
    wm=$!
    local deadline=$((SECONDS + 20))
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

same_picture() {  # a b
  local differing
  differing=$(compare -metric AE "$1" "$2" null: 2>&1) || true
  [ "$differing" = "0" ]
}

window_named() { xdotool search --onlyvisible --name "$1" | head -n 1; }
caption_is() {  # window caption
  [ "$(xdotool getwindowname "$1")" = "$2" ]
}

# Types a path into the file dialog that has just opened, and confirms it; with a third argument,
# a screenshot of the dialog with the path typed is left there.
answer_file_dialog() {  # title path [screenshot]
  wait_for "the $1 dialog" 20 bash -c "xdotool search --onlyvisible --name '$1'"
  local dialog; dialog=$(window_named "$1")
  xdotool windowactivate --sync "$dialog" 2>/dev/null || true
  sleep 0.3
  xdotool type --delay 10 "$2"
  sleep 0.5
  [ -z "${3:-}" ] || import -window root "$3"
  xdotool key Return
  # A completion list may take the first Return; confirm until the dialog has gone.
  local deadline=$((SECONDS + 20))
  while xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || fail "the $1 dialog did not take the path"
    sleep 1
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || break
    xdotool windowactivate --sync "$dialog" 2>/dev/null || true
    xdotool key Return
  done
}

# Ends the swaybg processes ordelux-cli started and recorded, with the test and not only with
# the compositor.
stop_swaybgs() {
  local record
  for record in "$XDG_RUNTIME_DIR"/ordelux/swaybg-*.pid; do
    [ -f "$record" ] && kill "$(cut -d' ' -f1 "$record")" 2>/dev/null || true
  done
}
