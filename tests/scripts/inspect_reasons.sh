#!/usr/bin/env bash
# inspect says in Russian why a file is no readable workbook (after the
# reader's own message) and when --sheet names a sheet the book lacks.
set -u
cli="$1/quillbook-cli"
[ -x "$cli" ] || exit 77
fail() { echo "FAIL: $*"; exit 1; }

err=$("$cli" inspect data/xls/biff5_excel95_testEXCEL_95.xls 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "Excel 95: exit status"
[ "$(printf '%s\n' "$err" | sed -n 1p)" = "Stream not found: Workbook. File format is not Excel 97 or higher." ] ||
    fail "Excel 95: message: $err"
[ "$(printf '%s\n' "$err" | sed -n 2p)" = "Причина: формат Excel 5.0/95 не поддерживается; сохраните книгу в формате Excel 97–2003 или .xlsx" ] ||
    fail "Excel 95: reason: $err"

err=$("$cli" inspect data/xls 2>&1 >/dev/null) && fail "a folder opened"
printf '%s\n' "$err" | grep -qx "Причина: указана папка, а не файл" || fail "folder: $err"

err=$("$cli" inspect --cells --sheet 7 data/xls/xlwt_hidden_first.xls 2>&1 >/dev/null)
[ $? -eq 1 ] || fail "missing sheet: exit status"
[ "$err" = "Нет листа с номером 7: листов в книге 2 (номера с 0)" ] || fail "missing sheet: $err"
echo ok
