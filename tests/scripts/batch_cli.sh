#!/usr/bin/env bash
# quillbook-cli batch end to end: a list of the example books, a broken book
# and a book with errors; the summary, the logs beside the XML files, the exit
# status, and the same files with --jobs 1 and --jobs 2.
source "$(dirname "$0")/../tools/cli_test.sh" "${1:-}" batch

# Relative names count from the list's folder.
mkdir -p "$out/books" "$out/one" "$out/two"
cp "$root/examples/sales-book."{xls,xlsx,ods} "$root/tests/data/xls/broken_truncated.xls" \
   "$root/tests/data/conversion/many-errors.xls" "$out/books/"
cat >"$out/books/list.csv" <<'LIST'
file;inn;kpp;mri;ifns;layout;divider
sales-book.xls;7701234567;770101001;7701;7702;1c;";"
sales-book.xlsx;7701234567;770101001;7701;7702;general;";"
sales-book.ods;7701234567;770101001;7701;7702;1c;";"
broken_truncated.xls;7701234567;770101001;7701;7702;;
many-errors.xls;7701234567;770101001;7701;7702;;
LIST

"$cli" batch "$out/books/list.csv" --out "$out/one" --jobs 1 >"$out/one.txt" 2>"$out/one.err"
status=$?
check "exit status is the worst book's (1)" test "$status" -eq 1
check "one summary line per book and a total" test "$(wc -l <"$out/one.txt")" -eq 7
check "saved books named with their XML" grep -q "sales-book.ods;сохранен;NO_NDS.9_7701_7702_7701234567770101001_" "$out/one.txt"
check "the broken book is reported, not fatal" grep -q "broken_truncated.xls;книга не прочитана;;0;0" "$out/one.txt"
check "the book with errors counts them" grep -q "many-errors.xls;не сохранен;;30[0-9];0" "$out/one.txt"
check "the total" grep -q "^Итого: книг 5, сохранено 3, " "$out/one.txt"
check "three XML files" test "$(ls "$out/one"/NO_NDS.*.xml | wc -l)" -eq 3
check "a log per book" test "$(ls "$out/one"/*.log | wc -l)" -eq 5
check "the log is convert's" grep -q "^Выполнение завершено!" "$out/one/sales-book.xls.log"
check "no temporary file" test -z "$(ls -A "$out/one" | grep -v -e '\.xml$' -e '\.log$')"

"$cli" batch "$out/books/list.csv" --out "$out/two" --jobs 2 >"$out/two.txt" 2>&1
check "--jobs 2: same status" test "$?" -eq 1
# The same files: each XML and log alike but for the file's name (its GUID).
same=1
for book in sales-book.xls sales-book.xlsx sales-book.ods broken_truncated.xls many-errors.xls; do
    a=$(grep "/$book;" "$out/one.txt" | cut -d';' -f3); b=$(grep "/$book;" "$out/two.txt" | cut -d';' -f3)
    guid='s/_[0-9]\{8\}_[0-9A-F-]\{36\}//g'
    cmp -s <(sed "$guid; s|$out/[a-z]*|DIR|g" "$out/one/$book.log") <(sed "$guid; s|$out/[a-z]*|DIR|g" "$out/two/$book.log") || same=0
    if [ -n "$a" ]; then cmp -s <(sed "$guid" "$out/one/$a") <(sed "$guid" "$out/two/$b") || same=0; fi
done
check "--jobs 2 gives the same files as --jobs 1" test "$same" -eq 1
check "same summary" cmp -s <(cut -d';' -f2,4,5 "$out/one.txt") <(cut -d';' -f2,4,5 "$out/two.txt")

printf 'file;inn\nx.xls;1\n' >"$out/bad.csv"
"$cli" batch "$out/bad.csv" --out "$out/one" >/dev/null 2>"$out/bad.err"
check "a list without mandatory columns: exit 2" test "$?" -eq 2
check "the list's error names the column" grep -q 'нет столбца "kpp"' "$out/bad.err"
"$cli" batch "$out/books/list.csv" --out "$out/none" >/dev/null 2>&1
check "no output folder: exit 2" test "$?" -eq 2

# Ctrl+C cancels the books under way and leaves the rest: exit 4, the total
# says so, and the folder holds no file of a cancelled book.
py=""
for candidate in /usr/bin/python3 python3; do
    if "$candidate" -c "import xlwt" 2>/dev/null; then py="$candidate"; break; fi
done
if [ -n "$py" ]; then
    "$py" "$root/bench/make_big_book.py" 60000 "$out/books/big.xls" >/dev/null
    { echo "file;inn;kpp;mri;ifns"; for i in 1 2 3; do echo "big.xls;7701234567;770101001;7701;7702"; done; } \
        >"$out/books/big.csv"
    mkdir -p "$out/stop"
    "$cli" batch "$out/books/big.csv" --out "$out/stop" --jobs 1 >"$out/stop.txt" 2>&1 &
    pid=$!
    # Once the handler is in place and the first book has been read in (its
    # conversion is under way: a fixed delay would race a fast conversion),
    # interrupt it.
    "$py" - "$pid" "$(stat -c %s "$out/books/big.xls")" <<'PY'
import os, signal, sys, time
pid, size = int(sys.argv[1]), int(sys.argv[2])
while True:
    try:
        with open(f"/proc/{pid}/status") as status:
            caught = next(int(l.split()[1], 16) for l in status if l.startswith("SigCgt:"))
        with open(f"/proc/{pid}/io") as io:
            read = next(int(l.split()[1]) for l in io if l.startswith("rchar:"))
    except (OSError, StopIteration):
        sys.exit(1)
    if caught & (1 << (signal.SIGINT - 1)) and read >= size:
        os.kill(pid, signal.SIGINT)
        sys.exit(0)
    time.sleep(0.002)
PY
    wait "$pid"
    status=$?
    check "interrupted: exit 4" test "$status" -eq 4
    check "interrupted: the total says so" grep -q "^Итого: книг 3, сохранено 0, .*, прервано$" "$out/stop.txt"
    check "interrupted: the first book is cancelled" grep -q "big.xls;прервано;;" "$out/stop.txt"
    check "interrupted: nothing in the folder" test -z "$(ls -A "$out/stop")"
else
    echo "skip the interrupt case: python3-xlwt missing"
fi

[ "$fails" -eq 0 ] && echo "all batch checks passed" || echo "$fails batch checks failed"
[ "$fails" -eq 0 ]
