#!/usr/bin/env bash
# Makes the fuzzer's seed corpus: one small picture of every kind the loader reads.
set -euo pipefail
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
convert base.png -depth 16 PNG48:base16.png
convert base.png -alpha set -channel A -evaluate set 50% +channel rgba.png
heif-enc -q 40 base.png -o "$out/small.heic" >/dev/null
heif-enc -q 40 base16.png -o "$out/deep.heic" >/dev/null
heif-enc -q 40 rgba.png -o "$out/alpha.heic" >/dev/null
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
