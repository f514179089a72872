#!/usr/bin/env bash
# quillbook-cli convert as a process, for what needs one: signals. SIGINT
# and SIGTERM cancel the run (exit 4, the log line, nothing saved), also in
# the middle of writing the file; SIGKILL while the file is written leaves
# the target folder as it was. The other cases of the command run in-process
# in tests/cli.
set -uo pipefail
build="${1:?build directory}"
cli="$build/quillbook-cli"
[ -x "$cli" ] || { echo "no $cli"; exit 77; }
py=""
for candidate in python3 /usr/bin/python3; do
    if "$candidate" -c "import xlwt" 2>/dev/null; then py="$candidate"; break; fi
done
[ -n "$py" ] || { echo "python3-xlwt missing"; exit 77; }
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$out"' EXIT
fails=0

check() {  # check DESCRIPTION CONDITION...
    local what="$1"; shift
    if "$@"; then echo "ok   $what"; else echo "FAIL $what"; fails=$((fails + 1)); fi
}

rows=${QUILLBOOK_SIGNAL_TEST_ROWS:-65000}
book="$out/big.xls"
"$py" "$root/bench/make_big_book.py" "$rows" "$book" || { echo "cannot write the big book"; exit 1; }
mkdir "$out/xml"
# Something already in the target folder must stay as it is.
echo "earlier file" >"$out/xml/earlier.txt"
before="$(ls -la --time-style=+%s "$out/xml" | sort)"
folder_as_before() { [ "$(ls -la --time-style=+%s "$out/xml" | sort)" = "$before" ]; }

start() {  # start the conversion in the background -> $pid
    "$cli" convert "$book" --inn 7701234567 --kpp 770101001 --mri 7701 --ifns 7702 --out "$out/xml" \
        >"$out/stdout" 2>"$out/stderr" &
    pid=$!
}
# Sends the signal as soon as the process has a file open in the target
# folder (the file being saved, named or not), that is once the save has
# begun. Fails when the process ended first.
signal_during_save() {  # signal_during_save SIGNAL
    "$py" - "$pid" "$out/xml/" "$1" <<'PY'
import os, signal, sys
pid, folder, sig = int(sys.argv[1]), sys.argv[2], getattr(signal, "SIG" + sys.argv[3])
fds = f"/proc/{pid}/fd"
while True:
    try:
        names = os.listdir(fds)
    except OSError:
        sys.exit(1)  # the process has ended
    for name in names:
        try:
            target = os.readlink(f"{fds}/{name}")
        except OSError:
            continue
        if target.startswith(folder):
            os.kill(pid, sig)
            sys.exit(0)
PY
}
finish() {  # waits for $pid -> $status
    wait "$pid"
    status=$?
    pid=""
}

for sig in INT TERM; do
    start
    sleep 0.3
    kill -s "$sig" "$pid"
    finish
    check "SIG$sig while reading: exit 4" test "$status" -eq 4
    check "SIG$sig while reading: log line" grep -qx "Выполнение прервано пользователем." "$out/stdout"
    check "SIG$sig while reading: folder as before" folder_as_before
done

for sig in INT KILL; do
    start
    if ! signal_during_save "$sig"; then
        finish
        echo "the save of $rows rows ended before it was seen"
        exit 1
    fi
    finish
    if [ "$sig" = INT ]; then
        check "SIGINT during the save: exit 4" test "$status" -eq 4
        check "SIGINT during the save: log line" grep -qx "Выполнение прервано пользователем." "$out/stdout"
    else
        check "SIGKILL during the save: killed" test "$status" -eq 137
    fi
    check "SIG$sig during the save: folder as before" folder_as_before
done

# Without a signal the same run saves its file.
start
finish
check "uninterrupted run: exit 0" test "$status" -eq 0
check "uninterrupted run: one new file" test "$(ls "$out/xml" | wc -l)" -eq 2

[ "$fails" -eq 0 ] || { echo "$fails check(s) failed"; exit 1; }
echo "all checks passed"
