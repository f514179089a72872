#!/usr/bin/python3
"""Differential test: for every .xls fixture that python3-xlrd can read, the
kinds and values that `quillbook-cli inspect --cells` prints for each sheet
equal what xlrd reads. Dates are compared as day counts since 1899-12-30:
xlrd gives the file's raw serials, so a 1904-system serial gets 1462 days
added, and a 1900-system serial below 61 one day (Excel counts the day
29 February 1900 that never was).

Only BIFF8 workbooks are compared: xlrd also reads Excel 95 files and .xlsx
files, which our reader refuses by design.

Usage: xls_vs_xlrd.py BUILD_DIR. Exit 0 when all agree, 1 on a difference,
77 (skipped) when xlrd is not installed.
"""
import glob
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from inspect_tsv import run_inspect  # noqa: E402

try:
    import xlrd
except ImportError:
    # Debian's python3-xlrd belongs to the system interpreter.
    if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    print("python3-xlrd is not installed: skipped")
    sys.exit(77)

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(os.path.dirname(HERE), "data")


# Broken on purpose, and refused by our reader with the documented error where
# xlrd reads on.
REFUSED_BY_DESIGN = {
    "broken_sector_twice.xls",  # two streams claim the same sectors
    "biff8_in_stream_named_BOOK_capitalized_wbook_stream.xls",  # no "Workbook" stream
}

# 8-bit text of a BIFF8 file: xlrd takes it as Latin-1, our reader decodes it
# with the workbook's code page (1251 unless the caller sets another).
CODE_PAGE_DIFFERS = {
    "xlwt_palette_latin1.xls",
}

# Rows whose number format the two readers classify differently on purpose
# (date or plain number); there both must be numeric, the kind may differ.
KIND_DIFFERS = {
    # format number 30 without a FORMAT record: xlrd takes it for a date
    ("display_formats_xlwt.xls", "formats", 23),
    # elapsed seconds "[ss]": xlrd leaves it a number, ours is a date-time
    ("display_formats_xlwt.xls", "formats", 51),
    ("display_formats_lo.xls", "formats", 51),
}
NUMERIC = ("number", "datetime")


def inspect(cli, path, sheet=None):
    options = ["--cells", "--sheet", str(sheet)] if sheet is not None else []
    sheets, stored = run_inspect(cli, path, *options)
    return [name for name, _visible in sheets], {key: (c[0], c[1]) for key, c in stored.items()}


def expected_from_xlrd(sheet, datemode):
    """(row, col) -> (kind, value) for every cell xlrd reports with a value."""
    out = {}
    for r in range(sheet.nrows):
        for c, cell in enumerate(sheet.row(r)):
            t = cell.ctype
            if t == xlrd.XL_CELL_TEXT:
                out[(r, c)] = ("text", cell.value)
            elif t == xlrd.XL_CELL_NUMBER:
                out[(r, c)] = ("number", float(cell.value))
            elif t == xlrd.XL_CELL_DATE:
                serial = float(cell.value)
                if datemode == 1:
                    serial += 1462
                elif serial < 61:
                    serial += 1
                out[(r, c)] = ("datetime", serial)
            elif t == xlrd.XL_CELL_BOOLEAN:
                out[(r, c)] = ("bool", bool(cell.value))
    return out


def ours_as_values(cells):
    out = {}
    for key, (kind, value) in cells.items():
        if kind == "empty":
            continue
        if kind in ("number", "datetime"):
            out[key] = (kind, float(value))
        elif kind == "bool":
            out[key] = (kind, value == "1")
        else:
            out[key] = (kind, value)
    return out


def compare_file(cli, path):
    """Returns a list of differences; None when xlrd cannot read the file."""
    try:
        with open(os.devnull, "w") as quiet:
            book = xlrd.open_workbook(path, on_demand=True, logfile=quiet)
    except Exception:
        return None
    base = os.path.basename(path)
    if book.biff_version != 80 or base in REFUSED_BY_DESIGN or base in CODE_PAGE_DIFFERS:
        return None
    try:
        our_sheets, _ = inspect(cli, path)
    except RuntimeError as e:
        return ["ours failed: %s" % e]
    problems = []
    for name in book.sheet_names():
        if name not in our_sheets:
            problems.append("sheet %r missing" % name)
            continue
        theirs = expected_from_xlrd(book.sheet_by_name(name), book.datemode)
        _, cells = inspect(cli, path, our_sheets.index(name))
        ours = ours_as_values(cells)
        for key in sorted(set(theirs) | set(ours)):
            # A formula whose cached result is the empty string holds no value
            # in our reader; xlrd gives it as empty text.
            if theirs.get(key) == ("text", "") and key not in ours:
                continue
            if (os.path.basename(path), name, key[0]) in KIND_DIFFERS:
                if theirs.get(key, ("",))[0] in NUMERIC and ours.get(key, ("",))[0] in NUMERIC:
                    continue
            if theirs.get(key) != ours.get(key):
                problems.append("%s %s: xlrd %r, ours %r" % (name, key, theirs.get(key), ours.get(key)))
        book.unload_sheet(name)
    return problems


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    cli = os.path.join(build, "quillbook-cli")
    if not os.path.exists(cli):
        print("%s is not built" % cli)
        return 1
    files = sorted(glob.glob(os.path.join(DATA, "**", "*.xls"), recursive=True))
    compared, failed = 0, 0
    for path in files:
        problems = compare_file(cli, path)
        if problems is None:
            continue
        compared += 1
        if problems:
            failed += 1
            print("DIFFERS %s (%d differences)" % (os.path.relpath(path, DATA), len(problems)))
            for p in problems[:10]:
                print("   ", p)
    print("%d files compared with xlrd, %d differ" % (compared, failed))
    return 1 if failed or compared == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
