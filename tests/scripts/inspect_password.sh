#!/usr/bin/env bash
# inspect opens a password-protected workbook with the password read from
# stdin, and refuses it without one.
set -u
cli="$1/quillbook-cli"
[ -x "$cli" ] || exit 77
book=data/xls/enc_rc4_pw-password_cyrillic_sheets_password.xls
fail() { echo "FAIL: $*"; exit 1; }

err=$("$cli" inspect "$book" 2>&1 >/dev/null) && fail "opened without the password"
# The reader's message, then the reason in Russian.
[ "$(printf '%s\n' "$err" | sed -n 1p)" = "Error: file is protected, and password is invalid!" ] || fail "message: $err"
[ "$(printf '%s\n' "$err" | sed -n 2p)" = "Причина: файл защищён паролем" ] || fail "reason: $err"

out=$(printf 'wrong\n' | "$cli" inspect --password-stdin "$book" 2>/dev/null) && fail "opened with a wrong password"

out=$(printf 'password\r\n' | "$cli" inspect --password-stdin "$book") || fail "did not open with the password"
expected=$'sheet\t0\tЛист1\tvisible\nsheet\t1\tЛист2\tvisible\nsheet\t2\tЛист3\tvisible'
[ "$out" = "$expected" ] || fail "sheets: $out"
echo ok
