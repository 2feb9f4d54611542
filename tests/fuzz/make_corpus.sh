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
ls -la "$out"
