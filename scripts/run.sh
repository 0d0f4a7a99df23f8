#!/usr/bin/env bash
# Installs the dependencies, builds the Release program and runs it: with a window when a display
# is there, else headless. Its home is ~/.local/share/tesspar unless --home is given.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSPAR_TESTS=OFF >/dev/null
cmake --build build/release -j 2

args=("$@")
has_home=0
for a in "${args[@]}"; do
  case "$a" in --home|--home=*|--help|--version|-h|-v) has_home=1 ;; esac
done
if [ "$has_home" = 0 ]; then
  mkdir -p "$HOME/.local/share/tesspar"
  args=(--home "$HOME/.local/share/tesspar" "${args[@]}")
fi
headless=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  case " ${args[*]} " in *" --headless "*|*" --help "*|*" --version "*) ;; *) headless=(--headless) ;; esac
fi
exec build/release/tesspar "${headless[@]}" "${args[@]}"
