#!/usr/bin/env bash
# Loads every JPEG, PNG and WebP of the distribution's wallpaper packages through ordelux-cli
# and compares each, pixel by pixel, with ImageMagick's decode of the same file.
# Usage: real_pictures.sh ORDELUX-CLI [PACKAGE...]   (default: mate-backgrounds gnome-backgrounds)
# Exits 77 (skipped) when no package can be had.
set -uo pipefail
cli=$(realpath "$1"); shift
packages=("$@")
[ ${#packages[@]} -gt 0 ] || packages=(mate-backgrounds gnome-backgrounds)
cache=${ORDELUX_PICTURE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ordelux-pictures}
# Channels may differ by this much: 16-bit channels are rounded, each decoder its own way.
tolerance=${ORDELUX_PICTURE_TOLERANCE:-2}
mkdir -p "$cache"
work=$(mktemp -d /tmp/ordelux-pictures.XXXXXX)
trap 'rm -rf "$work"' EXIT

source "$(dirname "$0")/debian_packages.sh"
fetch_packages "$cache" "$work" "${packages[@]}"
if [ ${#have[@]} -eq 0 ]; then
  echo "skipped: none of ${packages[*]} could be had (no package lists or no network)"
  exit 77
fi

# One picture: prints "LOAD", "MATCH" or "FAIL reason" on one line.
check_one() {
  local picture=$1 dir
  dir=$(mktemp -d "$work/one.XXXXXX")
  # ImageMagick's view of the picture: upright, transparency over black, 8 bits a channel.
  if ! convert "$picture" -auto-orient -background black -alpha remove -alpha off -depth 8 \
      "$dir/expected.ppm" 2>/dev/null; then
    echo "SKIP $picture: ImageMagick cannot read it"; return
  fi
  read -r width height < <(identify -format '%w %h\n' "$dir/expected.ppm")
  if ! "$cli" "$picture" --size "${width}x${height}" --place topleft -o "$dir/ours.bmp" \
      --overwrite --quiet 2>"$dir/error.txt"; then
    echo "FAIL $picture: $(tr '\n' ' ' <"$dir/error.txt")"; return
  fi
  # The largest difference of any channel, 0 to 255.
  local peak
  peak=$(compare -metric PAE "$dir/ours.bmp" "$dir/expected.ppm" null: 2>&1 | sed 's/ .*//')
  peak=$(awk -v p="$peak" 'BEGIN { printf "%d", p / 257 + 0.5 }')
  if [ "$peak" -le "$tolerance" ]; then
    echo "MATCH $peak $picture"
  else
    echo "FAIL $picture: loads, but differs from ImageMagick's decode by up to $peak of 255"
  fi
  rm -rf "$dir"
}
export -f check_one
export cli work tolerance

results=$(find "${have[@]/#/$cache/}" -type f \( -iname '*.jpg' -o -iname '*.jpeg' -o -iname '*.png' \
  -o -iname '*.webp' \) -print0 | sort -z |
  xargs -0 -n 1 -P "$(nproc)" bash -c 'check_one "$1"' _)
total=$(grep -cE '^(MATCH|FAIL)' <<<"$results")
failed=$(grep -c '^FAIL' <<<"$results")
echo "packages: ${have[*]}"
refused=$(grep '^FAIL' <<<"$results" | grep -vc 'differs from')
echo "$((total - refused)) of $total pictures load;" \
  "$((total - failed)) match ImageMagick's decode within $tolerance of 255" \
  "(largest difference $(grep '^MATCH' <<<"$results" | cut -d' ' -f2 | sort -n | tail -n 1))"
grep -E '^(FAIL|SKIP)' <<<"$results"
[ "$failed" -eq 0 ] && [ "$total" -gt 0 ]
