#!/usr/bin/env bash
# Makes the fuzzer's seed corpus: one small picture of every kind the loader reads.
set -euo pipefail
: "${HEIF_GRID_FIXTURE:=$(cd "$(dirname "$0")/../.." && pwd)/build/tests/common/heif_grid_fixture}"
out=$(cd "$(dirname "$0")" && pwd)/corpus
mkdir -p "$out"
cd "$(mktemp -d)"
trap 'rm -rf "$PWD"' EXIT
convert -size 24x16 gradient:red-blue -fill yellow -draw 'circle 12,8 15,8' base.png
convert base.png -quality 80 "$out/baseline.jpg"
convert base.png -interlace JPEG -quality 80 "$out/progressive.jpg"
convert base.png -colorspace Gray -quality 80 "$out/grey.jpg"
convert base.png -colorspace CMYK -quality 80 "$out/cmyk.jpg"
jpegtran -restart 1 "$out/baseline.jpg" > "$out/restart.jpg"
convert base.png -quality 80 -orient RightTop "$out/rotated.jpg"
jpegtran -arithmetic "$out/baseline.jpg" > "$out/arithmetic.jpg"
convert base.png -sampling-factor 2x2 -quality 60 "$out/subsampled.jpg"
convert base.png "$out/rgb.png"
convert base.png -alpha set -channel A -evaluate set 50% +channel "$out/rgba.png"
convert base.png -colors 8 PNG8:"$out/palette.png"
convert base.png -colorspace Gray -depth 16 PNG48:"$out/grey16.png" 2>/dev/null ||
  convert base.png -colorspace Gray -depth 16 "$out/grey16.png"
convert base.png -interlace PNG "$out/interlaced.png"
convert base.png -colors 16 "$out/palette.gif"
convert -delay 10 base.png \( base.png -negate \) -colors 8 "$out/animated.gif"
convert base.png BMP3:"$out/rgb24.bmp"
convert base.png -colors 16 -compress RLE BMP3:"$out/rle8.bmp"
convert base.png -define bmp:subtype=RGB565 "$out/rgb565.bmp"
convert base.png -define bmp:subtype=RGB555 "$out/rgb555.bmp"
convert base.png -alpha set BMP:"$out/argb32.bmp"
convert base.png -monochrome BMP3:"$out/mono.bmp"
convert base.png -colors 16 BMP3:"$out/palette4.bmp"
convert base.png BMP2:"$out/os2.bmp"
convert base.png -define bmp:subtype=ARGB4444 "$out/argb4444.bmp"
convert base.png -interlace GIF -colors 32 "$out/interlaced.gif"
convert base.png -alpha set -channel A -fx 'i<8?0:1' +channel -colors 16 "$out/transparent.gif"
# BMPs ImageMagick does not write: run lengths with deltas and line ends (8, 4 and 24 bits),
# OS/2 2.x, 10-10-10-2 bit fields, rows top down, indices past the palette, an embedded PNG.
python3 - "$out" <<'PY'
import struct, sys, zlib
out = sys.argv[1]
def bmp(name, info, palette, pixels):
    offset = 14 + len(info) + len(palette)
    with open(f"{out}/{name}", "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + palette + pixels)
def info(size, w, h, bits, compression=0, colours=0, masks=b""):
    head = struct.pack("<IiiHHIIiiII", size, w, h, 1, bits, compression, 0, 2835, 2835, colours, 0)
    return head + masks + b"\0" * (size - len(head) - len(masks)) if size > 40 else head + masks
palette = b"".join(bytes([(i * 67) & 255, (i * 151) & 255, (i * 29) & 255, 0]) for i in range(16))
rle = b"\x03\x12\x00\x04\x12\x34\x00\x02\x02\x00\x00\x00\x05\x21\x00\x02\x01\x01\x02\x07\x00\x01"
bmp("rle4-deltas.bmp", info(40, 12, 6, 4, 2, 16), palette, rle)
bmp("rle8-deltas.bmp", info(40, 12, 6, 8, 1, 16), palette, rle)
bmp("rle24-os2.bmp", info(64, 12, 6, 24, 4), b"", b"\x04\x10\x20\x30\x00\x00\x00\x03\x01\x02\x03\x04\x05\x06\x07\x08\x09\x00\x00\x02\x02\x01\x02\x40\x50\x60\x00\x01")
rows = b"".join(struct.pack("<I", (x * 97 << 20) | (y * 300 << 10) | x * 40 | (x & 3) << 30) for y in range(5) for x in range(7))
bmp("bitfields-1010102.bmp", info(56, 7, 5, 32, 3, 0, struct.pack("<IIII", 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000)), b"", rows)
bmp("topdown-os2v2.bmp", info(64, 5, -3, 8, 0, 6), palette[:24], bytes(range(0, 40, 2))[:8] * 3)
bmp("index-past-palette.bmp", info(40, 8, 2, 8, 0, 4), palette[:16], bytes(range(8)) * 2)
png = b"\x89PNG\r\n\x1a\n"
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png += chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 3, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(b"".join(b"\0" + bytes(range(y * 12, y * 12 + 12)) for y in range(3))))
png += chunk(b"IEND", b"")
bmp("embedded-png.bmp", struct.pack("<IiiHHIIiiII", 40, 4, 3, 1, 0, 5, len(png), 0, 0, 0, 0), b"", png)
PY
convert base.png -quality 70 "$out/lossy.webp"
convert base.png -define webp:lossless=true "$out/lossless.webp"
convert base.png -alpha set -channel A -evaluate set 50% +channel -quality 70 "$out/alpha.webp"
convert -delay 10 base.png \( base.png -negate \) "$out/animated.webp"
# Colour profiles (a small Adobe RGB one of Ghostscript's), and the formats through libheif,
# libjxl and libtiff.
icc=/usr/share/color/icc/ghostscript/a98.icc
convert base.png -profile "$icc" -quality 80 "$out/icc.jpg"
convert base.png -profile "$icc" "$out/icc.png"
convert base.png -depth 16 -profile "$icc" PNG48:"$out/icc16.png"
convert base.png -profile "$icc" -define webp:lossless=true "$out/icc.webp"
# Adobe RGB marked by EXIF alone, with a turn: the Exif and interoperability directories.
python3 - "$out/baseline.jpg" "$out/rgb.png" "$out/adobe-exif.jpg" "$out/adobe-exif.png" <<'PY'
import struct, sys, zlib
def entry(tag, kind, count, value):
    return struct.pack('>HHI', tag, kind, count) + value
ifd0 = struct.pack('>H', 2) + entry(0x0112, 3, 1, struct.pack('>HH', 6, 0)) \
    + entry(0x8769, 4, 1, struct.pack('>I', 38)) + struct.pack('>I', 0)
exif = struct.pack('>H', 2) + entry(0xA001, 3, 1, struct.pack('>HH', 0xFFFF, 0)) \
    + entry(0xA005, 4, 1, struct.pack('>I', 68)) + struct.pack('>I', 0)
interop = struct.pack('>H', 1) + entry(0x0001, 2, 4, b'R03\0') + struct.pack('>I', 0)
tiff = b'MM\0*' + struct.pack('>I', 8) + ifd0 + exif + interop
jpeg = open(sys.argv[1], 'rb').read()
block = b'Exif\0\0' + tiff
open(sys.argv[3], 'wb').write(jpeg[:2] + b'\xff\xe1' + struct.pack('>H', len(block) + 2) + block + jpeg[2:])
png = open(sys.argv[2], 'rb').read()
chunk = struct.pack('>I', len(tiff)) + b'eXIf' + tiff + struct.pack('>I', zlib.crc32(b'eXIf' + tiff))
open(sys.argv[4], 'wb').write(png[:33] + chunk + png[33:])
PY
convert base.png -depth 16 PNG48:base16.png
convert base.png -alpha set -channel A -evaluate set 50% +channel rgba.png
heif-enc -q 40 base.png -o "$out/small.heic" >/dev/null
heif-enc -q 40 base16.png -o "$out/deep.heic" >/dev/null
heif-enc -q 40 rgba.png -o "$out/alpha.heic" >/dev/null
# A phone's kind of HEIC, a grid of tiles (upright, and turned by its irot), written by the tests'
# heif_grid_fixture (HEIF_GRID_FIXTURE=path; no Debian tool writes grids).
convert -size 80x40 gradient:red-blue -fill yellow -draw 'circle 40,20 50,20' grid.png
"$HEIF_GRID_FIXTURE" grid.png 32 40 "$out/grid.heic"
"$HEIF_GRID_FIXTURE" grid.png 32 40 "$out/grid-turned.heic" 90
avifenc -s 10 base.png "$out/small.avif" >/dev/null
avifenc -s 10 -d 10 --irot 1 --imir 0 base.png "$out/turned10.avif" >/dev/null
avifenc -s 10 --cicp 12/13/6 --ignore-icc base.png "$out/nclx.avif" >/dev/null
cjxl base.png "$out/lossy.jxl" -d 2 >/dev/null 2>&1
cjxl base16.png "$out/lossless16.jxl" -d 0 >/dev/null 2>&1
cjxl rgba.png "$out/alpha.jxl" -d 0 >/dev/null 2>&1
cjxl "$out/animated.gif" "$out/animated.jxl" -d 0 >/dev/null 2>&1
convert base.png -compress none "$out/strips.tif"
convert base.png -compress lzw -define tiff:tile-geometry=16x16 "$out/tiles.tif"
convert base.png -depth 16 -compress zip -endian MSB "$out/deep-msb.tif"
convert base.png -colors 8 -type Palette "$out/palette.tif"
convert base.png -colorspace CMYK -profile /usr/share/color/icc/ghostscript/ps_cmyk.icc "$out/cmyk.tif"
convert base.png -monochrome -compress Group4 "$out/fax.tif"
convert base.png -compress jpeg -quality 60 "$out/jpeg.tif"
convert rgba.png -orient RightTop "$out/alpha-turned.tif"
ls -la "$out"
