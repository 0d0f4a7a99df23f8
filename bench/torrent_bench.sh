#!/usr/bin/env bash
# Times the making of a .torrent of 1 GiB and of 4 GiB of data in the page cache, with the same
# piece size, against `mktorrent -t 2` and `transmission-create`, and compares our hashing
# throughput with what `openssl speed sha1` gives on both cores; then times the program itself,
# `tesspar --headless --once DIR`, on the same data and on a release of one small file, with its
# peak memory. Prints ratios; not a test.
#
#   bench/torrent_bench.sh [--build-only | --skip-build] [--sizes "1 4"] [--work DIR]
#
# The peer tools come with `scripts/install-deps.sh --bench`; a tool that is missing is left out
# of the comparison.
set -euo pipefail
cd "$(dirname "$0")/.."

build=1
run=1
sizes="1 4"
work="${TMPDIR:-/tmp}/tesspar-bench"
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) run=0 ;;
    --skip-build) build=0 ;;
    --sizes) sizes="$2"; shift ;;
    --work) work="$2"; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

release=build/release
bench_bin=$release/bench/torrent_bench
program="$PWD/$release/tesspar"
setup="$PWD/$release/bench/watch_burst_setup"
if [ "$build" = 1 ]; then
  cmake -S . -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSPAR_BENCH=ON >/dev/null
  cmake --build "$release" -j 2 --target tesspar torrent_bench watch_burst_setup
fi
[ "$run" = 1 ] || exit 0

have() { command -v "$1" >/dev/null 2>&1; }
now() { date +%s.%N; }
min() { if [ -z "$1" ] || [ "$(echo "$2 < $1" | bc -l)" = 1 ]; then echo "$2"; else echo "$1"; fi; }
# Seconds one run of the command takes.
timed() {
  local start end
  start=$(now); "$@" >/dev/null 2>&1; end=$(now)
  echo "$end - $start" | bc -l
}
ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }
rounds=5

# What SHA-1 gives on both cores, in bytes per second, for large blocks.
# The best of three, like the timings below.
sha1_bytes=0
for _ in 1 2 3; do
  speed=$(openssl speed -multi 2 -seconds 1 -bytes 262144 sha1 2>/dev/null | awk '/^sha1/ {v=$NF} END {print v}')
  speed=$(echo "${speed%k} * 1000" | bc -l)
  if [ "$(echo "$speed > $sha1_bytes" | bc -l)" = 1 ]; then sha1_bytes=$speed; fi
done
printf 'openssl speed sha1, 2 cores: %.0f MB/s\n' "$(echo "$sha1_bytes / 1000000" | bc -l)"

mkdir -p "$work"
for gib in $sizes; do
  data="$work/data-${gib}g"
  if [ ! -d "$data" ]; then
    mkdir -p "$data"
    # Several files of uneven size, so pieces cross file borders.
    head -c $((gib * 1024 * 1024 * 1024 - 123457)) /dev/urandom > "$data/part1.bin"
    head -c 123457 /dev/urandom > "$data/part2.bin"
  fi
  cat "$data"/* > /dev/null  # into the page cache
  bytes=$(du -cb "$data" | awk 'END {print $1}')
  out=$("$bench_bin" "$data" "$work/ours.torrent")
  piece=$(echo "$out" | sed -n 's/.*piece=\([0-9]*\).*/\1/p')
  rss=$(echo "$out" | sed -n 's/.*maxrss_kib=\([0-9]*\).*/\1/p')
  log2=$(awk -v p="$piece" 'BEGIN {print int(log(p) / log(2) + 0.5)}')

  # The tools take turns, so that load from elsewhere on the machine falls on all of them alike;
  # each keeps its best time.
  ours="" mk="" tc="" inner=""
  for _ in $(seq "$rounds"); do
    ours=$(min "$ours" "$(timed "$bench_bin" "$data" "$work/ours.torrent")")
    # The builder's own time, without starting and ending a process: the hashing throughput.
    inner=$(min "$inner" "$("$bench_bin" "$data" "$work/ours.torrent" | sed -n 's/.*seconds=\([0-9.]*\).*/\1/p')")
    if have mktorrent; then
      rm -f "$work/mk.torrent"  # mktorrent refuses to overwrite its output
      mk=$(min "$mk" "$(timed mktorrent -t 2 -l "$log2" -a http://tracker.invalid/announce -o "$work/mk.torrent" "$data")")
    fi
    if have transmission-create; then
      rm -f "$work/tc.torrent"
      tc=$(min "$tc" "$(timed transmission-create -s $((piece / 1024)) -o "$work/tc.torrent" "$data")")
    fi
  done
  rm -f "$work/mk.torrent" "$work/tc.torrent"
  echo "== ${gib} GiB, piece $((piece / 1024)) KiB, best of $rounds =="
  printf 'tesspar:             %.3fs as a process; building alone %.3fs (%.0f MB/s, %.0f%% of openssl sha1 on 2 cores; target >= 85%%); max RSS %d MiB\n' \
    "$ours" "$inner" "$(echo "$bytes / $inner / 1000000" | bc -l)" \
    "$(echo "100 * $bytes / $inner / $sha1_bytes" | bc -l)" "$((rss / 1024))"
  if [ -n "$mk" ]; then
    printf 'mktorrent -t 2:      %.3fs  ratio tesspar/mktorrent %s (target <= 0.90)\n' "$mk" "$(ratio "$ours" "$mk")"
  fi
  if [ -n "$tc" ]; then
    printf 'transmission-create: %.3fs  ratio tesspar/transmission-create %s\n' "$tc" "$(ratio "$ours" "$tc")"
  fi
done

# The whole program, as an operator runs it on one folder: start-up, hashing, the .torrent, exit.
# Its program folder has global settings with a tracker and no sites (nothing is posted).
home="$work/home"
rm -rf "$home" "$work/once-copy" "$work/once-up"
mkdir -p "$work/run" "$work/config"
chmod 700 "$work/run"
"$setup" "$home" "$work/once-up" "$work/once-copy"
once() {
  rm -f "$home"/torrents/*.torrent
  XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" \
    "$program" --headless --once --home "$home" "$1"
}
# Peak resident memory of one run, in KiB (GNU time's %M).
once_rss() {
  rm -f "$home"/torrents/*.torrent
  XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" \
    /usr/bin/time -f %M -o "$work/rss.txt" "$program" --headless --once --home "$home" "$1" >/dev/null 2>&1
  cat "$work/rss.txt"
}
small="$work/one-file"
mkdir -p "$small"
head -c 100000 /dev/urandom > "$small/small.bin"
best=""
for _ in $(seq 10); do best=$(min "$best" "$(timed once "$small")"); done
printf '== --once ==\none-file release of 100 kB: %.3fs (best of 10; target <= 0.025)\n' "$best"
for gib in $sizes; do
  data="$work/data-${gib}g"
  cat "$data"/* > /dev/null
  ours="" mk=""
  for _ in $(seq "$rounds"); do
    ours=$(min "$ours" "$(timed once "$data")")
    if have mktorrent; then
      rm -f "$work/mk.torrent"
      mk=$(min "$mk" "$(timed mktorrent -t 2 -a http://tracker.invalid/announce -o "$work/mk.torrent" "$data")")
    fi
  done
  rm -f "$work/mk.torrent"
  rss=""
  if [ -x /usr/bin/time ]; then rss=$(once_rss "$data"); fi
  printf '%d GiB: tesspar --once %.3fs' "$gib" "$ours"
  if [ -n "$mk" ]; then printf ', mktorrent -t 2 %.3fs, ratio %s (target <= 0.80)' "$mk" "$(ratio "$ours" "$mk")"; fi
  if [ -n "$rss" ]; then printf ', peak memory %d MiB (target <= 64)' $((rss / 1024)); fi
  printf '\n'
done
