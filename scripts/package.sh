#!/usr/bin/env bash
# Builds the Release program and its Debian package: build/release/tesspar_<version>_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSPAR_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build/release -j 2
(cd build/release && cpack -G DEB >/dev/null)
ls build/release/tesspar_*_amd64.deb
