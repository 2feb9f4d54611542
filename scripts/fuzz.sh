#!/usr/bin/env bash
# Fuzzes the picture loader with libFuzzer for a given time: fuzz.sh SECONDS [WORKERS]
# Builds build-fuzz with clang, grows a working corpus from tests/fuzz/corpus, and keeps every
# crash, leak, timeout and memory blow-up it finds in tests/fuzz/crashes, which the replay test
# of the normal builds runs ever after.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: fuzz.sh SECONDS [WORKERS]}
workers=${2:-$(nproc)}
bash scripts/install-deps.sh --fuzz

CC=clang CXX=clang++ bash scripts/build.sh build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORDELUX_FUZZ=ON -DORDELUX_TESTS=OFF
root=$PWD
work=${ORDELUX_FUZZ_WORK:-$root/build-fuzz/corpus}
mkdir -p "$work" tests/fuzz/crashes
cd build-fuzz
export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/fuzz/lsan.supp
# Inputs of up to 64 KB: huge declared sizes still come from headers; allocation failures are
# answered with null, so that the memory paths are walked too. The dictionary's box types and
# markers let mutations reach past a HEIF file's boxes and a JPEG's headers.
/usr/bin/time -f "cpu: %U s user, %S s system, %e s wall" \
  ./tests/fuzz/fuzz_loader -fork="$workers" -ignore_crashes=1 -max_total_time="$seconds" \
  -max_len=65536 -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
  -dict="$root/tests/fuzz/heif-jpeg.dict" \
  -artifact_prefix="$root/tests/fuzz/crashes/" \
  "$work" "$root/tests/fuzz/corpus" 2>&1 | tee "$root/build-fuzz/fuzz.log" | grep -E "INFO: fuzz|==ERROR|SUMMARY|stat::|cpu:" || true
grep -E "^#[0-9]+" "$root/build-fuzz/fuzz.log" | tail -n 1
echo "log: build-fuzz/fuzz.log; findings: $(ls "$root/tests/fuzz/crashes" | grep -vc '^\.keep$' || true) in tests/fuzz/crashes"
