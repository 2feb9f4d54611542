#!/usr/bin/env bash
# A batch that would exhaust memory without the budget: fifteen 16384 x 16384 RGBA PNGs of 16
# bits a channel (3.2 GB each once decoded) through ordelux-cli with the default --jobs. Every
# wallpaper must come out right, with no kill for want of memory; then the same batch under a
# budget too small for even one picture (a quarter of one's peak) must name each picture.
# Usage: bash bench/memory_stress.sh [path/to/ordelux-cli]
#        COUNT=15 pictures (fewer on a busy machine); SIDE=16384 (smaller for a quick run).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/bench_data.sh"
bench_cli "${1:-}"
count=${COUNT:-15}
side=${SIDE:-16384}
work=$(mktemp -d "$cache/stress.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

png=$(deep_png)
if [ "$side" != 16384 ]; then
  vips resize "$png" "$work/deep.png[compression=1]" "$(awk -v s="$side" 'BEGIN { print s / 16384 }')"
  png=$work/deep.png
fi
mkdir -p "$work/in" "$work/out"
for i in $(seq -w 1 "$count"); do ln "$png" "$work/in/deep$i.png"; done
echo "machine: $(nproc) cores, $(awk '/MemTotal/ { printf "%.1f", $2 / 1048576 }' /proc/meminfo) GB," \
  "$(awk '/MemAvailable/ { printf "%.1f", $2 / 1048576 }' /proc/meminfo) GB available;" \
  "$count pictures of ${side} x ${side}, $(du -h "$png" | cut -f1) each"

# One picture alone gives the expected wallpaper and the peak of one.
/usr/bin/time -f '%e %M' -o one.time "$cli" "$work/in/deep01.png" --fill --size 1920x1080 \
  -o "$work/expected.bmp" --overwrite --quiet
read -r one_s one_kb <one.time
echo "one picture alone: $one_s s, peak $((one_kb / 1024)) MB"

status=0
/usr/bin/time -f '%e %M' -o all.time "$cli" "$work"/in/*.png --fill --size 1920x1080 \
  -o "$work/out" --overwrite --quiet || status=$?
read -r all_s all_kb <all.time
right=0
for f in "$work"/out/*.bmp; do cmp -s "$f" "$work/expected.bmp" && right=$((right + 1)); done
echo "the batch, default --jobs: exit $status in $all_s s, peak $((all_kb / 1024)) MB" \
  "($(awk -v a="$all_kb" -v o="$one_kb" 'BEGIN { printf "%.1f", a / o }') pictures' worth);" \
  "$right of $count wallpapers right"
[ "$status" -eq 0 ] && [ "$right" -eq "$count" ] || { echo "FAILED"; exit 1; }

status=0
small=$((one_kb * 1024 / 4))  # a quarter of what one picture took
ORDELUX_MEMORY_BUDGET=$small "$cli" "$work"/in/*.png --fill --size 1920x1080 -o "$work/out2" \
  --overwrite --quiet 2>refused.txt || status=$?
named=$(grep -c 'memory' refused.txt || true)
echo "under a budget of $((small >> 20)) MB: exit $status, $named of $count pictures named with their reason:"
head -n 1 refused.txt | sed 's/^/  /'
[ "$status" -eq 1 ] && [ "$named" -eq "$count" ] || { echo "FAILED"; exit 1; }
echo "passed"
