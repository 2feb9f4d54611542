# What the benchmarks share (sourced with the root as $root): the program under test, and test
# pictures made once into a cache from real photos. Sets: cache, photos (the JPEGs of Debian's
# mate-backgrounds, after fetch_mate).
cache=${ORDELUX_BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ordelux-bench}
mkdir -p "$cache"

# The packages the benchmarks need, and ordelux-cli: the path given, or built. Sets: cli.
bench_cli() {
  bash "$root/scripts/install-deps.sh" --bench
  cli=${1:-}
  if [ -z "$cli" ]; then
    bash "$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cli=$root/build/src/cli/ordelux-cli
  fi
  cli=$(realpath "$cli")
  # The build folder the command line was built in (it lies in src/cli/), where the bench's own
  # tools are built beside it.
  build=$(realpath "$(dirname "$cli")/../..")
}

fetch_mate() {
  if [ ! -d "$cache/mate" ]; then
    (cd "$cache" && apt-get download -q mate-backgrounds >/dev/null && dpkg-deb -x mate-backgrounds_*.deb mate)
  fi
  mapfile -t photos < <(find "$cache/mate" -name '*.jpg' | sort)
}

# The photo of mate-backgrounds with the most pixels (fetch_mate first). Echoes its path.
largest_photo() {
  for p in "${photos[@]}"; do echo "$(identify -format '%[fx:w*h]' "$p") $p"; done |
    sort -n | tail -n 1 | cut -d' ' -f2-
}

# Large JPEGs from real photos: the largest photo brought to 6000 x 4000, and nine photos in a
# 3 x 3 mosaic of 16384 x 10000. Echoes their paths.
large_jpegs() {
  fetch_mate
  local big=$cache/photo-6000x4000.jpg huge=$cache/photo-16384x10000.jpg
  if [ ! -s "$big" ]; then
    convert "$(largest_photo)" -resize 6000x4000^ -gravity center -extent 6000x4000 -quality 92 "$big"
  fi
  if [ ! -s "$huge" ]; then
    local tmp i w h cells=()
    tmp=$(mktemp -d "$cache/mosaic.XXXXXX")
    for i in 0 1 2 3 4 5 6 7 8; do
      w=$([ $((i % 3)) -eq 0 ] && echo 5462 || echo 5461)
      h=$([ $i -lt 3 ] && echo 3334 || echo 3333)
      vipsthumbnail "${photos[$((i * ${#photos[@]} / 9))]}" --size ${w}x${h} --smartcrop centre \
        -o "$tmp/cell$i.v"
      cells+=("$tmp/cell$i.v")
    done
    vips arrayjoin "${cells[*]}" "$tmp/joined.v" --across 3
    vips crop "$tmp/joined.v" "$huge[Q=92]" 0 0 16384 10000
    rm -rf "$tmp"
  fi
  echo "$big" "$huge"
}

# A 16384 x 16384 RGBA PNG of 16 bits a channel, from the mosaic: 3.2 GB once decoded.
deep_png() {
  local png=$cache/rgba16-16384.png huge tmp
  if [ ! -s "$png" ]; then
    huge=$(large_jpegs | cut -d' ' -f2)
    tmp=$(mktemp -d "$cache/deep.XXXXXX")
    vips resize "$huge" "$tmp/r.v" 1 --vscale 1.6384 --kernel lanczos3
    vips bandjoin_const "$tmp/r.v" "$tmp/a.v" 255
    vips linear "$tmp/a.v" "$tmp/l.v" 257 0
    vips cast "$tmp/l.v" "$tmp/c.v" ushort
    vips copy "$tmp/c.v" "$png[compression=1]" --interpretation rgb16
    rm -rf "$tmp"
  fi
  echo "$png"
}

# sharp from npm, in the cache rather than the source tree. Sets: sharp_modules (for NODE_PATH).
fetch_sharp() {
  sharp_modules=$cache/sharp/node_modules
  if [ ! -d "$sharp_modules/sharp" ]; then
    mkdir -p "$cache/sharp"
    (cd "$cache/sharp" && npm install --no-audit --no-fund --loglevel=error sharp@0.35 >/dev/null)
  fi
}

# A photo brought to a size as a JPEG of quality 92, from the largest photo. Echoes its path.
photo_of_size() {  # WIDTHxHEIGHT
  fetch_mate
  local out=$cache/photo-$1.jpg
  if [ ! -s "$out" ]; then
    convert "$(largest_photo)" -resize "$1^" -gravity center -extent "$1" -quality 92 "$out"
  fi
  echo "$out"
}

# The photos of mate-backgrounds at 6000 x 4000, as a camera takes them, each also mirrored:
# a batch large enough for several at once. Sets: batch_photos.
fetch_batch_photos() {
  fetch_mate
  mkdir -p "$cache/batch"
  batch_photos=()
  local p name
  for p in "${photos[@]}"; do
    name=$(basename "$p" .jpg)
    for turn in plain flop; do
      local out=$cache/batch/$name-$turn.jpg
      if [ ! -s "$out" ]; then
        convert "$p" $([ $turn = flop ] && echo -flop) -resize 6000x4000^ -gravity center \
          -extent 6000x4000 -quality 92 "$out"
      fi
      batch_photos+=("$out")
    done
  done
}
