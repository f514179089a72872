#!/usr/bin/env bash
# quillbook-cli show end to end: the table of a declaration file on stdout and
# in .xlsx / .csv files, exit statuses, and no file left behind on failure.
source "$(dirname "$0")/../tools/cli_test.sh" "${1:-}" show
data="$root/tests/data/validation"

run "$data/book_508_valid.xml"
check "stdout: exit 0" test "$status" -eq 0
check "stdout: the numbered header" grep -q "^1;2;3;;3а;4;;5;;6;;7;;8;;9;10;;11;;12;13а;13б;14;14а;15;16;17;17а;18;19;20;21;22;23" "$out/stdout"
check "stdout: a Всего row" grep -q "^;;;;;;;;;;;Всего;" "$out/stdout"

run "$data/book_508_valid.xml" --out "$out/book.xlsx"
check ".xlsx: exit 0" test "$status" -eq 0
check ".xlsx: a zip package" bash -c "head -c 2 '$out/book.xlsx' | grep -q PK"
check ".xlsx: summary on stderr" grep -q "Раздел 9, строк: " "$out/stderr"

run "$data/additional_508_valid.xml" --out "$out/book.csv"
check ".csv: exit 0" test "$status" -eq 0
check ".csv: ПризнСвед91 above the table" grep -q "^ПризнСвед91;" "$out/book.csv"

run "$data/external_entity.xml" --out "$out/bad.xlsx"
check "hostile XML: exit 3" test "$status" -eq 3
check "hostile XML: the reason" grep -q "DOCTYPE" "$out/stderr"
check "hostile XML: no file" test ! -e "$out/bad.xlsx"
check "hostile XML: no temporary file" test -z "$(ls -A "$out" | grep -v -e '^book\.' -e '^stdout$' -e '^stderr$')"

run "$data/book_508_valid.xml" --out "$out/book.ods"
check "unknown table kind: exit 3" test "$status" -eq 3
run
check "no file: exit 2" test "$status" -eq 2

[ "$fails" -eq 0 ] && echo "all show checks passed" || echo "$fails show checks failed"
[ "$fails" -eq 0 ]
