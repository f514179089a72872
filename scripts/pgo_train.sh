#!/usr/bin/env bash
# Runs a command line built with QUILLBOOK_PGO=generate on the work it is
# tuned for, so that the release build knows where the time goes: converting
# .xls and .xlsx sales books of 20,000 rows and the bundled examples,
# validating the XML written, and listing a workbook's cells.
#   scripts/pgo_train.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
cli=$1/quillbook-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/xml"

# convert exits 5 when it saved the file with the errors it found (--force),
# validate 1 when a file breaks the schema: both are work done.
run() {
    local rc=0
    "$@" >/dev/null 2>&1 || rc=$?
    [[ $rc == 0 || $rc == 1 || $rc == 5 ]] || { echo "pgo_train: failed ($rc): $*" >&2; exit 1; }
}
# Debian's Python, which has xlwt and openpyxl.
py=/usr/bin/python3
ids=(--inn 7712345674 --kpp 771201001 --mri 7700 --ifns 7712)
for ext in xls xlsx; do
    "$py" bench/make_big_book.py 20000 "$work/book.$ext"
    run "$cli" convert "$work/book.$ext" "${ids[@]}" --out "$work/xml" --force
done
for book in examples/sales-book.xls examples/sales-book.xlsx examples/sales-book.ods; do
    run "$cli" convert "$book" "${ids[@]}" --divider ";" --out "$work/xml" --force
done
for xml in "$work"/xml/*.xml; do run "$cli" validate "$xml"; done
run "$cli" inspect examples/sales-book.xls --cells
