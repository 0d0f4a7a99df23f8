#!/usr/bin/env bash
# Times FileCrc32 (the .sfv check of the processing worker) on a 1 GiB file in the page cache
# against `rhash --crc32` and `cksfv`, checks that the three agree on the CRC, and prints the
# ratios (above 1: ours is faster). Not a test.
#
#   bench/crc32_bench.sh [--build-only | --skip-build] [--size-mib N] [--work DIR]
#
# Needs rhash and cksfv (apt-get install rhash cksfv); a tool that is missing is left out.
set -euo pipefail
cd "$(dirname "$0")/.."

build=1
run=1
size_mib=1024
work="${TMPDIR:-/tmp}/tesspar-bench"
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) run=0 ;;
    --skip-build) build=0 ;;
    --size-mib) size_mib="$2"; shift ;;
    --work) work="$2"; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

bench_bin=build/release/crc32_bench
if [ "$build" = 1 ]; then
  mkdir -p build/release
  # Only the CRC path is needed: built straight from its sources, optimised.
  # shellcheck disable=SC2046
  c++ -std=c++20 -O2 -DNDEBUG -fPIC bench/crc32_bench.cpp src/pipeline/file_crc32.cpp \
    src/pipeline/crc32_fast.cpp src/support/crc32.cpp -Isrc \
    $(pkg-config --cflags --libs Qt6Core) -lpthread -o "$bench_bin"
fi
[ "$run" = 1 ] || exit 0

have() { command -v "$1" >/dev/null 2>&1; }
now() { date +%s.%N; }
# The best of three runs, in seconds.
best_of_three() {
  local best="" start end t
  for _ in 1 2 3; do
    start=$(now); "$@" >/dev/null 2>&1; end=$(now)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

mkdir -p "$work"
file="$work/crc32-${size_mib}MiB.bin"
if [ ! -f "$file" ] || [ "$(stat -c %s "$file")" != $((size_mib * 1048576)) ]; then
  head -c $((size_mib * 1048576)) /dev/urandom >"$file"
fi
cat "$file" >/dev/null  # into the page cache

ours_line=$("$bench_bin" "$file")
ours_crc=${ours_line%% *}
echo "tesspar FileCrc32: $ours_line"
ours=$(best_of_three "$bench_bin" "$file")
printf '%-22s %8.3f s\n' "tesspar FileCrc32" "$ours"

if have rhash; then
  rhash_crc=$(rhash --printf='%C' "$file")
  [ "$rhash_crc" = "$ours_crc" ] || { echo "CRC differs from rhash: $rhash_crc" >&2; exit 1; }
  t=$(best_of_three rhash --crc32 "$file")
  printf '%-22s %8.3f s   ratio %.2f\n' "rhash --crc32" "$t" "$(echo "$t / $ours" | bc -l)"
else
  echo "rhash: not installed, left out"
fi
if have cksfv; then
  cksfv_crc=$(cksfv -b "$file" | awk '!/^;/ {print toupper($NF)}')
  [ "$cksfv_crc" = "$ours_crc" ] || { echo "CRC differs from cksfv: $cksfv_crc" >&2; exit 1; }
  t=$(best_of_three cksfv -b "$file")
  printf '%-22s %8.3f s   ratio %.2f\n' "cksfv" "$t" "$(echo "$t / $ours" | bc -l)"
else
  echo "cksfv: not installed, left out"
fi
