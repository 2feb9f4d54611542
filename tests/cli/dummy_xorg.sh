# start_dummy_xorg: an Xorg server with the dummy video driver (frame buffers up to
# 2400 x 1536) on a free display, exported as DISPLAY. Sourced after e2e_support.sh (work,
# pids, fail, wait_for).
start_dummy_xorg() {
  cat >"$work/dummy.conf" <<'CONF'
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 2400 1536
  EndSubSection
EndSection
CONF
  # The wrapper lets only root or a console user start Xorg; the server itself runs as anyone
  # with the dummy driver. A relative -config is what it accepts from a user who is not root.
  xorg=Xorg
  [ "$(id -u)" -eq 0 ] || { [ -x /usr/lib/xorg/Xorg ] && xorg=/usr/lib/xorg/Xorg; }
  # Xorg picks a free display itself and tells it, once it accepts clients.
  (cd "$work" && exec "$xorg" -config dummy.conf -logfile xorg-server.log -nolisten tcp -noreset \
    -novtswitch -sharevts -displayfd 3 3>"$work/display" >"$work/xorg.log" 2>&1) &
  pids+=($!)
  xorg_pid=$!
  deadline=$((SECONDS + 30))
  until [ -s "$work/display" ]; do
    if ! kill -0 "$xorg_pid" 2>/dev/null || [ $SECONDS -ge $deadline ]; then
      tail -n 30 "$work/xorg.log" "$work/xorg-server.log" 2>/dev/null
      fail "Xorg with the dummy driver did not start"
    fi
    sleep 0.1
  done
  export DISPLAY=":$(head -n 1 "$work/display")"
  wait_for "the X server" 20 xdpyinfo
}

# Two monitors on a frame buffer of 2304 x 800: L, 1280 x 800 at the left, and R, 1024 x 768
# at +1280+32, the primary: the order by place is not Qt's order, primary first.
make_two_monitors() {
  xrandr --output DUMMY0 --mode 1024x768 --primary
  xrandr --fb 2304x800
  xrandr --setmonitor R 1024/271x768/203+1280+32 DUMMY0
  xrandr --setmonitor L 1280/338x800/211+0+0 none
  [ "$(xrandr --listmonitors | head -n 1)" = "Monitors: 2" ] || fail "two monitors were not made"
}
