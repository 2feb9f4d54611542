#!/usr/bin/env bash
# ordelux-cli's memory budget under limits of the kind a container or a shell sets: a cgroup v2
# and a cgroup v1 limit of 2 GB faked where the program reads them (in a mount namespace of
# their own, as root), and ulimit -v. The budget shows in the reason of a picture too large.
# Usage: memory_limits.sh path/to/ordelux-cli [sanitized]   (exit 77: nothing could be run)
set -euo pipefail
cli=$1
sanitized=${2:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/ordelux-limits.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
# A BMP of one dot; a frame of 16384 x 16384 needs about 2 GB, more than any budget here.
printf 'BM\x3a\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0\0\0\0\0\x04\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x10\x20\x30\0' >dot.bmp
budget_of() { sed -n 's/.*more than the \([0-9]*\) MB this run may use.*/\1/p' | head -n 1; }
ran=0
failed=0
check() {  # name budget-in-MB low high
  if [ -n "$2" ] && [ "$2" -ge "$3" ] && [ "$2" -le "$4" ]; then
    echo "ok: $1: a budget of $2 MB"
  else
    echo "FAILED: $1: a budget of '${2}' MB, expected $3 to $4"
    failed=1
  fi
  ran=1
}
available=$(awk '/MemAvailable/ { print int($2 / 1024) }' /proc/meminfo)
room=$(((2048 - 100)))  # the faked limit less the faked use, in MB
[ "$available" -lt "$room" ] && room=$available
expected=$((room * 9 / 10))

# A control group's limit, faked: a tmpfs over the hierarchy's mount point holding the group's
# two files. Arguments: the hierarchy's type (cgroup2 or cgroup), the group's path, the files.
fake_group() {
  local type=$1 group=$2 limit_file=$3 usage_file=$4
  unshare -m bash -s -- "$type" "$group" "$limit_file" "$usage_file" "$cli" <<'INNER'
set -euo pipefail
type=$1 group=$2 limit_file=$3 usage_file=$4 cli=$5
line=$(awk -v t="$type" '{ for (i = 1; i <= NF; i++) if ($i == "-") { if ($(i + 1) == t && (t == "cgroup2" || $(i + 3) ~ /(^|,)memory(,|$)/)) print $4, $5; break } }' /proc/self/mountinfo | head -n 1)
if [ -z "$line" ]; then
  [ "$type" = cgroup2 ] || exit 77
  # No v2 hierarchy mounted: one of this namespace's own, in the work folder.
  mkdir -p cg2 && mount -t cgroup2 none cg2 || exit 77
  line="/ $PWD/cg2"
fi
root=${line%% *}
point=${line#* }
[ "$root" = / ] || group=${group#"$root"}
mount -t tmpfs none "$point"
mkdir -p "$point/$group"
echo 2147483648 >"$point/$group/$limit_file"
echo 104857600 >"$point/$group/$usage_file"
"$cli" dot.bmp -o big.bmp --size 16384x16384 2>&1 || true
INNER
}

if [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null; then
  unified=$(sed -n 's/^0::\(.*\)/\1/p' /proc/self/cgroup)
  out=$(fake_group cgroup2 "${unified:-/}" memory.max memory.current) && \
    check "cgroup v2 limit of 2 GB" "$(budget_of <<<"$out")" $((expected * 95 / 100)) $((expected + 1))
  memory=$(awk -F: '$2 ~ /(^|,)memory(,|$)/ { print $3 }' /proc/self/cgroup)
  if [ -n "$memory" ]; then
    status=0
    out=$(fake_group cgroup "$memory" memory.limit_in_bytes memory.usage_in_bytes) || status=$?
    [ "$status" -eq 77 ] || check "cgroup v1 limit of 2 GB" "$(budget_of <<<"$out")" \
      $((expected * 95 / 100)) $((expected + 1))
  else
    echo "skipped: no cgroup v1 memory hierarchy here"
  fi
else
  echo "skipped: faking a control group's limit takes root and a mount namespace"
fi

if [ -z "$sanitized" ]; then
  # ulimit -v 2000000: at most nine tenths of 1953 MB, less what the program maps itself.
  out=$( (ulimit -v 2000000 && "$cli" dot.bmp -o big.bmp --size 16384x16384 --jobs 1) 2>&1 || true)
  check "ulimit -v 2000000" "$(budget_of <<<"$out")" 1000 1757
  # Six wallpapers that fit one at a time also fit together: the budget paces them.
  mkdir -p in
  for i in 1 2 3 4 5 6; do cp dot.bmp "in/p$i.bmp"; done
  status=0
  (ulimit -v 2000000 && "$cli" in/*.bmp -o out --size 9000x9000 --jobs 6 --quiet) || status=$?
  written=$(find out -name '*.bmp' 2>/dev/null | wc -l)
  if [ "$status" -eq 0 ] && [ "$written" -eq 6 ]; then
    echo "ok: six wallpapers of 9000 x 9000 under ulimit -v 2000000, six at once asked"
  else
    echo "FAILED: six wallpapers under ulimit -v 2000000: exit $status, $written written"
    failed=1
  fi
  ran=1
else
  echo "skipped: the address sanitizer maps more than any address-space limit allows"
fi
[ "$failed" -eq 0 ] || exit 1
[ "$ran" -eq 1 ] || exit 77
