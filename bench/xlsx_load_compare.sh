#!/usr/bin/env bash
# Times loading generated .xlsx sales books of 100,000 and 1,000,000 rows with
# our loader, beside python3-openpyxl in read-only mode and the floor (unzip -p
# of the sheet part to /dev/null), in one run on the same warm files.
#
#   bash bench/xlsx_load_compare.sh BUILD_DIR [ROWS ...]     (default rows: 100000 1000000)
# Books are generated with the shared sales-book generator into $BENCH_DATA
# (default /tmp/xlsx-bench) when missing; nothing is written to the project.
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [ROWS ...]}
shift || true
rows=("$@")
((${#rows[@]})) || rows=(100000 1000000)
data=${BENCH_DATA:-/tmp/xlsx-bench}
gen=${GEN_SALES_BOOK:-/work/shared/bench/gen_sales_book.py}
mkdir -p "$data"

measure() {  # label command...  -> label, wall seconds, peak RSS MiB
    local label=$1; shift
    local out
    out=$( { /usr/bin/time -f "%e %M" "$@" >/dev/null; } 2>&1 | tail -1)
    awk -v l="$label" '{ printf "%-28s %8.2f s %9.1f MiB\n", l, $1, $2 / 1024 }' <<<"$out"
}

for n in "${rows[@]}"; do
    book="$data/book-$n.xlsx"
    [[ -f $book ]] || /usr/bin/python3 "$gen" --rows "$n" --format xlsx --out "$book" >/dev/null
    sheet=$(unzip -Z1 "$book" | grep -m1 '^xl/worksheets/.*\.xml$')
    cat "$book" >/dev/null  # warm the page cache
    echo "== $book ($(du -hL "$book" | cut -f1)); sheet part: $(unzip -l "$book" "$sheet" | awk 'NR==4 {print $1}') bytes"
    "$build/bench/bench_xlsx_load" "$book"
    measure "quillbook loader" "$build/bench/bench_xlsx_load" "$book"
    measure "openpyxl read-only" /usr/bin/python3 -c '
import sys
from openpyxl import load_workbook
book = load_workbook(sys.argv[1], read_only=True, data_only=True)
cells = sum(1 for row in book.worksheets[0].iter_rows(values_only=True) for v in row if v is not None and v != "")
print(cells)' "$book"
    measure "floor: unzip -p sheet" unzip -p "$book" "$sheet"
done
