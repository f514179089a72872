#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need (only those
# that are missing), then configures and builds Quillbook.
#   scripts/setup.sh              release build in build/
#   scripts/setup.sh --sanitize   AddressSanitizer + UBSan build in build-asan/
#   scripts/setup.sh --deps-only  install packages only
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  g++ cmake ninja-build pkg-config
  libicu-dev libxml2-dev libxml2-utils libzip-dev libxlsxwriter-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev
  python3 python3-xlrd python3-xlwt python3-openpyxl python3-xmlschema python3-odf
)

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

mode="${1:-}"
case "$mode" in
  --deps-only) exit 0 ;;
  --sanitize) dir=build-asan; extra=(-DQUILLBOOK_SANITIZE=ON -DQUILLBOOK_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug) ;;
  "") dir=build; extra=() ;;
  *) echo "usage: $0 [--sanitize|--deps-only]" >&2; exit 2 ;;
esac
cmake -S . -B "$dir" -G Ninja "${extra[@]}" >/dev/null
cmake --build "$dir"
