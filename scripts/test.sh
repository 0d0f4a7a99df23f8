#!/usr/bin/env bash
# Installs the dependencies, builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs every test.
#   scripts/test.sh           the default run (what CI runs)
#   scripts/test.sh --tsan    a ThreadSanitizer build of the concurrency tests
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

mode=asan
if [ "${1:-}" = "--tsan" ]; then mode=tsan; fi

if [ "$mode" = asan ]; then
  build=build/debug
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSPAR_SANITIZE=ON >/dev/null
  cmake --build "$build" -j 2
  export QT_QPA_PLATFORM=offscreen
  export ASAN_OPTIONS=detect_leaks=0
  export UBSAN_OPTIONS=print_stacktrace=1
  ctest --test-dir "$build" --output-on-failure -j 2 --timeout 300
else
  build=build/tsan
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSPAR_TSAN=ON >/dev/null
  cmake --build "$build" -j 2
  export QT_QPA_PLATFORM=offscreen
  # A report fails its test (exit code 66); the suppressions cover only races that ThreadSanitizer
  # cannot see through in uninstrumented libraries (see the file).
  # The whole-program tests start the program from a test that already runs threads; the child
  # only execs, so the fork is safe.
  export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp second_deadlock_stack=1 history_size=7 die_after_fork=0"
  ctest --test-dir "$build" --output-on-failure -j 2 --timeout 300 -L concurrency --no-tests=error
fi
