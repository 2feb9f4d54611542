#!/usr/bin/env bash
# The tiny job alone: a 16 x 16 JPEG centred in a 1920 x 1080 BMP by ordelux-cli against
# ImageMagick's convert (and, when a second program is given, against that build of ours), in
# interleaved pairs on the same processors, each command after an untimed sync as in
# peers_bench.sh. Prints the medians of the pairs' ratios, wall and processor time (user + system).
# Usage: bash bench/tiny_job.sh [path/to/ordelux-cli [path/to/an-older-ordelux-cli]]
#        ROUNDS=21 pairs; PIN=0-1 the processors (default: all this shell may use).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/bench_data.sh"
# pin_shell, median, timed
source "$root/bench/bench_timing.sh"
bench_cli "${1:-}"
older=${2:+$(realpath "$2")}
rounds=${ROUNDS:-21}
pin_shell
work=$(mktemp -d /tmp/ordelux-tiny.XXXXXX)
trap 'rm -rf "$work"' EXIT
fetch_mate
cd "$work"
convert "${photos[0]}" -resize 16x16\! tiny.jpg


compare() {  # name ours-command peer-command
  local i ta ca tb cb walls=() cpus=() tas=() tbs=()
  timed "$2" >/dev/null
  timed "$3" >/dev/null
  for ((i = 0; i < rounds; i++)); do
    read -r ta _ ca _ < <(timed "$2")
    read -r tb _ cb _ < <(timed "$3")
    tas+=("$ta") tbs+=("$tb")
    walls+=("$(awk -v a="$ta" -v b="$tb" 'BEGIN { print a / b }')")
    # The clock's ticks are 10 ms: a run without a tick on both sides has no ratio.
    if awk -v a="$ca" -v b="$cb" 'BEGIN { exit !(a > 0 && b > 0) }'; then
      cpus+=("$(awk -v a="$ca" -v b="$cb" 'BEGIN { print a / b }')")
    fi
  done
  printf '%s: %.1f ms / %.1f ms, wall ratio %.2f, processor-time ratio %s\n' "$1" \
    "$(printf '%s\n' "${tas[@]}" | median | awk '{ print $1 * 1000 }')" \
    "$(printf '%s\n' "${tbs[@]}" | median | awk '{ print $1 * 1000 }')" \
    "$(printf '%s\n' "${walls[@]}" | median)" \
    "$( ((${#cpus[@]})) && printf '%.2f' "$(printf '%s\n' "${cpus[@]}" | median)" || echo "–")"
}

job="tiny.jpg --place center --size 1920x1080 -o $work/tiny.bmp --overwrite --quiet"
echo "$(taskset -c "$pin" nproc) processors ($pin), $rounds pairs, load average $(cut -d' ' -f1 /proc/loadavg)"
compare "ordelux-cli ÷ ImageMagick (goal ≤ 0.5)" "$cli $job" \
  "convert tiny.jpg -gravity center -background black -extent 1920x1080 $work/tiny_magick.bmp"
if [ -n "$older" ]; then
  compare "ordelux-cli ÷ the older build" "$cli $job" "$older ${job/tiny.bmp/tiny_older.bmp}"
  cmp tiny.bmp tiny_older.bmp && echo "the two builds wrote the same file"
fi
