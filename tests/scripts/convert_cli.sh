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
# The folder's own entry and its files; not "..", whose time changes with the
# logs written beside it.
listing() { ls -la --time-style=+%s "$out/xml" | grep -v ' \.\.$' | sort; }
before="$(listing)"
folder_as_before() { [ "$(listing)" = "$before" ]; }

start() {  # start the conversion in the background -> $pid
    "$cli" convert "$book" --inn 7701234567 --kpp 770101001 --mri 7701 --ifns 7702 --out "$out/xml" \
        >"$out/stdout" 2>"$out/stderr" &
    pid=$!
}
# Sends the signal as soon as the process has a file open whose path starts
# with PREFIX (the target folder: the file being saved, named or not, that is
# once the save has begun). Fails when the process ended first.
signal_when_open() {  # signal_when_open SIGNAL PREFIX
    "$py" - "$pid" "$2" "$1" <<'PY'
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
# Sends the signal once the process catches it (its handler is in place:
# the run has begun) and has read the book in (its conversion is under way),
# however slowly the process starts and however fast it converts.
signal_when_caught() {  # signal_when_caught SIGNAL
    "$py" - "$pid" "$1" "$(stat -c %s "$book")" <<'PY'
import os, signal, sys, time
pid, sig, size = int(sys.argv[1]), getattr(signal, "SIG" + sys.argv[2]), int(sys.argv[3])
while True:
    try:
        with open(f"/proc/{pid}/status") as status:
            caught = next(int(l.split()[1], 16) for l in status if l.startswith("SigCgt:"))
        with open(f"/proc/{pid}/io") as io:
            read = next(int(l.split()[1]) for l in io if l.startswith("rchar:"))
    except (OSError, StopIteration):
        sys.exit(1)  # the process has ended
    if caught & (1 << (sig - 1)) and read >= size:
        os.kill(pid, sig)
        sys.exit(0)
    time.sleep(0.002)
PY
}
finish() {  # waits for $pid -> $status
    wait "$pid"
    status=$?
    pid=""
}

for sig in INT TERM; do
    start
    signal_when_caught "$sig" || { finish; echo "the run ended before it caught SIG$sig"; exit 1; }
    finish
    check "SIG$sig while reading: exit 4" test "$status" -eq 4
    check "SIG$sig while reading: log line" grep -qx "Выполнение прервано пользователем." "$out/stdout"
    check "SIG$sig while reading: folder as before" folder_as_before
done

for sig in INT KILL; do
    start
    if ! signal_when_open "$sig" "$out/xml/"; then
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
