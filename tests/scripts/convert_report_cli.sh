#!/usr/bin/env bash
# quillbook-cli convert with the report, the extra checks and validation
# after saving: the report in each form read back by Python's csv and json
# modules and openpyxl, warnings that leave the file unchanged, exit 5 for a
# forced file with errors, number options refused before the book is read,
# and validate guessing the section from the file.
source "$(dirname "$0")/../tools/cli_test.sh" "${1:-}" convert
data="$root/tests/data/conversion"
python=/usr/bin/python3
[ -x "$python" ] && "$python" -c "import openpyxl" 2>/dev/null || { echo "no python3-openpyxl"; exit 77; }
general=(--inn 7701234567 --kpp 770101001 --mri 7701 --ifns 7702 --layout general --divider ";")
mkdir -p "$out/xml"

# The report in its three forms, of a book with two errors in merged pairs.
run "$data/pairs-errors.xls" "${general[@]}" --out "$out/xml" --report "$out/r.csv"
check "errors: exit 1" test "$status" -eq 1
check "the log is still printed" grep -q "^№2: Неверный формат даты" "$out/stdout"
run "$data/pairs-errors.xls" "${general[@]}" --out "$out/xml" --report "$out/r.xlsx"
run "$data/pairs-errors.xls" "${general[@]}" --out "$out/xml" --report -
cp "$out/stdout" "$out/r.jsonl"
check "--report - prints JSON lines only" test "$(grep -vc '^{' "$out/r.jsonl")" -eq 0
check "three forms agree" "$python" "$root/tests/tools/read_report.py" "$out/r.csv" "$out/r.xlsx" "$out/r.jsonl"
check "cells in the report" "$python" -c "
import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline=''), delimiter=';'))
assert [(r[1], r[3], r[4]) for r in rows[1:]] == [('2', 'D5', '3'), ('3', 'O6', '8')], rows
" "$out/r.csv"
check "nothing saved" test -z "$(ls "$out/xml")"

# Force mode: saved, but a script must tell it from a clean file.
run "$data/pairs-errors.xls" "${general[@]}" --out "$out/xml" --force
check "forced with errors: exit 5" test "$status" -eq 5
rm -f "$out/xml"/*

# The extra checks: warnings, their total, the same file.
run "$data/checks-warnings.xls" "${general[@]}" --out "$out/xml"
check "without --checks: exit 0, no warnings" test "$status" -eq 0 -a "$(grep -c '^Предупреждение' "$out/stdout")" -eq 0
mv "$out/xml"/*.xml "$out/plain.xml"
run "$data/checks-warnings.xls" "${general[@]}" --out "$out/xml" --checks
check "with --checks: exit 0" test "$status" -eq 0
check "four warnings" test "$(grep -c '^Предупреждение: ' "$out/stdout")" -eq 4
check "their total" grep -qx "Предупреждений: 4" "$out/stdout"
# Each run names its file with a new GUID (in ИдФайл too); the rest must match.
same_but_guid() {
    local guid='[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}'
    cmp -s <(LC_ALL=C sed -E "s/$guid//" "$1") <(LC_ALL=C sed -E "s/$guid//" "$2")
}
check "the file is the same" same_but_guid "$out/plain.xml" "$out/xml"/*.xml
rm -f "$out/xml"/*

# Validation after saving: this book's КПП "7701ab001" passes the format's
# length rule and fails the schema's pattern.
run "$data/checks-warnings.xls" "${general[@]}" --out "$out/xml" --validate
check "--validate: saved, invalid: exit 1" test "$status" -eq 1 -a -n "$(ls "$out/xml")"
check "--validate: the validation's lines" grep -q "^Во время проверки были обнаружены следующие ошибки: " "$out/stdout"
rm -f "$out/xml"/*
run "$data/book-pairs-xlwt.xls" "${general[@]}" --out "$out/xml" --validate
check "--validate: valid: exit 0" test "$status" -eq 0
check "--validate: no errors" grep -qx "Проверка завершена: ошибок нет!" "$out/stdout"

# Number options are refused before the book is read (the source need not exist).
for bad in "--corr -1" "--corr abc" "--use-book --totals 1;2" "--totals 1;2;3;4;5;6;7;8" \
           "--use-book --totals 1;2;3;x;5;6;7;8"; do
    # shellcheck disable=SC2086
    run "$out/missing.xls" "${general[@]}" --out "$out/xml" $bad
    option="${bad##*--}"; option="--${option%% *}"
    check "$bad: exit 2" test "$status" -eq 2
    check "$bad: the message names $option" grep -q -- "$option" "$out/stderr"
done
run "$data/book-pairs-xlwt.xls" "${general[@]}" --out "$out/xml" --use-book --totals "1;2;3;4;5;6;7;8"
check "eight numbers with --use-book pass" test "$status" -eq 0
rm -f "$out/xml"/*

# validate: the section from the file when --type is not given.
"$cli" validate "$root/tests/data/validation/additional_508_valid.xml" >"$out/stdout" 2>&1
check "validate guesses the additional sheet" test $? -eq 0
"$cli" validate "$root/tests/data/validation/additional_508_valid.xml" --type book >"$out/stdout" 2>&1
check "validate --type book still refuses it" test $? -eq 1

[ "$fails" -eq 0 ] || { echo "$fails report checks failed"; exit 1; }
