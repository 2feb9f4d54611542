#!/usr/bin/env bash
# Files whose first bytes understate their decoding, in a batch under a memory budget: 20 copies
# each of a 2 KB GIF whose first frame lies far past its 24 x 16 screen (a canvas of 25159 x 8976)
# and of a 4 KB JPEG of 4120 x 63503 (its first 256 rows of data there) whose frame header
# follows stuffed zeros.
# ordelux-cli runs them with ORDELUX_MEMORY_BUDGET=512M --jobs 5; the peak (from /usr/bin/time -v)
# is printed against the budget, for each file alone and for both together.
# Usage: bash bench/hostile_budget.sh [path/to/ordelux-cli]   (BUDGET=512M, COUNT=20, JOBS=5)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=$(realpath "${1:-$root/build/src/cli/ordelux-cli}")
budget=${BUDGET:-512M}
count=${COUNT:-20}
jobs=${JOBS:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/ordelux-hostile.XXXXXX")
trap 'rm -rf "$work"' EXIT
crashes=$root/tests/fuzz/crashes
gif=$crashes/gif-frame-at-8960-on-a-24x16-screen.gif
jpeg=$crashes/jpeg-stuffed-zeros-before-a-4120x63503-frame.jpg
budget_mb=$(awk -v b="$budget" 'BEGIN {
  n = b + 0; u = toupper(substr(b, length(b)));
  if (u == "G") n *= 1024; else if (u == "K") n /= 1024; else if (u != "M") n /= 1048576;
  printf "%d", n }')

run() {  # name, files...
  local name=$1
  shift
  rm -rf "$work/in" "$work/out"
  mkdir -p "$work/in"
  local i=0
  for file in "$@"; do
    for n in $(seq -w 1 "$count"); do ln "$file" "$work/in/$i-$n.${file##*.}"; done
    i=$((i + 1))
  done
  local status=0
  ORDELUX_MEMORY_BUDGET=$budget /usr/bin/time -v -o "$work/time.txt" "$cli" "$work"/in/* \
    -o "$work/out" --size 1920x1080 --jobs "$jobs" --quiet 2>"$work/errors.txt" || status=$?
  local kb seconds refused
  kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
  seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$work/time.txt")
  refused=$(grep -c "more than the" "$work/errors.txt" || true)
  printf '%-14s exit %d, %3d of %3d refused by the budget, peak %5d MB (%.2f x the %d MB budget), %s\n' \
    "$name:" "$status" "$refused" "$(ls "$work/in" | wc -l)" "$((kb / 1024))" \
    "$(awk -v kb="$kb" -v b="$budget_mb" 'BEGIN { print kb / 1024 / b }')" "$budget_mb" "$seconds"
}

echo "$(nproc) cores; ORDELUX_MEMORY_BUDGET=$budget, --jobs $jobs, $count copies of each file"
run "gif" "$gif"
run "jpeg" "$jpeg"
run "both" "$gif" "$jpeg"
