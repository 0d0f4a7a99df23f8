#!/usr/bin/env bash
# A burst of finished uploads against a Release build of the program, run headless as on a
# server: 1,000 files of 1 MB are moved at once into a watched folder (copy mode 0, trigger type
# .bin, no sites), and this measures
#   - the time from the move until the last .torrent is in the torrent folder,
#   - the peak number of threads and the peak resident memory of the program (Threads sampled
#     from /proc/PID/status every 50 ms; VmHWM, the kernel's own peak),
#   - the CPU the program uses in 10 s of idleness afterwards,
#   - the time `mktorrent -t 2` takes to hash the same bytes (piece size 256 KiB, as ours),
# and prints them against the targets: peak threads <= workers + watchers + 8, peak RSS <= 150 MiB,
# idle CPU 0%, time within 1.5x of mktorrent. Not a test.
#
#   bench/watch_burst_bench.sh [--skip-build] [--jobs N] [--files N] [--size-kib K]
#                              [--workers N] [--work DIR]
#
# --workers writes Workers=N into the program folder's tesspar.ini (default: the program's own, 4).
# mktorrent is not installed by this script (apt-get install mktorrent); without it the comparison
# is left out with a note.
set -euo pipefail
cd "$(dirname "$0")/.."

build=1
jobs=2
files=1000
size_kib=1024
workers=""
work="${TMPDIR:-/tmp}/tesspar-watch-bench"
while [ $# -gt 0 ]; do
  case "$1" in
    --skip-build) build=0 ;;
    --jobs) jobs="$2"; shift ;;
    --files) files="$2"; shift ;;
    --size-kib) size_kib="$2"; shift ;;
    --workers) workers="$2"; shift ;;
    --work) work="$2"; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

release=build/release
if [ "$build" = 1 ]; then
  cmake -S . -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSPAR_BENCH=ON >/dev/null
  cmake --build "$release" -j "$jobs" --target tesspar watch_burst_setup
fi
program="$PWD/$release/tesspar"
setup="$PWD/$release/bench/watch_burst_setup"

have() { command -v "$1" >/dev/null 2>&1; }
now() { date +%s.%N; }
status_field() { awk -v key="$1:" '$1 == key {print $2}' "/proc/$pid/status"; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }

rm -rf "$work"
mkdir -p "$work/run" "$work/config" "$work/staging"
chmod 700 "$work/run"
"$setup" "$work/home" "$work/up" "$work/copy"
if [ -n "$workers" ]; then echo "Workers=$workers" > "$work/home/tesspar.ini"; fi
pool=${workers:-4}
watchers=1

# The uploads, whole and in the page cache before they are moved in.
head -c $((files * size_kib * 1024)) /dev/urandom |
  split -b "${size_kib}K" -a 4 -d --additional-suffix=.bin - "$work/staging/item-"
bytes=$((files * size_kib * 1024))

XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" \
  "$program" --headless --home "$work/home" >"$work/stdout.txt" 2>"$work/stderr.txt" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

# Ready once the watcher's inotify watch is on the folder.
inode=$(printf 'ino:%x ' "$(stat -c %i "$work/up")")
for _ in $(seq 1200); do
  if grep -qs "$inode" /proc/"$pid"/fdinfo/* 2>/dev/null; then break; fi
  if ! kill -0 "$pid" 2>/dev/null; then echo "the program ended at start-up:" >&2; cat "$work/stderr.txt" >&2; exit 1; fi
  sleep 0.05
done
threads_at_rest=$(status_field Threads)

ticks_at_move=$(cpu_ticks)
start=$(now)
mv "$work"/staging/*.bin "$work/up/"
peak_threads=$threads_at_rest
count=0
while [ "$count" -lt "$files" ]; do
  if ! kill -0 "$pid" 2>/dev/null; then echo "the program ended during the burst" >&2; exit 1; fi
  threads=$(status_field Threads)
  if [ "${threads:-0}" -gt "$peak_threads" ]; then peak_threads=$threads; fi
  count=$(find "$work/home/torrents" -maxdepth 1 -name '*.torrent' | wc -l)
  sleep 0.05
done
end=$(now)
elapsed=$(echo "$end - $start" | bc -l)
burst_cpu=$(echo "($(cpu_ticks) - $ticks_at_move) / $(getconf CLK_TCK)" | bc -l)
peak_rss_kib=$(status_field VmHWM)

sleep 1
ticks_before=$(cpu_ticks)
sleep 10
ticks_after=$(cpu_ticks)
idle_cpu=$(echo "100 * ($ticks_after - $ticks_before) / $(getconf CLK_TCK) / 10" | bc -l)
threads_idle=$(status_field Threads)

kill -TERM "$pid"
exit_status=0
wait "$pid" || exit_status=$?
trap - EXIT

printf '== %d files of %d KiB (%d MiB), %d workers, %d watched folder ==\n' \
  "$files" "$size_kib" $((bytes / 1048576)) "$pool" "$watchers"
printf 'time until the last torrent: %.2fs (%.0f MB/s)\n' "$elapsed" "$(echo "$bytes / $elapsed / 1000000" | bc -l)"
printf 'CPU of the program meanwhile: %.2fs\n' "$burst_cpu"
printf 'peak threads:                %d (at rest %d, idle afterwards %d; target <= %d)\n' \
  "$peak_threads" "$threads_at_rest" "$threads_idle" $((pool + watchers + 8))
printf 'peak resident memory:        %.1f MiB (target <= 150)\n' "$(echo "$peak_rss_kib / 1024" | bc -l)"
printf 'CPU in 10 s of idleness:     %.2f%% (target 0%%)\n' "$idle_cpu"
printf 'exit status after SIGTERM:   %d\n' "$exit_status"

if have mktorrent; then
  best=""
  for _ in 1 2 3; do
    rm -f "$work/mk.torrent"  # mktorrent refuses to overwrite its output
    t0=$(now)
    mktorrent -t 2 -l 18 -a http://127.0.0.1:6969/announce -o "$work/mk.torrent" "$work/copy" >/dev/null
    t1=$(now)
    took=$(echo "$t1 - $t0" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$took < $best" | bc -l)" = 1 ]; then best=$took; fi
  done
  printf 'mktorrent -t 2, same bytes:  %.2fs (best of 3); ratio tesspar/mktorrent %.2f (target <= 1.50)\n' \
    "$best" "$(echo "$elapsed / $best" | bc -l)"
else
  echo 'mktorrent -t 2:              not installed (apt-get install mktorrent); comparison left out'
fi
