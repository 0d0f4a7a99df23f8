#!/usr/bin/env bash
# Installs the Debian 12 packages Tesspar builds, runs and tests with.
# Idempotent: packages already present are skipped, so a second run is quick.
#   scripts/install-deps.sh          what building, running and testing need (CI)
#   scripts/install-deps.sh --fuzz   also clang and its libFuzzer runtime, for scripts/fuzz.sh
#   scripts/install-deps.sh --bench  also the peer tools and meters the benchmarks in bench/ use
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6network6 libgl-dev
  libtorrent-rasterbar-dev libboost-dev
  libssl-dev
  libcurl4-openssl-dev
  libsqlite3-dev
  libarchive-dev
  libsodium-dev
  libcpp-httplib-dev
  libgtest-dev libgmock-dev
  python3
  xvfb xauth
  fonts-wqy-microhei
  transmission-daemon transmission-cli
  qbittorrent-nox
  python3-aiosmtpd
  pure-ftpd curl
  chromium chromium-driver python3-selenium
)

# Only scripts/fuzz.sh needs these; the corpus replay of the normal tests builds with gcc.
fuzz_packages=(clang-14 libclang-rt-14-dev)
if [ "${1:-}" = "--fuzz" ]; then packages+=("${fuzz_packages[@]}"); fi
bench_packages=(mktorrent linux-perf time bc openssl)
if [ "${1:-}" = "--bench" ]; then packages+=("${bench_packages[@]}"); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
