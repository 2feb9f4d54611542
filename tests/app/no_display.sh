#!/bin/bash
# ordelux without a display: one line naming DISPLAY and WAYLAND_DISPLAY, status 1, no abort;
# a platform named in QT_QPA_PLATFORM (offscreen) still opens the window.
set -u
ordelux=$1
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
bare() { env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE -u QT_QPA_PLATFORM \
    XDG_RUNTIME_DIR="$runtime" "$@"; }

err=$(bare "$ordelux" 2>&1 >/dev/null); rc=$?
[ "$rc" = 1 ] || fail "no display: status $rc, wanted 1"
[ "$(printf '%s\n' "$err" | wc -l)" = 1 ] || fail "no display: not one line: $err"
case $err in
  "ordelux: no display found (DISPLAY is not set, WAYLAND_DISPLAY is not set)"*) ;;
  *) fail "no display: said: $err" ;;
esac

# A display named that cannot be opened: Qt's reason, then the same last line.
err=$(bare DISPLAY=:97531 "$ordelux" 2>&1 >/dev/null); rc=$?
[ "$rc" = 1 ] || fail "unreachable display: status $rc, wanted 1"
case $(printf '%s\n' "$err" | tail -n 1) in
  'ordelux: no display found (DISPLAY is ":97531", WAYLAND_DISPLAY is not set)'*) ;;
  *) fail "unreachable display: said: $err" ;;
esac

# Still running after two seconds on the offscreen platform: timeout's 124.
err=$(bare QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='qt.qpa.*=false' timeout 2 "$ordelux" 2>&1); rc=$?
[ "$rc" = 124 ] || fail "offscreen: status $rc, wanted the window still open (124): $err"
case $err in *"no display"*) fail "offscreen: said: $err" ;; esac

[ "$failed" = 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit "$failed"
