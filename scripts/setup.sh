#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need (only those
# that are missing), then configures and builds Quillbook.
#   scripts/setup.sh              release build in build/
#   scripts/setup.sh --sanitize   AddressSanitizer + UBSan build in build-asan/
#   scripts/setup.sh --fuzz       clang + libFuzzer, fuzz targets in build-fuzz/
#   scripts/setup.sh --deps-only  install packages only
set -euo pipefail
cd "$(dirname "$0")/.."

mode="${1:-}"
case "$mode" in
  ""|--sanitize|--fuzz|--deps-only) ;;
  *) echo "usage: $0 [--sanitize|--fuzz|--deps-only]" >&2; exit 2 ;;
esac

PACKAGES=(
  g++ cmake ninja-build pkg-config
  libicu-dev libxml2-dev libxml2-utils libzip-dev libxlsxwriter-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev
  python3 python3-xlrd python3-xlwt python3-openpyxl python3-xmlschema python3-odf
)
# The fuzz targets need clang and its libFuzzer/sanitizer runtimes.
if [ "$mode" = --fuzz ]; then PACKAGES+=(clang libclang-rt-14-dev); fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

case "$mode" in
  --deps-only) exit 0 ;;
  --sanitize) dir=build-asan; extra=(-DQUILLBOOK_SANITIZE=ON -DQUILLBOOK_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug) ;;
  --fuzz) dir=build-fuzz
          extra=(-DCMAKE_CXX_COMPILER=clang++ -DQUILLBOOK_FUZZ=ON -DQUILLBOOK_TESTS=OFF
                 -DQUILLBOOK_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  "") dir=build; extra=() ;;
esac
cmake -S . -B "$dir" -G Ninja "${extra[@]}" >/dev/null
cmake --build "$dir"
