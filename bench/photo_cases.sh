#!/usr/bin/env bash
# The photos that were refused or turned wrong, side by side: each case made from one real scene
# (the largest photo of mate-backgrounds above the HDR tests' grey patches, 0.5 to 1000 nits) by
# the tools its format comes with, then read by ordelux-cli, by vipsthumbnail and by ImageMagick's
# convert. One row a case: loads or refused (with what the program said), and the PSNR against the
# case's reference where one applies (the SDR scene for HDR, the upright picture for orientation,
# the JPEG for a JPEG XL made from it).
# Usage: bash bench/photo_cases.sh [--markdown] [--test-scene] [path/to/ordelux-cli]
#        --test-scene: the tests' drawn scene instead of the photo (no download).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
markdown=0 test_scene=0 cli_arg=""
for arg in "$@"; do
  case $arg in
    --markdown) markdown=1 ;;
    --test-scene) test_scene=1 ;;
    *) cli_arg=$arg ;;
  esac
done
source "$root/bench/bench_data.sh"
bench_cli "$cli_arg"
fixture=$build/tests/common/hdr_fixture
compare=$build/bench/picture_compare
for tool in "$fixture" "$compare"; do
  [ -x "$tool" ] || { echo "$(basename "$tool") is not built in $build" >&2; exit 1; }
done
work=$(mktemp -d /tmp/ordelux-cases.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The scene: 960 x 640, its top seven eighths the photo, the grey patches below.
W=960 H=640
if [ $test_scene = 1 ]; then
  scene_name="the tests' drawn scene"
  picture=()
else
  fetch_mate
  photo=$(largest_photo)
  scene_name="$(basename "$photo") of mate-backgrounds"
  convert "$photo" -resize ${W}x$((H * 7 / 8))^ -gravity center -extent ${W}x$((H * 7 / 8)) \
    -strip top.png
  picture=(top.png)
fi
"$fixture" scene pq ${W}x$H sdr.png pq.png "${picture[@]}"
"$fixture" scene hlg ${W}x$H sdr.png hlg.png "${picture[@]}"
srgb=/usr/share/color/icc/colord/sRGB.icc
adobe=/usr/share/color/icc/colord/AdobeRGB1998.icc

# The files the formats' own tools make.
avif() { avifenc -s 8 --min 0 --max 10 -d "$1" --cicp "$2" "$3" "$4" >/dev/null; }
avif 10 9/16/9 pq.png pq10.avif
avif 12 9/16/9 pq.png pq12.avif
avif 10 9/18/9 hlg.png hlg10.avif
avif 12 9/18/9 hlg.png hlg12.avif
"$fixture" heic 9/16/9 10 pq.png pq.heic
"$fixture" heic 9/18/9 10 hlg.png hlg.heic
cjxl pq.png pq.jxl -d 0.3 -x color_space=RGB_D65_202_Rel_PeQ >/dev/null 2>&1
cjxl hlg.png hlg.jxl -d 0.3 -x color_space=RGB_D65_202_Rel_HLG >/dev/null 2>&1
# Stored a quarter turn to the left, for Orientation 6 to bring upright.
convert sdr.png -rotate -90 turned.png
convert turned.png -quality 95 turned.jpg
convert turned.png -define webp:lossless=true turned.webp
convert sdr.png -compress none rgb.tif
tiffcp -c jpeg:90 rgb.tif ycbcr.tif
convert sdr.png -colorspace Lab -compress lzw lab.tif
convert sdr.png -define quantum:format=floating-point -depth 16 float16.tif
convert sdr.png -define quantum:format=floating-point -depth 32 float32.tif
convert sdr.png -quality 90 photo.jpg
djpeg -outfile photo.ppm photo.jpg
cjxl photo.jpg fromjpeg.jxl --lossless_jpeg=1 >/dev/null 2>&1
# Adobe RGB samples marked only by EXIF: ColorSpace uncalibrated, interoperability index R03.
convert sdr.png -profile "$srgb" -profile "$adobe" -strip -quality 95 adobe.jpg
exiftool -q -overwrite_original -ExifIFD:ColorSpace#=65535 -InteropIFD:InteropIndex=R03 adobe.jpg
convert sdr.png -gravity center -crop 300x204+0+0 +repage odd.png
convert sdr.png -gravity center -crop 29x100+0+0 +repage odd29.png
heif-enc -q 90 odd.png -o odd.heic >/dev/null
heif-enc -q 90 odd29.png -o odd29.heic >/dev/null

# Byte-level pieces no tool here writes: a PNG chunk after the header, a JPEG's APP1 after SOI,
# an EXIF TIFF structure of one Orientation entry, a BMP, a 12-bit JPEG.
python3 - <<'EOF'
import struct, zlib

def png_with_chunk(src, dst, kind, body):
    data = open(src, 'rb').read()
    chunk = struct.pack('>I', len(body)) + kind + body
    chunk += struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)
    open(dst, 'wb').write(data[:33] + chunk + data[33:])

def orientation_tiff(kind, value):  # kind 3 SHORT, 4 LONG; little-endian, one entry
    tail = struct.pack('<HH', value, 0) if kind == 3 else struct.pack('<I', value)
    return b'II*\0' + struct.pack('<IH', 8, 1) + struct.pack('<HHI', 0x0112, kind, 1) + tail + \
        struct.pack('<I', 0)

for transfer, name in ((16, 'pq'), (18, 'hlg')):
    png_with_chunk(name + '.png', 'cicp-' + name + '.png', b'cICP', bytes([9, transfer, 0, 1]))
png_with_chunk('turned.png', 'exif.png', b'eXIf', orientation_tiff(3, 6))
open('exif.bin', 'wb').write(orientation_tiff(3, 6))
jpeg = open('turned.jpg', 'rb').read()
app1 = b'Exif\0\0' + orientation_tiff(4, 6)
open('long.jpg', 'wb').write(jpeg[:2] + b'\xff\xe1' + struct.pack('>H', len(app1) + 2) + app1 +
                             jpeg[2:])

# An 8-bit BMP that declares 100,000 palette colours with its pixels right after the header.
w, h = 64, 32
row = (w + 3) // 4 * 4
pixels = bytes(((x * 4) & 0xff) for y in range(h) for x in range(row))
offset = 14 + 40
open('palette.bmp', 'wb').write(
    b'BM' + struct.pack('<IHHI', offset + len(pixels), 0, 0, offset) +
    struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, 0, len(pixels), 2835, 2835, 100000, 0) + pixels)

# A 12-bit baseline-extended JPEG of 8 x 8 grey (SOF1, precision 12): no encoder here writes one.
def segment(marker, body):
    return b'\xff' + bytes([marker]) + struct.pack('>H', len(body) + 2) + body
quant = b'\x10' + b'\x00\x01' * 64
table = b'\x00' + b'\x00\x01' + b'\x00' * 14 + b'\x00'
deep = b'\xff\xd8' + segment(0xdb, quant) + segment(0xc1, b'\x0c\x00\x08\x00\x08\x01\x01\x11\x00')
deep += segment(0xc4, table) + segment(0xc4, b'\x10' + table[1:])
deep += segment(0xda, b'\x01\x01\x00\x00\x3f\x00') + b'\x00' * 16 + b'\xff\xd9'
open('deep.jpg', 'wb').write(deep)
EOF
webpmux -set exif exif.bin turned.webp -o exif.webp >/dev/null 2>&1

# case | file | reference ("-": none applies) | the picture's upright size
cases=(
  "AVIF 10-bit PQ|pq10.avif|sdr.png|${W}x$H"
  "AVIF 12-bit PQ|pq12.avif|sdr.png|${W}x$H"
  "AVIF 10-bit HLG|hlg10.avif|sdr.png|${W}x$H"
  "AVIF 12-bit HLG|hlg12.avif|sdr.png|${W}x$H"
  "HEIC 10-bit PQ (nclx 9/16/9)|pq.heic|sdr.png|${W}x$H"
  "HEIC 10-bit HLG (nclx 9/18/9)|hlg.heic|sdr.png|${W}x$H"
  "PNG 16-bit, cICP PQ|cicp-pq.png|sdr.png|${W}x$H"
  "PNG 16-bit, cICP HLG|cicp-hlg.png|sdr.png|${W}x$H"
  "JPEG XL PQ|pq.jxl|sdr.png|${W}x$H"
  "JPEG XL HLG|hlg.jxl|sdr.png|${W}x$H"
  "PNG, eXIf Orientation 6|exif.png|sdr.png|${W}x$H"
  "WebP, EXIF Orientation 6|exif.webp|sdr.png|${W}x$H"
  "JPEG, Orientation 6 as LONG|long.jpg|sdr.png|${W}x$H"
  "TIFF, JPEG-compressed YCbCr|ycbcr.tif|sdr.png|${W}x$H"
  "TIFF, CIELab|lab.tif|sdr.png|${W}x$H"
  "TIFF, 16-bit float|float16.tif|sdr.png|${W}x$H"
  "TIFF, 32-bit float|float32.tif|sdr.png|${W}x$H"
  "JPEG, 12-bit (8×8, crafted)|deep.jpg|-|8x8"
  "JPEG XL from a JPEG (vs djpeg of it)|fromjpeg.jxl|photo.ppm|${W}x$H"
  "JPEG, Adobe RGB by EXIF only|adobe.jpg|sdr.png|${W}x$H"
  "HEIC 300×204|odd.heic|odd.png|300x204"
  "HEIC 29×100|odd29.heic|odd29.png|29x100"
  "BMP, 100,000 colours and no room for them|palette.bmp|-|64x32"
)

# A cell: the PSNR against the reference, "loads" where none applies, or "refused: " and the
# first line the program said (newlines and table bars taken out).
said() { head -n 1 "$1" | tr -d '\r' | sed 's/|/\//g' | cut -c1-110; }
cell() {  # rc output-picture reference messages-file
  if [ "$1" != 0 ] || [ ! -s "$2" ]; then
    echo "refused: $(said "$4")"
  elif [ "$3" = - ]; then
    echo "loads"
  else
    local db
    if db=$("$compare" psnr-ssim "$3" "$2" 2>/dev/null); then echo "${db%% *} dB"
    else echo "loads, $(identify -format '%w×%h' "$2") (the reference is $(identify -format '%w×%h' "$3"))"; fi
  fi
}

echo "Scene: $scene_name, ${W}×$H; ordelux-cli $("$cli" --version 2>/dev/null | head -n 1 | awk '{ print $NF }')," \
  "libvips $(vips --version | cut -d- -f2), ImageMagick $(convert -version | awk 'NR == 1 { print $3 }')."
echo "Ours: ordelux-cli FILE --size W×H --place topleft; libvips: vipsthumbnail FILE --size W×H" \
  "(it turns by EXIF; no case carries an ICC profile); ImageMagick: convert FILE -auto-orient PNG24:." \
  "PSNR in dB over R, G and B at 8 bits."
echo
echo "| case | ours | libvips | ImageMagick |"
echo "|---|---|---|---|"
for entry in "${cases[@]}"; do
  IFS='|' read -r name file reference size <<<"$entry"
  rm -f ours.png vips.png im.png
  rc=0; "$cli" "$file" --size "$size" --place topleft -o ours.png --overwrite >ours.out 2>&1 || rc=$?
  ours=$(cell $rc ours.png "$reference" ours.out)
  # A warning beside a loaded picture is told too.
  if [ $rc = 0 ] && [ -s ours.out ]; then ours+=" (warned: $(said ours.out))"; fi
  rc=0; vipsthumbnail "$file" --size "$size" -o vips.png >vips.out 2>&1 || rc=$?
  vips_cell=$(cell $rc vips.png "$reference" vips.out)
  rc=0; convert "$file" -auto-orient PNG24:im.png >im.out 2>&1 || rc=$?
  magick_cell=$(cell $rc im.png "$reference" im.out)
  echo "| $name | $ours | $vips_cell | $magick_cell |"
done
