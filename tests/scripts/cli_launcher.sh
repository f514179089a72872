#!/usr/bin/env bash
# quillbook-cli is a launcher: it starts the command line program from
# libexec/quillbook/ beside it in its place (same process), with the C
# library's heap tunables in its environment unless the user chose them;
# arguments, standard input and the exit status are the program's. Without
# the program beside it, it says so in Russian and exits with status 3.
set -u
cli="$1/quillbook-cli"
program="$1/libexec/quillbook/quillbook-cli"
[ -x "$cli" ] && [ -x "$program" ] || exit 77
book=data/xls/enc_rc4_pw-password_cyrillic_sheets_password.xls
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null; rm -rf "$work"' EXIT

# Runs the launcher with the given GLIBC_TUNABLES (unset when "-") on a
# password read from a pipe that is held open, so that the running program
# can be looked at: prints its executable and its tunables.
look() {
    local tunables=$1 pid exe="" env maps i
    rm -f "$work/in"
    mkfifo "$work/in"
    if [ "$tunables" = - ]; then
        env -u GLIBC_TUNABLES "$cli" inspect --password-stdin "$book" <"$work/in" >"$work/out" 2>&1 &
    else
        GLIBC_TUNABLES=$tunables "$cli" inspect --password-stdin "$book" <"$work/in" >"$work/out" 2>&1 &
    fi
    pid=$!
    exec 3>"$work/in"
    for ((i = 0; i < 200; ++i)); do
        exe=$(readlink "/proc/$pid/exe" 2>/dev/null)
        [ "$exe" = "$(readlink -f "$program")" ] && break
        sleep 0.05
    done
    env=$(tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | sed -n 's/^GLIBC_TUNABLES=//p')
    # Libraries only .xlsx files need are opened when one is read, not at the start.
    maps=$(grep -cE 'libzip|libxlsxwriter|libcrypto' "/proc/$pid/maps" 2>/dev/null)
    printf 'password\n' >&3
    exec 3>&-
    wait "$pid" || fail "inspect through the launcher failed: $(cat "$work/out")"
    grep -q 'Лист3' "$work/out" || fail "inspect's output: $(cat "$work/out")"
    printf '%s\n%s\n%s\n' "$exe" "$env" "$maps"
}

got=$(look -)
[ "$(sed -n 1p <<<"$got")" = "$(readlink -f "$program")" ] || fail "the program started: $got"
[ "$(sed -n 3p <<<"$got")" = 0 ] || fail "libraries of .xlsx files loaded at the start: $got"
if grep -q '\[never\]' /sys/kernel/mm/transparent_hugepage/enabled 2>/dev/null; then
    [ -z "$(sed -n 2p <<<"$got")" ] || fail "tunables set without large pages: $got"
else
    # The C library cuts the text it read after the first pair: the pages' pair.
    [[ "$(sed -n 2p <<<"$got")" == glibc.malloc.hugetlb=1* ]] || fail "tunables: $got"
fi
# The user's own choice stands, and the program does not start itself again.
got=$(look glibc.malloc.hugetlb=0)
[ "$(sed -n 1p <<<"$got")" = "$(readlink -f "$program")" ] || fail "the program started: $got"
[ "$(sed -n 2p <<<"$got")" = "glibc.malloc.hugetlb=0" ] || fail "the user's tunables: $got"

# Arguments and the exit status go through unchanged.
"$cli" convert "" >/dev/null 2>"$work/err"
rc=$?
[ $rc -eq 2 ] || fail "convert with an empty source: status $rc"
"$cli" no-such-command >/dev/null 2>&1
[ $? -eq 2 ] || fail "an unknown command's status"

# The launcher alone: a message naming the program it looked for, status 3.
mkdir -p "$work/bin"
cp "$cli" "$work/bin/quillbook-cli"
"$work/bin/quillbook-cli" validate x.xml >/dev/null 2>"$work/err"
rc=$?
[ $rc -eq 3 ] || fail "launcher without the program: status $rc"
grep -q '^quillbook-cli: не удалось запустить программу ".*/libexec/quillbook/quillbook-cli"' "$work/err" ||
    fail "launcher without the program: $(cat "$work/err")"
echo ok
