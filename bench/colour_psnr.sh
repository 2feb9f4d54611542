#!/usr/bin/env bash
# Colour management side by side: one sRGB photo of mate-backgrounds, put through a real profile
# by ImageMagick (or the format's own encoder), then made a 1920 x 1280 wallpaper by ordelux-cli
# (--place topleft), by ImageMagick's -profile sRGB.icc and by vipsthumbnail --export-profile
# srgb; the PSNR of each against the sRGB original, in dB. adobe-exif.jpg is adobe.jpg without
# its profile, marked Adobe RGB by EXIF alone (ColorSpace uncalibrated, interoperability index
# R03), as cameras write it; adobe-as-srgb.jpg the same samples with no mark at all, for scale.
# Usage: bash bench/colour_psnr.sh [path/to/ordelux-cli]   (builds it when not given)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/bench_data.sh"
bench_cli "${1:-}"
make_profile=$build/bench/make_profile
[ -x "$make_profile" ] || { echo "make_profile is not built in $build" >&2; exit 1; }
work=$(mktemp -d /tmp/ordelux-colour.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
fetch_mate
largest=$(largest_photo)
srgb=/usr/share/color/icc/colord/sRGB.icc
"$make_profile" p3.icc
convert "$largest" -resize 1920x1280^ -gravity center -extent 1920x1280 -strip orig.png
to() { convert orig.png -profile "$srgb" -profile "$1" "${@:2}"; }
to /usr/share/color/icc/colord/AdobeRGB1998.icc -quality 95 adobe.jpg
convert adobe.jpg -strip adobe-as-srgb.jpg
# The EXIF block put in by hand, after SOI: exiftool need not be installed.
python3 - adobe-as-srgb.jpg adobe-exif.jpg <<'PY'
import struct, sys
def entry(tag, kind, count, value):
    return struct.pack('<HHI', tag, kind, count) + value
ifd0 = struct.pack('<H', 1) + entry(0x8769, 4, 1, struct.pack('<I', 26)) + struct.pack('<I', 0)
exif = struct.pack('<H', 2) + entry(0xA001, 3, 1, struct.pack('<HH', 0xFFFF, 0)) \
    + entry(0xA005, 4, 1, struct.pack('<I', 56)) + struct.pack('<I', 0)
interop = struct.pack('<H', 1) + entry(0x0001, 2, 4, b'R03\0') + struct.pack('<I', 0)
block = b'Exif\0\0' + b'II*\0' + struct.pack('<I', 8) + ifd0 + exif + interop
jpeg = open(sys.argv[1], 'rb').read()
open(sys.argv[2], 'wb').write(jpeg[:2] + b'\xff\xe1' + struct.pack('>H', len(block) + 2) + block + jpeg[2:])
PY
to /usr/share/color/icc/colord/ProPhotoRGB.icc -quality 95 prophoto.jpg
to p3.icc p3.png
convert orig.png -depth 16 -profile "$srgb" -profile p3.icc -depth 16 PNG48:p3-16.png
to p3.icc -quality 95 p3.webp
to /usr/share/color/icc/ghostscript/default_cmyk.icc -quality 95 cmyk.jpg
heif-enc -q 95 p3.png -o p3.heic >/dev/null
avifenc -s 6 --min 0 --max 10 p3.png p3.avif >/dev/null
cjxl p3.png p3.jxl -d 0.5 >/dev/null 2>&1
to p3.icc -depth 16 -compress zip p3-16.tif

db() { { compare -metric PSNR orig.png "$1" null: 2>&1 || true; } | awk '{ printf "%.1f", $1 }'; }
printf '%-34s %8s %12s %8s\n' photo ours ImageMagick libvips
for f in adobe.jpg adobe-exif.jpg adobe-as-srgb.jpg prophoto.jpg p3.png p3-16.png p3.webp cmyk.jpg p3.heic p3.avif p3.jxl p3-16.tif; do
  "$cli" "$f" --size 1920x1280 --place topleft -o ours.png --overwrite --quiet
  magick=- vips=-
  if convert "$f" -profile "$srgb" -depth 8 im.png 2>/dev/null; then magick=$(db im.png); fi
  if vipsthumbnail "$f" --size 1920x1280 --export-profile srgb -o vips.png 2>/dev/null; then vips=$(db vips.png); fi
  printf '%-34s %8s %12s %8s\n' "$f" "$(db ours.png)" "$magick" "$vips"
done
