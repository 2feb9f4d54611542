#!/usr/bin/env bash
# A phone's photo as a wallpaper: a 12 MP HEIC into a 1920 x 1080 fill JPEG, ordelux-cli against
# vipsthumbnail (which decodes HEIC through the same libheif), side by side in one run. The
# HEICs: as a phone writes them, a grid of 512 x 512 HEVC tiles (4032 x 3024; the same turned a
# quarter by its irot, as a phone held upright writes it; and 3024 x 4032 tiled upright, which the
# fill cuts to its middle), made by the tests' heif_grid_fixture as no Debian tool writes grids;
# and one 4032 x 3024 HEVC image as heif-enc writes it. Each ratio is the median
# of rounds in which ours and the peer alternate, of the wall time and of the processor time
# (user + system). Goal for the grids: wall at most 0.6.
# Usage: bash bench/heif_bench.sh [path/to/ordelux-cli]   (builds it when not given)
#        ROUNDS=5 for more rounds; HEIF_GRID_FIXTURE=path when the build folder is elsewhere.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/bench_data.sh"
bench_cli "${1:-}"
rounds=${ROUNDS:-3}
fixture=${HEIF_GRID_FIXTURE:-$root/build/tests/common/heif_grid_fixture}
[ -x "$fixture" ] || bash "$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
work=$(mktemp -d /tmp/ordelux-heif.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
fetch_mate
largest=$(largest_photo)
single=$cache/photo-4032x3024.heic grid=$cache/photo-4032x3024-grid512.heic
upright=$cache/photo-3024x4032-grid512.heic turned=$cache/photo-4032x3024-grid512-irot90.heic
if [ ! -s "$single" ] || [ ! -s "$grid" ] || [ ! -s "$upright" ] || [ ! -s "$turned" ]; then
  convert "$largest" -resize 4032x3024^ -gravity center -extent 4032x3024 photo.png
  convert "$largest" -resize 3024x4032^ -gravity center -extent 3024x4032 upright.png
  [ -s "$single" ] || heif-enc -q 85 photo.png -o "$single" >/dev/null
  [ -s "$grid" ] || "$fixture" photo.png 512 85 "$grid"
  [ -s "$upright" ] || "$fixture" upright.png 512 85 "$upright"
  [ -s "$turned" ] || "$fixture" photo.png 512 85 "$turned" 90
fi
echo "machine: $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg); $rounds rounds; $(basename "$largest")"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# hyperfine's CSV: command,mean,stddev,median,user,system,min,max
for heic in "$grid" "$turned" "$upright" "$single"; do
  ours="$cli $heic --fill --size 1920x1080 -o $work/ours.jpg --overwrite --quiet"
  peer="vipsthumbnail $heic --size 1920x1080 --crop -o $work/vips.jpg[Q=90]"
  ta=() tb=() tr=() cr=()
  for ((r = 0; r < rounds; r++)); do
    hyperfine -N --warmup 1 --runs 5 --export-csv round.csv -n a "$ours" -n b "$peer" >/dev/null 2>&1
    ta+=("$(awk -F, 'NR == 2 { print $2 }' round.csv)")
    tb+=("$(awk -F, 'NR == 3 { print $2 }' round.csv)")
    tr+=("$(ratio "${ta[-1]}" "${tb[-1]}")")
    cr+=("$(awk -F, 'NR == 2 { a = $5 + $6 } NR == 3 { b = $5 + $6 } END { printf "%.2f", a / b }' round.csv)")
  done
  t_ours=$(printf '%s\n' "${ta[@]}" | median)
  t_peer=$(printf '%s\n' "${tb[@]}" | median)
  r=$(printf '%s\n' "${tr[@]}" | median)
  c=$(printf '%s\n' "${cr[@]}" | median)
  goal=""
  case $heic in *grid512*) goal=" (goal <= 0.6: $(awk -v v="$r" 'BEGIN { print (v <= 0.6) ? "met" : "NOT met" }'))" ;; esac
  printf '%s -> 1920x1080 fill JPEG: ours %.3f s / vipsthumbnail %.3f s = %s%s; processor time %s\n' \
    "$(basename "$heic" .heic)" "$t_ours" "$t_peer" "$r" "$goal" "$c"
done
