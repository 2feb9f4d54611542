# Timing shared by the benches that run ours and a peer in turn; sourced after $work is set.

# Pins this shell, and so every command it starts, to $PIN (default: all it may use): no wrapper
# is timed. Sets pin.
pin_shell() {
  pin=${PIN:-$(taskset -pc $$ | sed 's/.*: //')}
  taskset -pc "$pin" $$ >/dev/null
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One timed run: "seconds peak-KB processor-seconds kernel-seconds" of the command on the pinned processors. The time is of the
# command alone, started by this shell; its peak memory comes from a second run under
# /usr/bin/time, whose own start (4 to 5 ms here) would otherwise weigh on the faster side of
# every ratio; that run also gives its processor time (user + system), which no start of a
# wrapper adds to. The disk's caches are written out first, untimed: ours syncs its file before the
# rename, and that sync would otherwise also wait for the megabytes the peer's run just left
# unwritten.
timed() {
  local t0 t1
  sync
  t0=$EPOCHREALTIME
  # shellcheck disable=SC2086
  $1 >/dev/null 2>&1
  t1=$EPOCHREALTIME
  sync
  # shellcheck disable=SC2086
  /usr/bin/time -f '%M %U %S' -o "$work/peak" $1 >/dev/null 2>&1
  echo "$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }') $(tail -n 1 "$work/peak" |
    awk '{ print $1, $2 + $3, $3 }')"
}
