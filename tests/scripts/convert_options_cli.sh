#!/usr/bin/env bash
# quillbook-cli convert end to end: exit statuses, the log on stdout (each
# replaced line printed once when stdout is not a terminal), message boxes
# and input-check messages on stderr, and the saved file.
source "$(dirname "$0")/../tools/cli_test.sh" "${1:-}" convert
data="$root/tests/data/conversion"
company=(--inn 7701234567 --kpp 770101001 --mri 7701 --ifns 7702)

run --help
check "--help exits 0" test "$status" -eq 0
check "--help is Russian and English" grep -q "Использование: quillbook-cli convert" "$out/stdout"
check "--help has usage" grep -q "Usage: quillbook-cli convert SOURCE" "$out/stdout"

# The README's main job: the .xls example converts and says where the file went.
mkdir "$out/xml"
run "$root/examples/sales-book.xls" "${company[@]}" --out "$out/xml" --divider ";"
check "example converts (exit 0)" test "$status" -eq 0
saved=$(ls "$out/xml"/NO_NDS.9_7701_7702_7701234567770101001_*.xml 2>/dev/null | head -1)
check "file saved under the tax name" test -n "$saved"
check "log names the file" grep -qxF "XML файл сохранен под именем \"$saved\"." "$out/stdout"
check "log ends the run" test "$(tail -1 "$out/stdout")" = "Выполнение завершено!"
check "replaced lines printed once, final" test "$(grep -c '^Строк прочитано' "$out/stdout")" -eq 1
check "final row line" grep -qx "Строк прочитано: 20" "$out/stdout"
check "nothing on stderr" test ! -s "$out/stderr"
rm -f "$out/xml"/*

run "$data/book-1c.xls"
check "input check fails with exit 2" test "$status" -eq 2
check "input check message on stderr" grep -q "^Пожалуйста, укажите ИНН!" "$out/stderr"
check "input check logs nothing" test ! -s "$out/stdout"

run "$data/book-1c.xls" "${company[@]}" --out "$out/missing"
check "missing target directory exit 2" test "$status" -eq 2
check "missing target directory message" grep -qx "Каталог назначения не существует!" "$out/stderr"

run "$data/many-errors.xls" "${company[@]}" --out "$out/xml"
check "errors found: exit 1" test "$status" -eq 1
check "errors found: outcome line" grep -qx "Во время выполнения обнаружены ошибки! XML файл не сформирован." "$out/stdout"
check "errors found: nothing written" test -z "$(ls -A "$out/xml")"

run "$data/many-errors.xls" "${company[@]}" --out "$out/xml" --force
check "--force saves a file with errors: exit 5" test "$status" -eq 5
check "--force announced" grep -qx "Формирование XML-файла в любом случае (при наличии ошибок) включено!" "$out/stdout"
rm -f "$out/xml"/*

run "$data/duplicate.xls" "${company[@]}" --out "$out/xml" --layout general
check "duplicate rows: exit 1" test "$status" -eq 1
check "duplicate rows: message" grep -q "^В исходном файле имеются строчки с одинаковым номером" "$out/stdout"

run "$data/xlsx-renamed.xls" "${company[@]}" --out "$out/xml" --layout general
check "unopenable workbook: exit 1" test "$status" -eq 1
check "message box on stderr with its caption" grep -q "^Внимание: Невозможно открыть файл \"$data/xlsx-renamed.xls\"\.$" "$out/stderr"

run "$data/book-1c.xls" "${company[@]}" --out "$out/xml" --corr 1x
# Refused before the book is read, naming the option.
check "bad correction number: exit 2" test "$status" -eq 2
check "bad correction number: message" grep -q "^quillbook-cli convert: --corr: .*: 1x$" "$out/stderr"
check "bad correction number: nothing written" test -z "$(ls -A "$out/xml")"

run "$data/book-1c.xls" "${company[@]}" --out "$out/xml" --type additional --corr 1 --totals "1;2;3;4;5;6;7;8" --use-book
check "additional sheet: exit 0" test "$status" -eq 0
check "additional sheet file" test -n "$(ls "$out/xml"/NO_NDS.91_* 2>/dev/null)"
rm -f "$out/xml"/*

run "$data/book-1c.xls" "${company[@]}" --out "$out/xml" --bogus
check "unknown option: exit 2" test "$status" -eq 2
run "$data/book-1c.xls" "${company[@]}" --out "$out/xml" --type weekly
check "bad --type: exit 2" test "$status" -eq 2
run "$data/book-1c.xls" "${company[@]}" --out "$out/xml" --totals "1;2;3;4;5;6;7;8;9"
check "nine totals: exit 2" test "$status" -eq 2

[ "$fails" -eq 0 ] || { echo "$fails check(s) failed"; exit 1; }
echo "all checks passed"
