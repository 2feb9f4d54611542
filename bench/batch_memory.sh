#!/usr/bin/env bash
# A batch of many tiny pictures through ordelux-cli: its peak memory and time, for 1,000 and
# 20,000 inputs (or the counts given), so that memory growing faster than the length shows.
# Usage: bash bench/batch_memory.sh [path/to/ordelux-cli] [COUNT...]   (default 1000 20000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$root/build/src/cli/ordelux-cli}
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000 20000)
cli=$(realpath "$cli")
work=$(mktemp -d "${TMPDIR:-/tmp}/ordelux-batch.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

convert -size 4x3 xc:'#3070c0' BMP3:tiny.bmp
echo "machine: $(nproc) cores; each input a 4 x 3 BMP, made into an 8 x 6 wallpaper"
for count in "${counts[@]}"; do
  rm -rf in out && mkdir in
  # Hard links: the inputs are distinct names, the disk holds one file.
  for i in $(seq -w 1 "$count"); do ln tiny.bmp "in/p$i.bmp"; done
  status=0
  /usr/bin/time -f '%e %M' -o run.time "$cli" in/*.bmp -o out --size 8x6 --quiet || status=$?
  read -r seconds kb <run.time
  written=$(find out -name '*.bmp' | wc -l)
  per=$(awk -v kb="$kb" -v n="$count" 'BEGIN { printf "%.1f", kb * 1024 / n }')
  echo "$count pictures: exit $status, $written written, $seconds s, peak $((kb / 1024)) MB" \
    "($per bytes a picture)"
  [ "$status" -eq 0 ] && [ "$written" -eq "$count" ] || { echo "FAILED"; exit 1; }
done
