#!/usr/bin/env bash
# The speed goals in one table: for each generated sales book, Quillbook's
# `convert` end to end beside its yardstick on the same warm file, run in
# turn (yardstick, convert, yardstick, convert, ...) and the ratio taken pair
# by pair, so that a machine whose speed drifts still gives a fair ratio.
#   .xls   yardstick: libfreexl loading every cell (the peer program of the
#          shared peer baseline, bench/peers/freexl_read.c there)
#   .xlsx  yardstick: unzip -p of the sheet part (inflating the XML)
# Printed per book: median yardstick and convert wall seconds, the median
# ratio and its spread, the median ratio of CPU seconds (steadier on a busy
# machine; the goals are wall ratios), the goal, and convert's peak resident
# memory; then the
# per-row cost of the big books against the small ones (linearity).
#
#   bash bench/speed_table.sh BUILD_DIR [BOOK ...]
# Books (default: book-10k.xls book-65k.xls book-65k-lo.xls book-100k.xlsx;
# add book-1m.xlsx for the million-row book, which takes minutes).
# Environment: BENCH_DATA (default /tmp/bench-data) holds the books, made with
# the shared generator (GEN_SALES_BOOK) when missing; RUNS pairs (default 5);
# PEERS_DIR, where freexl_read.c is (default: beside the generator);
# BEFORE_CLI, an older quillbook-cli to time `validate` against.
# Needs: libfreexl-dev, unzip, python3-xlwt, python3-openpyxl, LibreOffice
# (for the -lo book), GNU time (/usr/bin/time).
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [BOOK ...]}
shift
books=("$@")
((${#books[@]})) || books=(book-10k.xls book-65k.xls book-65k-lo.xls book-100k.xlsx)
cli=$(cd "$build" && pwd)/quillbook-cli
data=${BENCH_DATA:-/tmp/bench-data}
gen=${GEN_SALES_BOOK:-/work/shared/bench/gen_sales_book.py}
peers=${PEERS_DIR:-$(dirname "$gen")/peers}
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$data" "$work/xml"
cc -O2 -o "$work/freexl_read" "$peers/freexl_read.c" -lfreexl

# book-65k-lo.xls -> rows, format, writer
book_spec() {
    local name=$1 rows fmt writer=openpyxl
    rows=${name#book-}; rows=${rows%%[.-]*}
    rows=${rows/k/000}; rows=${rows/m/000000}
    fmt=${name##*.}
    [[ $fmt == xls ]] && writer=xlwt
    [[ $name == *-lo.* ]] && writer=soffice
    echo "$rows $fmt $writer"
}

# one timed run: prints "wall_seconds cpu_seconds peak_kib"
timed() {
    local rc=0
    /usr/bin/time -f '%e %U %S %M' -o "$work/t" "$@" >/dev/null 2>&1 || rc=$?
    # convert exits 5 when it saved the file with the errors it found
    # (--force), validate 1 when the file breaks the schema
    [[ " ${TIMED_OK:-0 5} " == *" $rc "* ]] || { echo "failed ($rc): $*" >&2; exit 1; }
    tail -n 1 "$work/t" | awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }'
}

printf '%-18s %10s %10s %10s %8s %8s %9s %8s  %s\n' book yardstick_s convert_s ratio min max cpu_ratio goal peak_MiB
for name in "${books[@]}"; do
    read -r rows fmt writer < <(book_spec "$name")
    [[ -f $data/$name ]] || /usr/bin/python3 "$gen" --rows "$rows" --format "$fmt" --writer "$writer" \
        --out "$data/$name" >/dev/null
    cat "$data/$name" >/dev/null
    if [[ $fmt == xls ]]; then
        yard=("$work/freexl_read" "$data/$name"); goal=0.333
    else
        sheet=$(unzip -Z1 "$data/$name" | grep -m1 '^xl/worksheets/.*\.xml$')
        yard=(unzip -p "$data/$name" "$sheet"); goal=1.5
    fi
    convert=("$cli" convert "$data/$name" --inn 7712345674 --kpp 771201001 --mri 7700 --ifns 7712
             --out "$work/xml" --force)
    : > "$work/pairs"
    for ((i = 0; i < runs; ++i)); do
        rm -f "$work"/xml/*
        read -r ys ycpu _ < <(timed "${yard[@]}")
        read -r cs ccpu peak < <(timed "${convert[@]}")
        echo "$ys $cs $peak $ycpu $ccpu" >> "$work/pairs"
    done
    # the 65,000-row book's output is the file of the validate figure
    [[ $name == book-65k.xls ]] && cp "$work"/xml/*.xml "$work/validate.xml"
    /usr/bin/python3 - "$name" "$goal" "$rows" "$work/pairs" >> "$work/table" <<'EOF'
import statistics, sys
name, goal, rows, path = sys.argv[1], float(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
pairs = [tuple(map(float, line.split())) for line in open(path)]
ratios = [p[1] / p[0] for p in pairs]
cpu_ratios = [p[4] / max(p[3], 0.01) for p in pairs]
y = statistics.median(p[0] for p in pairs)
c = statistics.median(p[1] for p in pairs)
peak = max(p[2] for p in pairs) / 1024
print("%-18s %10.3f %10.3f %10.2f %8.2f %8.2f %9.2f %8.3f  %.0f\t%d\t%.3f" %
      (name, y, c, statistics.median(ratios), min(ratios), max(ratios), statistics.median(cpu_ratios), goal,
       peak, rows, c))
EOF
    tail -n 1 "$work/table" | cut -f1
done
# per-row cost of each book against the smallest book of its format
/usr/bin/python3 - "$work/table" <<'EOF'
import sys
rows = [line.rstrip("\n").split("\t") for line in open(sys.argv[1])]
by_format = {}
for text, n, seconds in rows:
    name = text.split()[0]
    by_format.setdefault(name.rsplit(".", 1)[1], []).append((int(n), float(seconds), name))
print("\nper-row convert cost against the smallest book of the format (goal: within 15 %)")
for fmt, books in by_format.items():
    books.sort()
    n0, s0, base = books[0]
    for n, s, name in books[1:]:
        print("  %-18s %.2f us/row vs %s %.2f us/row: %+.0f %%" %
              (name, s / n * 1e6, base, s0 / n0 * 1e6, (s / n) / (s0 / n0) * 100 - 100))
EOF
# validate of the 65,000-row book's output (20 MB): throughput, and with
# BEFORE_CLI set, the CPU ratio against that program run in turn (the goal is
# twice the throughput of the program before the speed work)
if [[ -f $work/validate.xml ]]; then
    : > "$work/vpairs"
    for ((i = 0; i < runs; ++i)); do
        read -r vs vcpu _ < <(TIMED_OK="0 1" timed "$cli" validate "$work/validate.xml")
        bs=0 bcpu=0
        [[ -n ${BEFORE_CLI:-} ]] && read -r bs bcpu _ < <(TIMED_OK="0 1" timed "$BEFORE_CLI" validate "$work/validate.xml")
        echo "$vs $vcpu $bs $bcpu" >> "$work/vpairs"
    done
    /usr/bin/python3 - "$work/vpairs" "$(stat -c %s "$work/validate.xml")" <<'EOF'
import statistics, sys
pairs = [tuple(map(float, line.split())) for line in open(sys.argv[1])]
size = int(sys.argv[2]) / 1e6
wall = statistics.median(p[0] for p in pairs)
cpu = statistics.median(p[1] for p in pairs)
print("\nvalidate of the 65k book's output (%.1f MB): %.3f s wall, %.3f s CPU, %.0f MB/s" % (size, wall, cpu, size / wall))
if all(p[3] > 0 for p in pairs):
    print("  CPU against BEFORE_CLI, pair by pair: %.2f (throughput %.2fx)" %
          (statistics.median(p[1] / p[3] for p in pairs), statistics.median(p[3] / p[1] for p in pairs)))
EOF
fi
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
