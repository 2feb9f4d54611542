#!/usr/bin/env bash
# The batch of mixed real photos, and one large photo: 16 photos of mate-backgrounds brought to 2560 x 1600,
# 4032 x 3024, 5184 x 3456 and 6000 x 4000 (four of each), filled to 1920 x 1080 JPEG by
# ordelux-cli and by sharp, as many at once as there are processors, in interleaved pairs on the
# same processors, each command after an untimed sync as in peers_bench.sh. Prints the medians of
# the pairs' ratios: wall, processor time (user + system) and kernel time; with a second program,
# also that build of ours against this one, and whether both wrote the same files. Then one
# 8000 x 6000 photo filled to 1920 x 1080 JPEG on all those processors, against vipsthumbnail.
# Usage: bash bench/batch_cpu.sh [path/to/ordelux-cli [path/to/an-older-ordelux-cli]]
#        ROUNDS=9 pairs; PIN=0-7 the processors (default: all this shell may use).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/bench_data.sh"
# pin_shell, median, timed
source "$root/bench/bench_timing.sh"
bench_cli "${1:-}"
older=${2:+$(realpath "$2")}
rounds=${ROUNDS:-9}
pin_shell
work=$(mktemp -d /tmp/ordelux-batchcpu.XXXXXX)
trap 'rm -rf "$work"' EXIT
fetch_sharp
export NODE_PATH=$sharp_modules
fetch_mate

sizes=(2560x1600 4032x3024 5184x3456 6000x4000)
mkdir -p "$cache/mixed"
batch=()
for i in $(seq 0 15); do
  size=${sizes[$((i % 4))]}
  out=$cache/mixed/photo$i-$size.jpg
  if [ ! -s "$out" ]; then
    convert "${photos[$((i * ${#photos[@]} / 16))]}" -resize "$size^" -gravity center \
      -extent "$size" -quality 92 "$out"
  fi
  batch+=("$out")
done
cpus=$(taskset -c "$pin" nproc)
mkdir -p "$work/ours" "$work/older" "$work/sharp"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { print (b > 0) ? a / b : 0 }'; }

compare() {  # name ours-command peer-command
  local i ta ca sa tb cb sb walls=() cpus_r=() tas=() tbs=() cas=() cbs=() kas=() kbs=()
  timed "$2" >/dev/null
  timed "$3" >/dev/null
  for ((i = 0; i < rounds; i++)); do
    read -r ta _ ca sa < <(timed "$2")
    read -r tb _ cb sb < <(timed "$3")
    tas+=("$ta") tbs+=("$tb") kas+=("$sa") kbs+=("$sb") cas+=("$ca") cbs+=("$cb")
    walls+=("$(ratio "$ta" "$tb")")
    cpus_r+=("$(ratio "${cas[-1]}" "${cbs[-1]}")")
  done
  printf '%s: wall %.3f s / %.3f s = %.2f; processor time %.2f s / %.2f s = %.2f; kernel %.2f s / %.2f s\n' \
    "$1" "$(printf '%s\n' "${tas[@]}" | median)" "$(printf '%s\n' "${tbs[@]}" | median)" \
    "$(printf '%s\n' "${walls[@]}" | median)" \
    "$(printf '%s\n' "${cas[@]}" | median)" "$(printf '%s\n' "${cbs[@]}" | median)" \
    "$(printf '%s\n' "${cpus_r[@]}" | median)" \
    "$(printf '%s\n' "${kas[@]}" | median)" "$(printf '%s\n' "${kbs[@]}" | median)"
}

ours() {  # folder
  echo "$cli ${batch[*]} --fill --size 1920x1080 --format jpeg --jobs $cpus -o $1 --overwrite --quiet"
}
echo "$cpus processors ($pin), $rounds pairs, load average $(cut -d' ' -f1 /proc/loadavg)"
compare "ordelux-cli ÷ sharp (goals: wall ≤ 0.65, processor time ≤ 0.9)" "$(ours "$work/ours")" \
  "node $root/bench/sharp_batch.js $work/sharp $cpus 1920 1080 ${batch[*]}"
if [ -n "$older" ]; then
  compare "ordelux-cli ÷ the older build" "$(ours "$work/ours")" \
    "${older} ${batch[*]} --fill --size 1920x1080 --format jpeg --jobs $cpus -o $work/older --overwrite --quiet"
  diff -rq "$work/ours" "$work/older" >/dev/null && echo "the two builds wrote the same files" ||
    echo "the two builds wrote different files"
fi
huge=$(photo_of_size 8000x6000)
compare "one 8000×6000 photo ÷ vipsthumbnail (goals: wall ≤ 0.6, processor time ≤ 0.9)" \
  "$cli $huge --fill --size 1920x1080 -o $work/huge.jpg --overwrite --quiet" \
  "vipsthumbnail $huge --size 1920x1080 --crop -o $work/huge_vips.jpg[Q=90]"
if [ -n "$older" ]; then
  compare "one 8000×6000 photo, ordelux-cli ÷ the older build" \
    "$cli $huge --fill --size 1920x1080 -o $work/huge.jpg --overwrite --quiet" \
    "$older $huge --fill --size 1920x1080 -o $work/huge_older.jpg --overwrite --quiet"
fi
echo "load average at the end $(cut -d' ' -f1 /proc/loadavg)"
