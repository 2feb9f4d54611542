#!/usr/bin/env bash
# ordelux-cli against djpeg, ImageMagick and libvips on the same work, side by side, and a batch
# of real photos against itself on one core and against ImageMagick's mogrify.
# Usage: bash bench/cli_bench.sh [path/to/ordelux-cli]   (builds it when not given)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/bench_data.sh"
bench_cli "${1:-}"
work=$(mktemp -d /tmp/ordelux-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The data: a 6000 x 4000 JPEG with a 200-dot black border, and the photos of mate-backgrounds.
photo=$cache/photo-6000x4000-border200.jpg
if [ ! -s "$photo" ]; then
  convert -seed 7 -size 5600x3600 plasma:fractal -bordercolor black -border 200 -quality 92 "$photo"
fi
fetch_mate
cores=$(nproc)

mean_of() {  # csv command-index -> mean seconds
  awk -F, -v row=$(($2 + 2)) 'NR == row { print $2 }' "$1"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "machine: $cores cores; $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)"
echo "one picture: auto cut at 10 %, centre in 1920 x 1080, write a BMP"
ours="$cli $photo --autocut 10 --place center --size 1920x1080 -o ours.bmp --overwrite --quiet"
djpeg_cmd="djpeg -outfile /dev/null $photo"
magick="convert $photo -fuzz 10% -trim +repage -gravity center -background black -extent 1920x1080 magick.bmp"
vips_cmd="sh -c 'set -- \$(vips find_trim $photo --threshold 25.5 --background 0); \
vips crop $photo crop.v \$1 \$2 \$3 \$4 && vips gravity crop.v vips.bmp centre 1920 1080 --extend black'"
hyperfine -N --warmup 2 --runs 10 --export-csv one.csv \
  -n ordelux-cli "$ours" -n djpeg "$djpeg_cmd" -n convert "$magick" >/dev/null 2>&1
hyperfine --warmup 1 --runs 5 --export-csv vips.csv -n vips "$vips_cmd" >/dev/null 2>&1
t_ours=$(mean_of one.csv 0); t_djpeg=$(mean_of one.csv 1); t_magick=$(mean_of one.csv 2)
t_vips=$(mean_of vips.csv 0)
printf '  ordelux-cli %.3f s, djpeg %.3f s, convert %.3f s, vips %.3f s\n' "$t_ours" "$t_djpeg" "$t_magick" "$t_vips"
echo "  (a) ordelux-cli / djpeg decode alone: $(ratio "$t_ours" "$t_djpeg")  (goal <= 1.3)"
echo "  (b) ordelux-cli / ImageMagick convert: $(ratio "$t_ours" "$t_magick")  (goal <= 0.5)"
echo "  (c) ordelux-cli / libvips:             $(ratio "$t_ours" "$t_vips")  (goal <= 0.5)"
peak_kb=$(/usr/bin/time -f %M $ours 2>&1 >/dev/null | tail -n 1)
size=$(identify -format '%w %h' "$photo")
echo "  peak memory / decoded size (w x h x 4): $(awk -v kb="$peak_kb" -v s="$size" \
  'BEGIN { split(s, d, " "); printf "%.2f", kb * 1024 / (d[1] * d[2] * 4) }')  (goal <= 2.5; peak ${peak_kb} KB)"

echo "batch: ${#photos[@]} photos of mate-backgrounds, the same work, into a folder"
batch="--autocut 10 --place center --size 1920x1080 --overwrite --quiet"
mkdir -p out-n out-1 out-mogrify
hyperfine -N --warmup 1 --runs 5 --export-csv batch.csv \
  -n "jobs $cores" "$cli ${photos[*]} $batch --jobs $cores -o out-n" \
  -n "jobs 1" "$cli ${photos[*]} $batch --jobs 1 -o out-1" \
  -n mogrify "mogrify -path out-mogrify -format bmp -fuzz 10% -trim +repage -gravity center -background black -extent 1920x1080 ${photos[*]}" \
  >/dev/null 2>&1
t_n=$(mean_of batch.csv 0); t_1=$(mean_of batch.csv 1); t_m=$(mean_of batch.csv 2)
printf '  --jobs %d %.3f s, --jobs 1 %.3f s, mogrify %.3f s\n' "$cores" "$t_n" "$t_1" "$t_m"
echo "  --jobs $cores / --jobs 1: $(ratio "$t_n" "$t_1")"
echo "  ordelux-cli --jobs $cores / mogrify: $(ratio "$t_n" "$t_m")"
