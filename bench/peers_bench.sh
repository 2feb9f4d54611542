#!/usr/bin/env bash
# Every job of ordelux-cli against its best peer (sharp, libvips, ImageMagick, djpeg) in one run:
# ours and the peer alternate, pair after pair, on the same processors; each ratio is the median
# of the pairs' ratios. With --readme the table is also written to bench/README.md.
# Usage: bash bench/peers_bench.sh [--readme] [path/to/ordelux-cli]
#        ROUNDS=7 pairs a job; PIN=0-8 the processors (default: all this shell may use).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
readme=0
if [ "${1:-}" = --readme ]; then readme=1; shift; fi
source "$root/bench/bench_data.sh"
# pin_shell, median, timed
source "$root/bench/bench_timing.sh"
bench_cli "${1:-}"
compare=$build/bench/picture_compare
rounds=${ROUNDS:-7}
pin_shell
work=$(mktemp -d /tmp/ordelux-peers.XXXXXX)
trap 'rm -rf "$work"' EXIT

fetch_sharp
export NODE_PATH=$sharp_modules
sharp_job="node $root/bench/sharp_job.js"
read -r big _ < <(large_jpegs)
medium=$(photo_of_size 4032x3024)
huge=$(photo_of_size 8000x6000)
fetch_batch_photos
cd "$work"
convert "${photos[0]}" -resize 16x16\! tiny.jpg

cpus=$(taskset -c "$pin" nproc)
model=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)
versions="libvips $(vips --version | cut -d- -f2), sharp $(node -p "require('sharp').versions.sharp")"
versions+=" (its libvips $(node -p "require('sharp').versions.vips")), ImageMagick"
versions+=" $(convert -version | head -n 1 | awk '{ print $3 }'), libjpeg-turbo djpeg"
versions+=" $(dpkg-query -W -f='${Version}' libjpeg-turbo-progs | sed 's/^[0-9]*://; s/-.*//'), Node.js $(node --version)"
machine="$cpus processors of $(nproc --all) ($model), pinned to $pin; $rounds pairs a job"
# How busy the machine was: a shared machine's load makes single times noisy.
load_at_start=$(cut -d' ' -f1 /proc/loadavg)
echo "machine: $machine"
echo "peers: $versions"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v v="$1" -v goal="$2" 'BEGIN { print (v <= goal) ? "met" : "NOT met" }'; }


# Ours and the peer in turn, a warm-up pair then $rounds pairs. Sets: t_ours t_peer (median
# seconds), m_ours m_peer (median peak MB), c_ours c_peer (median processor seconds), r_time
# r_mem r_cpu (median ratios of the pairs).
pairs() {  # ours-command peer-command
  local i ta ma ca tb mb cb times=() mems=() cpus_r=() tas=() tbs=() mas=() mbs=() cas=() cbs=()
  timed "$1" >/dev/null
  timed "$2" >/dev/null
  for ((i = 0; i < rounds; i++)); do
    read -r ta ma ca _ < <(timed "$1")
    read -r tb mb cb _ < <(timed "$2")
    tas+=("$ta") tbs+=("$tb") mas+=("$ma") mbs+=("$mb") cas+=("$ca") cbs+=("$cb")
    times+=("$(ratio "$ta" "$tb")") mems+=("$(ratio "$ma" "$mb")")
    # The clock's ticks are 10 ms: a run too short to have a tick on both sides has no ratio.
    if awk -v a="$ca" -v b="$cb" 'BEGIN { exit !(a > 0 && b > 0) }'; then
      cpus_r+=("$(ratio "$ca" "$cb")")
    fi
  done
  t_ours=$(printf '%s\n' "${tas[@]}" | median)
  t_peer=$(printf '%s\n' "${tbs[@]}" | median)
  m_ours=$(($(printf '%s\n' "${mas[@]}" | median | cut -d. -f1) / 1024))
  m_peer=$(($(printf '%s\n' "${mbs[@]}" | median | cut -d. -f1) / 1024))
  r_time=$(printf '%s\n' "${times[@]}" | median)
  r_mem=$(printf '%s\n' "${mems[@]}" | median)
  c_ours=$(printf '%s\n' "${cas[@]}" | median)
  c_peer=$(printf '%s\n' "${cbs[@]}" | median)
  r_cpu=$( ((${#cpus_r[@]})) && printf '%s\n' "${cpus_r[@]}" | median || echo "–")
}

rows=()
# Prints a job's line and keeps its row: job, peer, goal of time, goal of memory, notes.
report() {  # job peer time-goal memory-goal [notes]
  local tv mv
  tv=$([ "$3" = - ] && echo "" || echo " ($(verdict "$r_time" "$3"))")
  mv=$([ "$4" = - ] && echo "" || echo " ($(verdict "$r_mem" "$4"))")
  printf '%s vs %s: time %.3f s / %.3f s = %s%s; processor time %.2f s / %.2f s = %s; peak %d MB / %d MB = %s%s%s\n' \
    "$1" "$2" "$t_ours" "$t_peer" "$r_time" "$tv" "$c_ours" "$c_peer" "$r_cpu" "$m_ours" "$m_peer" \
    "$r_mem" "$mv" "${5:+; $5}"
  local goal_t goal_m ms_ours ms_peer
  goal_t=$([ "$3" = - ] && echo "" || echo " (goal ≤ $3)")
  goal_m=$([ "$4" = - ] && echo "" || echo " (goal ≤ $4)")
  ms_ours=$(awk -v t="$t_ours" 'BEGIN { printf "%.0f", t * 1000 }')
  ms_peer=$(awk -v t="$t_peer" 'BEGIN { printf "%.0f", t * 1000 }')
  rows+=("| $1 | $2 | $ms_ours / $ms_peer ms | **$r_time**$goal_t | **$r_cpu** | $m_ours / $m_peer MB | **$r_mem**$goal_m | ${5:-} |")
}

echo
size_of() { stat -c %s "$1"; }
pairs "$cli $medium --fill --size 1920x1080 -o $work/ours.png --overwrite --quiet" \
  "$sharp_job $medium $work/sharp.png fill 1920 1080"
r_size=$(ratio "$(size_of ours.png)" "$(size_of sharp.png)")
report "fill 1920×1080 from 4032×3024, PNG" sharp 0.5 - \
  "file $(($(size_of ours.png) / 1024)) / $(($(size_of sharp.png) / 1024)) KB = $r_size ($(verdict "$r_size" 1))"

for peer in vipsthumbnail sharp; do
  if [ $peer = sharp ]; then
    p="$sharp_job $big $work/peer.jpg fill 1920 1080"
  else
    p="vipsthumbnail $big --size 1920x1080 --crop -o $work/peer.jpg[Q=90]"
  fi
  pairs "$cli $big --fill --size 1920x1080 -o $work/ours.jpg --overwrite --quiet" "$p"
  report "fill 1920×1080 from 6000×4000, JPEG" $peer 1 -
done
pairs "$cli $big --fit --size 1920x1080 -o $work/ours.jpg --overwrite --quiet" \
  "$sharp_job $big $work/peer.jpg fit 1920 1080"
report "fit 1920×1080 from 6000×4000, JPEG" sharp 1 -
pairs "$cli $huge --fill --size 3840x2160 -o $work/ours.jpg --overwrite --quiet" \
  "vipsthumbnail $huge --size 3840x2160 --crop -o $work/peer.jpg[Q=90]"
report "fill 3840×2160 from 8000×6000, JPEG" vipsthumbnail 1 1.2

# The batch, and its quality on the same photos: each stretched to 1920 x 1280 by both and
# compared with ImageMagick's Lanczos kept at 16 bits (rounded once).
mkdir -p batch_ours batch_sharp
pairs "$cli ${batch_photos[*]} --fill --size 1920x1080 --format jpeg --jobs $cpus -o $work/batch_ours --overwrite --quiet" \
  "node $root/bench/sharp_batch.js $work/batch_sharp $cpus 1920 1080 ${batch_photos[*]}"
p_ours=() p_sharp=()
for photo in "${batch_photos[@]:0:6}"; do
  "$cli" "$photo" --stretch --size 1920x1280 -o q_ours.png --overwrite --quiet
  $sharp_job "$photo" q_sharp.png stretch 1920 1280
  convert "$photo" -filter Lanczos -resize 1920x1280\! -depth 16 q_ref.png
  p_ours+=("$("$compare" psnr-ssim q_ours.png q_ref.png | cut -d' ' -f1)")
  p_sharp+=("$("$compare" psnr-ssim q_sharp.png q_ref.png | cut -d' ' -f1)")
done
mean() { awk '{ s += $1 } END { printf "%.2f", s / NR }'; }
q_ours=$(printf '%s\n' "${p_ours[@]}" | mean)
q_sharp=$(printf '%s\n' "${p_sharp[@]}" | mean)
report "batch of ${#batch_photos[@]} photos 6000×4000, fill → JPEG, $cpus at once" sharp 0.8 - \
  "PSNR against 16-bit Lanczos: ours $q_ours dB, sharp $q_sharp dB ($(awk -v a="$q_ours" -v b="$q_sharp" 'BEGIN { print (a >= b) ? "met" : "NOT met" }'))"

pairs "$cli tiny.jpg --place center --size 1920x1080 -o $work/tiny.bmp --overwrite --quiet" \
  "convert tiny.jpg -gravity center -background black -extent 1920x1080 $work/tiny_magick.bmp"
report "16×16 JPEG centred in a 1920×1080 BMP" ImageMagick 0.5 -
pairs "$cli $big --autocut 10 --place center --size 1920x1080 -o $work/core.bmp --overwrite --quiet" \
  "djpeg -outfile /dev/null $big"
report "auto cut 10 %, centre 1920×1080, BMP from 6000×4000" "djpeg to /dev/null" 1.15 -

# Threads: the most the program runs at once on two processors (sampled every millisecond).
two=$(echo "$pin" | tr ',' '\n' |
  awk -F- '{ if (NF == 2) for (i = $1; i <= $2; i++) print i; else print $1 }' | head -n 2 | paste -sd, -)
most_threads() {
  # shellcheck disable=SC2086
  taskset -c "$two" $1 >/dev/null 2>&1 &
  local pid=$! most=0 n
  while kill -0 $pid 2>/dev/null; do
    n=$(awk '/^Threads:/ { print $2 }' /proc/$pid/status 2>/dev/null || echo 0)
    [ "${n:-0}" -gt "$most" ] && most=$n
    sleep 0.001
  done
  wait $pid || true
  echo "$most"
}
threads=$(most_threads "$cli $big --fill --size 1920x1080 -o $work/ours.png --overwrite --quiet")
echo "threads of a fill to PNG on 2 processors ($two): $threads at most, the main thread included"

if [ $readme = 1 ]; then
  # The page's own sections (from its first "## " heading on) are kept as they are, without the
  # lines this table writes under itself.
  kept=$(awk '/^## / { on = 1 } /^Threads: a fill to PNG/ { skip = 1 }
              on && !skip { print } skip && /against Qt.s writer\)\.$/ { skip = 0 }' \
    "$root/bench/README.md")
  {
    echo "# Benchmarks"
    echo
    echo "Made by \`bash bench/peers_bench.sh --readme\` on $(date -u +%Y-%m-%d): $machine."
    echo "Peers: $versions."
    echo
    echo "Each job runs ours and the peer in turn, a warm-up pair then $rounds pairs, every command"
    echo "on the same processors; a ratio is ours ÷ the peer's, the median of the pairs' ratios"
    echo "(below 1: ours is faster or smaller). A time is of the command alone, started by the"
    echo "pinned bench shell; peak memory, the largest resident set of the process, comes from a"
    echo "second run under /usr/bin/time, which also gives the processor time. Before each command the disk's caches are written out"
    echo "(sync, untimed): ours syncs its file before putting it in place, and would otherwise"
    echo "also wait for what the peer's run left unwritten."
    echo "The machine is shared with other work (load average $load_at_start at the start, $(cut -d' ' -f1 /proc/loadavg)"
    echo "at the end, on $(nproc --all) processors), so single times are noisy: read ratios."
    echo "The batch photos are Debian's mate-backgrounds brought to 6000×4000 (each also mirrored)."
    echo
    echo "| job | peer | time, ours / peer | time ratio | processor time ratio (user + system) | peak memory | memory ratio | notes |"
    echo "|---|---|---|---|---|---|---|---|"
    printf '%s\n' "${rows[@]}"
    echo
    echo "Threads: a fill to PNG on two processors ran $threads threads at most, the main thread included."
    echo
    echo "Also: \`bench/scaling_bench.sh\` (scaling quality: PSNR, moiré, ringing), \`bench/cli_bench.sh\`,"
    echo "\`bench/memory_stress.sh\`, and \`build/bench/bench_png_encoder PICTURE\` (the PNG encoder by"
    echo "zlib level and threads against Qt's writer)."
    [ -z "$kept" ] || printf '\n%s\n' "$kept"
  } >"$work/README.md"
  cp "$work/README.md" "$root/bench/README.md"
  echo "written: bench/README.md"
fi
