# start_headless_sway CONFIG: a headless sway with that config (pixman rendering, no input
# devices) in a runtime folder of its own under $work, its sockets exported as SWAYSOCK and
# WAYLAND_DISPLAY. Exits 77 (skipped) when sway cannot start here. sway refuses to run as root:
# then it runs as nobody, the runtime folder and $work given to nobody. Sourced after
# e2e_support.sh (work, pids).
start_headless_sway() {
  local tool
  for tool in sway swaymsg grim; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  unset DISPLAY WAYLAND_DISPLAY SWAYSOCK XDG_CURRENT_DESKTOP HYPRLAND_INSTANCE_SIGNATURE
  local as_user=()
  if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$work" "$XDG_RUNTIME_DIR"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  fi
  chmod a+r "$1"
  WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    "${as_user[@]}" sway -c "$1" >"$work/sway.log" 2>&1 &
  pids+=($!)
  local sway_pid=$! deadline=$((SECONDS + 20))
  until ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock >/dev/null 2>&1; do
    if ! kill -0 "$sway_pid" 2>/dev/null || [ $SECONDS -ge $deadline ]; then
      tail -n 20 "$work/sway.log"; echo "skipped: the headless sway did not start"; exit 77
    fi
    sleep 0.1
  done
  SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock)
  WAYLAND_DISPLAY=$(basename "$(ls "$XDG_RUNTIME_DIR"/wayland-* | grep -v '\.lock$' | head -n 1)")
  export SWAYSOCK WAYLAND_DISPLAY
}
