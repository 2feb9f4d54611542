#!/usr/bin/env bash
# Mutated real pictures against reference decoders: djpeg for JPEG, pngcheck for PNG, dwebp for
# WebP, ImageMagick for BMP and GIF (made from the real pictures in several kinds). Counts the
# files the reference calls damaged that ordelux-cli loads with a picture other than the
# original's (goal 0), and the unmutated pictures it refuses (goal 0).
# Usage: differential.sh ORDELUX-CLI [MUTANTS-PER-FILE] [FILES-PER-FORMAT]
# The pictures are those real_pictures.sh keeps in its cache (run it first); slow: not in CI.
set -uo pipefail
cli=$(realpath "$1")
mutants=${2:-40}
files=${3:-30}
cache=${ORDELUX_PICTURE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ordelux-pictures}
bash "$(dirname "$0")/../scripts/install-deps.sh" --bench
work=$(mktemp -d /tmp/ordelux-differential.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/sources" "$work/mutants"

# Real pictures of each format spread over their sizes up to 3 MB (larger ones say no more,
# only slower), and BMPs and GIFs of every kind made from a few of them.
pick() {
  find "$cache" -type f -iname "$1" -size -3M -printf '%s %p\n' | sort -n |
    awk -v want="$files" '{ line[NR] = $2 } END { step = NR / want; if (step < 1) step = 1
      for (i = 1; i <= NR && n < want; i += step) { print line[int(i)]; n++ } }'
}
n=0
for f in $(pick '*.jpg') $(pick '*.png') $(pick '*.webp'); do
  n=$((n + 1)); cp "$f" "$work/sources/$n.${f##*.}"
done
i=0
for f in $(pick '*.jpg' | tail -n $(( (files + 5) / 6 ))); do
  i=$((i + 1)); base="$work/base-$i.png"
  convert "$f" -resize '480x480>' "$base"
  convert "$base" BMP3:"$work/sources/b$i-24.bmp"
  convert "$base" -colors 256 -compress RLE BMP3:"$work/sources/b$i-rle8.bmp"
  convert "$base" -colors 16 BMP3:"$work/sources/b$i-4.bmp"
  convert "$base" -define bmp:subtype=RGB565 "$work/sources/b$i-565.bmp"
  convert "$base" -alpha set "$work/sources/b$i-argb.bmp"
  convert "$base" BMP2:"$work/sources/b$i-os2.bmp"
  convert "$base" -colors 256 "$work/sources/g$i.gif"
  convert "$base" -colors 64 -interlace GIF "$work/sources/g$i-interlaced.gif"
done

# The reference's verdict: "ok" or "damaged" (an error, or any warning it prints).
reference() {
  local file=$1 out
  case "$file" in
    *.jpg) djpeg -outfile /dev/null "$file" >/dev/null 2>&1 ;;
    *.png) pngcheck -q "$file" >/dev/null 2>&1 ;;
    *.webp) dwebp -quiet "$file" -o /dev/null >/dev/null 2>&1 ;;
    *) out=$(convert "$file" null: 2>&1) && [ -z "$out" ] ;;
  esac && echo ok || echo damaged
}
# Our verdict: the wallpaper written at the original's size, or nothing.
ours() {
  "$cli" "$1" --size "$2" --place topleft -o "$3" --overwrite --quiet >/dev/null 2>&1
}
export -f reference ours
export cli work

# Each original: its size, our wallpaper of it, and its mutants.
refused=0
originals=0
for f in "$work"/sources/*; do
  name=$(basename "$f")
  size=$(identify -format '%wx%h\n' "$f" 2>/dev/null | head -n 1)
  originals=$((originals + 1))
  if [ -z "$size" ] || ! ours "$f" "$size" "$work/$name.bmp"; then
    echo "REFUSED original $name"; refused=$((refused + 1)); continue
  fi
  echo "$size" >"$work/$name.size"
  python3 - "$f" "$work/mutants" "$mutants" <<'PY'
import os, random, sys
path, out, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
data = open(path, "rb").read()
name, ext = os.path.splitext(os.path.basename(path))
rng = random.Random(name)
kinds = ["flip", "zero", "insert", "delete", "cut"]
for k in range(count):
    kind = kinds[k % len(kinds)]
    d = bytearray(data)
    at = rng.randrange(len(d))
    if kind == "flip":
        d[at] ^= rng.randrange(1, 256)
    elif kind == "zero":
        n = rng.randrange(16, 257)
        d[at:at + n] = bytes(len(d[at:at + n]))
    elif kind == "insert":
        d[at:at] = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 17)))
    elif kind == "delete":
        del d[at:at + rng.randrange(1, 17)]
    else:
        d = d[:max(1, at)]
    with open(f"{out}/{name}~{k}-{kind}{ext}", "wb") as f:
        f.write(bytes(d))
PY
done

one() {
  local m=$1 name original size verdict loaded same
  name=$(basename "$m"); original=${name%%~*}.${name##*.}
  size=$(cat "$work/$original.size")
  verdict=$(reference "$m")
  if ours "$m" "$size" "$m.ours.bmp"; then
    loaded=load
    cmp -s "$m.ours.bmp" "$work/$original.bmp" && same=same || same=changed
  else
    loaded=refused; same=-
  fi
  rm -f "$m.ours.bmp"
  echo "${name##*.} $verdict $loaded $same $name"
}
export -f one
find "$work/mutants" -type f ! -name '*.ours.bmp' -print0 |
  xargs -0 -n 1 -P "${ORDELUX_DIFFERENTIAL_JOBS:-8}" bash -c 'one "$1"' _ >"$work/results.txt"

echo "originals: $originals, refused: $refused (goal 0)"
printf '%-5s %8s %16s %22s %18s %16s\n' format mutants "ref: damaged" "damaged, loaded wrong" "ok, we refuse" "ok, changed"
for format in jpg png webp bmp gif; do
  awk -v f="$format" '$1 == f { n++; if ($2 == "damaged") d++;
      if ($2 == "damaged" && $3 == "load" && $4 == "changed") bad++;
      if ($2 == "ok" && $3 == "refused") strict++;
      if ($2 == "ok" && $3 == "load" && $4 == "changed") quiet++ }
    END { printf "%-5s %8d %16d %22d %18d %16d\n", f, n, d, bad, strict, quiet }' "$work/results.txt"
done
echo "damaged by the reference, loaded with a changed picture:"
awk '$2 == "damaged" && $3 == "load" && $4 == "changed" { print "  " $5 }' "$work/results.txt" | head -n 40
if [ -n "${ORDELUX_DIFFERENTIAL_KEEP:-}" ]; then cp "$work/results.txt" "$ORDELUX_DIFFERENTIAL_KEEP"; fi
