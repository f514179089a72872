#!/usr/bin/env python3
"""Differential test of the .xlsx loader against python3-openpyxl.

For every .xlsx fixture in tests/data/xlsx that openpyxl reads (the hostile
packages, which our loader refuses on purpose, are left out), the sheets and
the first sheet's cells that `quillbook-cli inspect --cells` prints must equal
what openpyxl reads with data_only=True: names and visibility of the
worksheets, and per cell its kind, value and merged flag. Dates are compared
as day counts since 30 December 1899. openpyxl hands out times of day and
durations as the bare serial; for those the 1900 rule of the workbook reader
(serials up to 60 move one day up) is applied before comparing.

Usage: xlsx_vs_openpyxl.py BUILD_DIR   (exit 77 when openpyxl or the CLI is missing)
"""
import datetime
import glob
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from inspect_tsv import inspect_cells, same_cell  # noqa: E402

try:
    import openpyxl
except ImportError:
    # The system python has the Debian package when another python is first on PATH.
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    print("python3-openpyxl is not installed: skipped")
    sys.exit(77)

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data", "xlsx")
REFUSED = {  # hostile or broken packages: the loader tests expect errors for these
    "bomb_declared_size.xlsx", "size_understated.xlsx", "entry_dotdot.xlsx", "rel_target_dotdot.xlsx",
    "dtd_entities.xlsx", "dtd_external.xlsx", "dtd_after_comment.xlsx", "deep_nesting.xlsx",
    "column_beyond_limit.xlsx", "row_beyond_limit.xlsx", "merge_beyond_limit.xlsx",
    "shared_string_out_of_range.xlsx", "too_many_sheets.xlsx", "malformed_xml.xlsx", "bad_number.xlsx", "corpus_corrupt_xlsx-corrupted.xlsx",
}
EPOCH = datetime.datetime(1899, 12, 30)


def days(value, epoch1904):
    if isinstance(value, datetime.datetime):
        return (value - EPOCH).total_seconds() / 86400
    if isinstance(value, datetime.date):
        return float((value - EPOCH.date()).days)
    serial = (value.total_seconds() / 86400 if isinstance(value, datetime.timedelta)
              else (value.hour * 3600 + value.minute * 60 + value.second + value.microsecond / 1e6) / 86400)
    if epoch1904:
        return serial + 1462
    return serial + 1 if serial + 1 <= 61 else serial


def expected(path):
    wb = openpyxl.load_workbook(path, data_only=True)
    sheets = [(ws.title, ws.sheet_state == "visible") for ws in wb.worksheets]
    ws = wb.worksheets[0]
    epoch1904 = wb.epoch != openpyxl.utils.datetime.WINDOWS_EPOCH
    merged = [r for r in ws.merged_cells.ranges]
    cells = {}
    for (row, col), cell in ws._cells.items():
        v = cell.value
        if v is None or cell.data_type == "e":
            continue
        if isinstance(v, bool):
            kind, value = "bool", 1 if v else 0
        elif isinstance(v, (int, float)):
            kind, value = "number", float(v)
        elif isinstance(v, (datetime.datetime, datetime.date, datetime.time, datetime.timedelta)):
            kind, value = "datetime", days(v, epoch1904)
        else:
            kind, value = "text", str(v)
        is_merged = any(r.min_row <= row <= r.max_row and r.min_col <= col <= r.max_col for r in merged)
        cells[(row - 1, col - 1)] = (kind, value, is_merged)
    return sheets, cells


def main():
    cli = os.path.join(sys.argv[1] if len(sys.argv) > 1 else "build", "quillbook-cli")
    if not os.path.exists(cli):
        print("quillbook-cli is not built: skipped")
        return 77
    failures, compared, cells = [], 0, 0
    for path in sorted(glob.glob(os.path.join(DATA, "*.xlsx"))):
        name = os.path.basename(path)
        if name in REFUSED:
            continue
        try:
            want_sheets, want_cells = expected(path)
        except Exception as e:  # openpyxl cannot read it: nothing to compare
            print(f"{name}: openpyxl cannot read it ({type(e).__name__}), left out")
            continue
        try:
            got_sheets, got_cells, _display = inspect_cells(cli, path)
        except RuntimeError as e:
            failures.append(f"{name}: {e}")
            continue
        compared += 1
        cells += len(want_cells)
        if got_sheets != want_sheets:
            failures.append(f"{name}: sheets {got_sheets} != openpyxl {want_sheets}")
        for key in sorted(set(want_cells) | set(got_cells)):
            a, b = got_cells.get(key), want_cells.get(key)
            if a is None or b is None or not same_cell(a, b, 1e-6):
                failures.append(f"{name} {key}: ours {a} openpyxl {b}")
    for f in failures:
        print("MISMATCH", f)
    print(f"{compared} workbooks, {cells} cells compared, {len(failures)} mismatches")
    return 1 if failures or compared == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
