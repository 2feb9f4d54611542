#!/usr/bin/env bash
# Real HEIF, AVIF, JPEG XL and TIFF files that nobody here made: those Debian's packages ship as
# samples or test data, each loaded through ordelux-cli and compared with an independent decode
# (djxl for JPEG XL, heif-convert for HEIF and AVIF, ImageMagick for TIFF), both in sRGB.
# Usage: new_format_corpus.sh ORDELUX-CLI [PACKAGE...]
# A report, not a gate: test data holds files meant to be refused, which are listed by reason.
set -uo pipefail
cli=$(realpath "$1"); shift
packages=("$@")
[ ${#packages[@]} -gt 0 ] || packages=(libjxl-testdata golang-golang-x-image-dev librust-tiff-dev)
cache=${ORDELUX_PICTURE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ordelux-pictures}
tolerance=${ORDELUX_PICTURE_TOLERANCE:-3}
srgb=/usr/share/color/icc/colord/sRGB.icc
mkdir -p "$cache"
work=$(mktemp -d /tmp/ordelux-corpus.XXXXXX)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/debian_packages.sh"
fetch_packages "$cache" "$work" "${packages[@]}"

check_one() {
  local picture=$1 dir reference=
  dir=$(mktemp -d "$work/one.XXXXXX")
  case ${picture,,} in
    *.jxl) djxl "$picture" "$dir/decoded.png" >/dev/null 2>&1 && reference=$dir/decoded.png ;;
    *.heic | *.heif | *.avif) heif-convert "$picture" "$dir/decoded.png" >/dev/null 2>&1 && reference=$dir/decoded.png ;;
    *) reference=$picture ;;
  esac
  if [ -z "$reference" ] || ! convert "$reference[0]" -auto-orient -profile "$srgb" -background black \
      -alpha remove -alpha off -depth 8 "$dir/expected.ppm" >/dev/null 2>&1; then
    reference=
  fi
  if ! "$cli" "$picture" --size 16x16 -o "$dir/probe.bmp" --overwrite --quiet 2>"$dir/error.txt"; then
    echo "REFUSED$([ -z "$reference" ] && echo " (no reference decode either)") $picture: $(tr '\n' ' ' <"$dir/error.txt")"
    rm -rf "$dir"; return
  fi
  if [ -z "$reference" ]; then echo "LOADS-ONLY-OURS $picture"; rm -rf "$dir"; return; fi
  read -r width height < <(identify -format '%w %h\n' "$dir/expected.ppm")
  "$cli" "$picture" --size "${width}x${height}" --place topleft -o "$dir/ours.bmp" --overwrite --quiet 2>/dev/null
  local peak
  peak=$(compare -metric PAE "$dir/ours.bmp" "$dir/expected.ppm" null: 2>&1 | sed 's/ .*//')
  peak=$(awk -v p="$peak" 'BEGIN { printf "%d", p / 257 + 0.5 }')
  if [ "$peak" -le "$tolerance" ]; then echo "MATCH $peak $picture"; else echo "DIFFERS $peak $picture"; fi
  rm -rf "$dir"
}
export -f check_one
export cli work tolerance srgb

results=$(find "${have[@]/#/$cache/}" -type f \( -iname '*.jxl' -o -iname '*.tif' -o -iname '*.tiff' \
  -o -iname '*.heic' -o -iname '*.heif' -o -iname '*.avif' \) -print0 | sort -z |
  xargs -0 -n 1 -P "$(nproc)" bash -c 'check_one "$1"' _)
echo "packages: ${have[*]}"
for kind in jxl tif heic avif; do
  n=$(grep -ciE "\.${kind}f?\$" <<<"$results")
  echo "$kind: $n files, $(grep -iE "\.${kind}f?\$" <<<"$results" | grep -cvE '^REFUSED') load," \
    "$(grep -iE "\.${kind}f?\$" <<<"$results" | grep -c '^MATCH') match the reference within $tolerance"
done
grep -vE '^MATCH' <<<"$results"
