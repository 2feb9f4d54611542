#!/usr/bin/env bash
# Scaling, fixed costs and batches of ordelux-cli against libvips, djpeg and ImageMagick, side
# by side in one run: each ratio the median of rounds in which ours and the peer alternate.
# Usage: bash bench/scaling_bench.sh [path/to/ordelux-cli]   (builds it when not given)
#        ROUNDS=5 for more rounds; PERF=1 to add where the time goes (perf report).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/bench_data.sh"
bench_cli "${1:-}"
compare=$build/bench/picture_compare
[ -x "$compare" ] || { echo "picture_compare is not built in $build" >&2; exit 1; }
rounds=${ROUNDS:-3}
work=$(mktemp -d /tmp/ordelux-scaling.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
# ImageMagick's policy refuses sides beyond 16000; the reference needs the whole mosaic.
mkdir -p magick
cat >magick/policy.xml <<'XML'
<policymap>
  <policy domain="resource" name="memory" value="4GiB"/>
  <policy domain="resource" name="map" value="8GiB"/>
  <policy domain="resource" name="width" value="64KP"/>
  <policy domain="resource" name="height" value="64KP"/>
  <policy domain="resource" name="area" value="4GP"/>
  <policy domain="resource" name="disk" value="8GiB"/>
</policymap>
XML
export MAGICK_CONFIGURE_PATH=$work/magick

read -r big huge < <(large_jpegs)
fetch_mate
cores=$(nproc)
echo "machine: $cores cores; $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs);" \
  "load $(cut -d' ' -f1-3 /proc/loadavg); $rounds rounds"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Mean seconds of each round for ours (a) and the peer (b), alternating: hyperfine runs the
# two one after the other, round after round. Prints "ours peer ratio" (medians).
side_by_side() {  # runs-per-round ours-command peer-command
  local runs=$1 a=$2 b=$3 r ta=() tb=() tr=()
  for ((r = 0; r < rounds; r++)); do
    hyperfine -N --warmup 1 --runs "$runs" --export-csv round.csv -n a "$a" -n b "$b" >/dev/null 2>&1
    ta+=("$(awk -F, 'NR == 2 { print $2 }' round.csv)")
    tb+=("$(awk -F, 'NR == 3 { print $2 }' round.csv)")
    tr+=("$(ratio "${ta[-1]}" "${tb[-1]}")")
  done
  echo "$(printf '%s\n' "${ta[@]}" | median) $(printf '%s\n' "${tb[@]}" | median)" \
    "$(printf '%s\n' "${tr[@]}" | median)"
}
peak_kb() {  # command words...: the median of three peaks of resident memory
  for _ in 1 2 3; do /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; done | median
}
verdict() { awk -v v="$1" -v goal="$2" 'BEGIN { print (v <= goal) ? "met" : "NOT met" }'; }
# One line: "ours s / peer s = ratio (verdict)", from side_by_side.
timed_against() {  # goal runs-per-round ours-command peer-command
  local t_ours t_peer r
  read -r t_ours t_peer r < <(side_by_side "$2" "$3" "$4")
  printf '   %.3f s / %.3f s = %s (%s)\n' "$t_ours" "$t_peer" "$r" "$(verdict "$r" "$1")"
}

echo
echo "1. --fit and --fill into 1920 x 1080 against vipsthumbnail (goal: time <= 0.75, memory <= 1.5)"
for photo in "$big" "$huge"; do
  size=$(identify -format '%wx%h' "$photo")
  for mode in fill fit; do
    crop=$([ $mode = fill ] && echo --crop || true)
    ours="$cli $photo --$mode --size 1920x1080 -o $work/ours.bmp --overwrite --quiet"
    peer="vipsthumbnail $photo --size 1920x1080 $crop -o $work/vips.v"
    read -r t_ours t_peer r < <(side_by_side 5 "$ours" "$peer")
    # shellcheck disable=SC2086
    m_ours=$(peak_kb $ours)
    # shellcheck disable=SC2086
    m_peer=$(peak_kb $peer)
    m=$(ratio "$m_ours" "$m_peer")
    printf '   %-11s --%-4s  %.3f s / %.3f s = %s (%s)   peak %d MB / %d MB = %s (%s)\n' \
      "$size" "$mode" "$t_ours" "$t_peer" "$r" "$(verdict "$r" 0.75)" \
      $((m_ours / 1024)) $((m_peer / 1024)) "$m" "$(verdict "$m" 1.5)"
  done
done

echo
echo "2. Quality against ImageMagick's Lanczos (-filter Lanczos -resize, kept at 16 bits and"
echo "   rounded once; its 8-bit output truncates, which favours filters that truncate too)"
echo "   goal: PSNR within 0.3 dB of vipsthumbnail or better, SSIM as good; zone plate <= 2;"
echo "   no ringing beyond Lanczos's own"
for photo in "$big" "$huge"; do
  read -r w h < <(identify -format '%w %h\n' "$photo")
  th=$((1920 * h / w))
  "$cli" "$photo" --stretch --size 1920x$th -o q_ours.bmp --overwrite --quiet
  vipsthumbnail "$photo" --size "1920x$th!" -o "$work/q_vips.png"
  convert "$photo" -filter Lanczos -resize 1920x$th\! -depth 16 q_ref16.png
  convert "$photo" -filter Lanczos -resize 1920x$th\! q_ref8.png
  read -r p_ours s_ours < <("$compare" psnr-ssim q_ours.bmp q_ref16.png)
  read -r p_vips s_vips < <("$compare" psnr-ssim q_vips.png q_ref16.png)
  read -r p8_ours s8_ours < <("$compare" psnr-ssim q_ours.bmp q_ref8.png)
  read -r p8_vips s8_vips < <("$compare" psnr-ssim q_vips.png q_ref8.png)
  d=$(awk -v a="$p_ours" -v b="$p_vips" 'BEGIN { printf "%+.2f", a - b }')
  printf '   %dx%d -> 1920x%d: ours %s dB SSIM %s, vips %s dB SSIM %s: %s dB (%s)\n' \
    "$w" "$h" "$th" "$p_ours" "$s_ours" "$p_vips" "$s_vips" "$d" \
    "$(awk -v d="$d" 'BEGIN { print (d >= -0.3) ? "met" : "NOT met" }')"
  printf '      against the 8-bit output: ours %s dB SSIM %s, vips %s dB SSIM %s\n' \
    "$p8_ours" "$s8_ours" "$p8_vips" "$s8_vips"
done
"$compare" zoneplate 2048 zone.png
"$cli" zone.png --fit --size 512x512 -o zone_ours.bmp --overwrite --quiet
vipsthumbnail zone.png --size 512 -o "$work/zone_vips.png"
convert zone.png -filter Lanczos -resize 512x512 -depth 16 zone_ref.png
z_ours=$("$compare" residue zone_ours.bmp 2048)
printf '   zone plate 2048 -> 512, moiré (standard deviation where it should be flat): ours %s,' "$z_ours"
printf ' vips %s, Lanczos %s (%s)\n' "$("$compare" residue zone_vips.png 2048)" \
  "$("$compare" residue zone_ref.png 2048)" "$(verdict "$z_ours" 2)"
"$compare" step 900 600 step.png
for target in 300x200 2100x1400; do
  "$cli" step.png --stretch --size $target -o step_ours.bmp --overwrite --quiet
  convert step.png -filter Lanczos -resize $target\! -depth 16 step_ref.png
  vips resize step.png step_vips.png "$(awk -v t="${target%x*}" 'BEGIN { print t / 900 }')" \
    --kernel lanczos3
  o_ours=$("$compare" overshoot step_ours.bmp)
  o_ref=$("$compare" overshoot step_ref.png)
  printf '   ringing at a 64/192 edge, 900x600 -> %s: overshoot ours %s, Lanczos %s, vips %s (%s)\n' \
    "$target" "$o_ours" "$o_ref" "$("$compare" overshoot step_vips.png)" \
    "$(verdict "$o_ours" "$((o_ref + 1))")"
done

echo
echo "3. The core job (auto cut 10 %, centre in 1920 x 1080, BMP) of $(identify -format '%wx%h' "$big")"
echo "   against djpeg decoding the same file (goal <= 1.15)"
timed_against 1.15 5 \
  "$cli $big --autocut 10 --place center --size 1920x1080 -o $work/core.bmp --overwrite --quiet" \
  "djpeg -outfile /dev/null $big"

echo
echo "4. A 16 x 16 JPEG centred in a 1920 x 1080 BMP against ImageMagick convert (goal <= 0.5)"
convert "${photos[0]}" -resize 16x16\! tiny.jpg
read -r t_ours t_peer r < <(side_by_side 20 \
  "$cli tiny.jpg --place center --size 1920x1080 -o $work/tiny.bmp --overwrite --quiet" \
  "convert tiny.jpg -gravity center -background black -extent 1920x1080 $work/tiny_magick.bmp")
read -r t_start _ _ < <(side_by_side 20 "$cli --version" "$cli --version")
printf '   %.1f ms / %.1f ms = %s (%s); of ours, %.1f ms is starting the program (--version)\n' \
  "$(awk -v t="$t_ours" 'BEGIN { print t * 1000 }')" "$(awk -v t="$t_peer" 'BEGIN { print t * 1000 }')" \
  "$r" "$(verdict "$r" 0.5)" "$(awk -v t="$t_start" 'BEGIN { print t * 1000 }')"

echo
echo "5. A batch of ${#photos[@]} photos of mate-backgrounds, --fill 1920 x 1080, $cores at once,"
echo "   against vipsthumbnail under xargs -P $cores (goal <= 0.6)"
mkdir -p batch_ours batch_vips
printf '%s\n' "${photos[@]}" >photos.txt
timed_against 0.6 3 \
  "$cli ${photos[*]} --fill --size 1920x1080 --jobs $cores -o $work/batch_ours --overwrite --quiet" \
  "xargs -a $work/photos.txt -P $cores -n 1 vipsthumbnail --size 1920x1080 --crop -o $work/batch_vips/%s.v"

echo
echo "6. Fifteen 16384 x 16384 16-bit RGBA PNGs with the default --jobs: bash bench/memory_stress.sh"

if [ "${PERF:-0}" = 1 ]; then
  echo
  echo "Where the time goes (perf: self time by library, then the busiest functions):"
  for job in "$huge --fill" "$big --fill" "$big --autocut 10 --place center" "tiny.jpg --place center"; do
    echo "   $job:"
    # shellcheck disable=SC2086
    perf record -q -g -o perf.data "$cli" $job --size 1920x1080 -o perf.bmp --overwrite --quiet \
      >/dev/null 2>&1
    perf report -i perf.data --no-children --sort dso -q -g none 2>/dev/null >dso.txt || true
    perf report -i perf.data --no-children --sort sym -q -g none 2>/dev/null >sym.txt || true
    head -n 4 dso.txt | sed 's/^ */     /'
    head -n 6 sym.txt | cut -c1-100 | sed 's/^ */       /'
  done
fi
