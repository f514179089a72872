#!/usr/bin/env bash
# Keeps the fuzz targets alive: builds them with clang into build-fuzz/ (through
# scripts/setup.sh --fuzz, which installs clang when missing) and runs each for
# a while on its seed corpus. Fails when a target does not build or finds a crash.
#   scripts/fuzz.sh [SECONDS] [TARGET...]    default: 30 s, every fuzz/*.cpp
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-30}"
shift || true
scripts/setup.sh --fuzz

targets=("$@")
if ((${#targets[@]} == 0)); then
  for src in fuzz/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

# Seeds: the target's own folder plus the fixtures of the format it reads
# (small files only, so that 30 s go into mutating rather than loading).
seed_fixtures() {
  case "$1" in
    xls_read|xls_records) find tests/data/xls tests/data/conversion -name '*.xls' -size -256k ;;
    xlsx_read) find tests/data/xlsx tests/data/conversion -name '*.xlsx' -size -256k ;;
    ods_read) find tests/data/ods tests/data/conversion -name '*.ods' -size -256k ;;
    declaration_read) find tests/data/document tests/data/validation -name '*.xml' -size -256k ;;
    xml_validation) find tests/data/validation -name '*.xml' -size -256k ;;
  esac
}

failed=()
mkdir -p build-fuzz/crashes
for t in "${targets[@]}"; do
  bin="build-fuzz/fuzz/fuzz_$t"
  [ -x "$bin" ] || { echo "fuzz: $t was not built" >&2; failed+=("$t"); continue; }
  corpus="build-fuzz/corpus/$t"
  mkdir -p "$corpus"
  [ -d "fuzz/seeds/$t" ] && cp -f fuzz/seeds/"$t"/* "$corpus"/
  seed_fixtures "$t" | while read -r f; do cp -f "$f" "$corpus/"; done
  options=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1
           -artifact_prefix="build-fuzz/crashes/$t-")
  [ -f "fuzz/$t.dict" ] && options+=(-dict="fuzz/$t.dict")
  echo "fuzz: $t for $seconds s on $(ls "$corpus" | wc -l) inputs"
  if ! "$bin" "${options[@]}" "$corpus" >"build-fuzz/$t.log" 2>&1; then
    tail -n 60 "build-fuzz/$t.log" >&2
    failed+=("$t")
  fi
done

if ((${#failed[@]})); then
  echo "fuzz: failed: ${failed[*]} (inputs in build-fuzz/crashes/)" >&2
  exit 1
fi
echo "fuzz: ${#targets[@]} targets ran without a finding"
