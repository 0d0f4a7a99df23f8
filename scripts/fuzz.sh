#!/usr/bin/env bash
# Fuzzes every parser of outside input with libFuzzer: builds the harnesses of fuzz/ with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer in build/fuzz, then runs each target for SECONDS
# (default 60), one after another, and prints the executions and time of each.
#   scripts/fuzz.sh [SECONDS]
# Seeds come from fuzz/corpus/<target>/ (never written); new inputs the fuzzer finds are kept in
# build/fuzz/corpus/<target>/ and crashes in build/fuzz/artifacts/. Add a crashing input to
# fuzz/corpus/<target>/ once it is fixed, so that the replay test of scripts/test.sh keeps it fixed.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
case "$seconds" in
  ''|*[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS]" >&2; exit 2 ;;
esac

bash scripts/install-deps.sh --fuzz

build="$PWD/build/fuzz"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DTESSPAR_SANITIZE=ON -DTESSPAR_FUZZ=ON -DTESSPAR_TESTS=OFF >/dev/null
targets=$(find fuzz/corpus -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort)
cmake --build "$build" -j 2 --target $(printf 'fuzz_%s ' $targets)

export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp"
mkdir -p "$build/artifacts"
printf '%-16s %14s %10s  %s\n' target executions seconds result
failed=0
for target in $targets; do
  work="$build/corpus/$target"
  mkdir -p "$work"
  log="$build/fuzz_$target.log"
  start=$(date +%s)
  status=0
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
    "$work" "$PWD/fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  elapsed=$(( $(date +%s) - start ))
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  # A crash ends the run before the final statistics; the last progress line still counts.
  if [ -z "$runs" ]; then runs=$(sed -n 's/^#\([0-9][0-9]*\).*/\1/p' "$log" | tail -1); fi
  if [ "$status" -eq 0 ]; then result=ok; else result="FAILED (exit $status, see $log)"; failed=1; fi
  printf '%-16s %14s %10s  %s\n' "$target" "${runs:-?}" "$elapsed" "$result"
done
exit "$failed"
