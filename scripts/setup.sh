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
  liblzma-dev zlib1g-dev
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

# The release build is tuned by a profile of its own work (about an eighth
# less time per book): a command line built to record it first converts a
# few books (scripts/pgo_train.sh), again only when that program changed.
# The record is copied into the profile file by file, and only files that
# changed, so that the build redoes the objects whose profile changed alone.
# Should any of it fail, the build goes on without a profile.
if [ -z "$mode" ]; then
  training="$PWD/build-pgo/training"
  profile="$PWD/build-pgo/profile"
  trained="$profile/trained"
  take_profile() {
    mkdir -p "$profile"
    for f in "$profile"/*.gcda; do [ -e "$f" ] && [ ! -e "$training/${f##*/}" ] && rm -f "$f"; done
    for f in "$training"/*.gcda; do cmp -s "$f" "$profile/${f##*/}" || cp "$f" "$profile/"; done
    touch "$trained"
  }
  if cmake -S . -B build-pgo -G Ninja -DQUILLBOOK_PGO=generate -DQUILLBOOK_PGO_DIR="$training" \
       -DQUILLBOOK_TESTS=OFF -DQUILLBOOK_BENCH=OFF >/dev/null &&
     cmake --build build-pgo --target quillbook-cli &&
     { [ "$trained" -nt build-pgo/libexec/quillbook/quillbook-cli ] ||
       { rm -rf "$training" && scripts/pgo_train.sh build-pgo && take_profile; }; }; then
    extra+=(-DQUILLBOOK_PGO=use -DQUILLBOOK_PGO_DIR="$profile")
  else
    echo "setup: the profile could not be made; building without it" >&2
    rm -rf "$profile"
    extra+=(-DQUILLBOOK_PGO=)
  fi
fi
cmake -S . -B "$dir" -G Ninja "${extra[@]}" >/dev/null
cmake --build "$dir"
