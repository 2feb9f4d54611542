#!/usr/bin/env bash
# A phone's photo as a wallpaper: a 4032 x 3024 HEIC into a 1920 x 1080 fill JPEG, ordelux-cli
# against vipsthumbnail (which decodes HEIC through the same libheif), side by side in one run:
# the ratio is the median of rounds in which ours and the peer alternate. Goal: at most 1.0.
# Usage: bash bench/heif_bench.sh [path/to/ordelux-cli]   (builds it when not given)
#        ROUNDS=5 for more rounds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/bench_data.sh"
bench_cli "${1:-}"
rounds=${ROUNDS:-3}
work=$(mktemp -d /tmp/ordelux-heif.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
fetch_mate
largest=$(largest_photo)
heic=$cache/photo-4032x3024.heic
if [ ! -s "$heic" ]; then
  convert "$largest" -resize 4032x3024^ -gravity center -extent 4032x3024 photo.png
  heif-enc -q 85 photo.png -o "$heic" >/dev/null
fi
echo "machine: $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg); $rounds rounds; $(basename "$largest") as $(basename "$heic")"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ours="$cli $heic --fill --size 1920x1080 -o $work/ours.jpg --overwrite --quiet"
peer="vipsthumbnail $heic --size 1920x1080 --crop -o $work/vips.jpg[Q=90]"
ta=() tb=() tr=()
for ((r = 0; r < rounds; r++)); do
  hyperfine -N --warmup 1 --runs 5 --export-csv round.csv -n a "$ours" -n b "$peer" >/dev/null 2>&1
  ta+=("$(awk -F, 'NR == 2 { print $2 }' round.csv)")
  tb+=("$(awk -F, 'NR == 3 { print $2 }' round.csv)")
  tr+=("$(ratio "${ta[-1]}" "${tb[-1]}")")
done
t_ours=$(printf '%s\n' "${ta[@]}" | median)
t_peer=$(printf '%s\n' "${tb[@]}" | median)
r=$(printf '%s\n' "${tr[@]}" | median)
verdict=$(awk -v v="$r" 'BEGIN { print (v <= 1.0) ? "met" : "NOT met" }')
printf 'HEIC 4032x3024 -> 1920x1080 fill JPEG: ours %.3f s / vipsthumbnail %.3f s = %s (goal <= 1.0: %s)\n' \
  "$t_ours" "$t_peer" "$r" "$verdict"
