#!/usr/bin/env python3
"""Differential test of the OpenDocument loader against python3-odf.

For every .ods that LibreOffice wrote (tests/data/ods/lo_*.ods, the example
book and the conversion fixtures), the sheets and the first sheet's cells that
`quillbook-cli inspect --cells` prints must equal what odfpy reads: names and
visibility of the tables, and per cell its kind, value (dates as days since
30 December 1899, times by the .xlsx rule of the workbook reader), text and
merged flag. Display texts are compared as well: a date must show the
day.month.year that LibreOffice itself wrote into the cell.

Usage: ods_vs_odf.py BUILD_DIR   (exit 77 when python3-odf or the CLI is missing)
"""
import datetime
import glob
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from inspect_tsv import inspect_cells, same_cell  # noqa: E402

try:
    from odf.namespaces import OFFICENS, STYLENS, TABLENS, TEXTNS
    from odf.opendocument import load
except ImportError:
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    print("python3-odf is not installed: skipped")
    sys.exit(77)

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
FILES = (sorted(glob.glob(os.path.join(HERE, "..", "data", "ods", "lo_*.ods"))) +
         sorted(glob.glob(os.path.join(HERE, "..", "data", "conversion", "*.ods"))) +
         sorted(glob.glob(os.path.join(ROOT, "examples", "*.ods"))))
EPOCH = datetime.datetime(1899, 12, 30)
MAX_ROW, MAX_COL = 1048576, 16384


def attr(node, ns, name, default=None):
    return node.attributes.get((ns, name), default)


def text_of(node):
    """Text of a paragraph with its spaces, tabs and line breaks."""
    out = []
    for child in node.childNodes:
        if child.nodeType == child.TEXT_NODE:
            out.append(child.data)
        elif child.qname == (TEXTNS, "s"):
            out.append(" " * int(attr(child, TEXTNS, "c", "1")))
        elif child.qname == (TEXTNS, "tab"):
            out.append("\t")
        elif child.qname == (TEXTNS, "line-break"):
            out.append("\n")
        elif child.qname in ((TEXTNS, "note"), (OFFICENS, "annotation")):
            pass
        else:
            out.append(text_of(child))
    return "".join(out)


def iso_days(text):
    m = re.fullmatch(r"(\d{4})-(\d\d)-(\d\d)(?:T(\d\d):(\d\d)(?::(\d\d(?:\.\d+)?))?)?Z?", text)
    y, mo, d, hh, mm, ss = m.groups()
    day = (datetime.datetime(int(y), int(mo), int(d)) - EPOCH).days
    return day + (int(hh or 0) * 3600 + int(mm or 0) * 60 + float(ss or 0)) / 86400


def duration_days(text):
    m = re.fullmatch(r"-?P(?:(\d+)D)?(?:T(?:(\d+)H)?(?:(\d+)M)?(?:(\d+(?:\.\d+)?)S)?)?", text)
    d, h, mi, s = m.groups()
    days = (int(d or 0) * 86400 + int(h or 0) * 3600 + int(mi or 0) * 60 + float(s or 0)) / 86400
    days = -days if text.startswith("-") else days
    return days + 1 if days + 1 <= 61 else days  # the 1900 rule of .xlsx serials


def cell_value(cell):
    types = [v for (ns, name), v in cell.attributes.items() if name == "value-type"]
    if "error" in types:
        return None
    vtype = attr(cell, OFFICENS, "value-type")
    paragraphs = [c for c in cell.childNodes if c.qname in ((TEXTNS, "p"), (TEXTNS, "h"))]
    if vtype in ("float", "percentage", "currency"):
        return ("number", float(attr(cell, OFFICENS, "value")))
    if vtype == "date":
        return ("datetime", iso_days(attr(cell, OFFICENS, "date-value")))
    if vtype == "time":
        return ("datetime", duration_days(attr(cell, OFFICENS, "time-value")))
    if vtype == "boolean":
        return ("bool", 1 if attr(cell, OFFICENS, "boolean-value") == "true" else 0)
    if vtype == "string" or (vtype is None and paragraphs):
        s = attr(cell, OFFICENS, "string-value")
        return ("text", s if s is not None else "\n".join(text_of(p) for p in paragraphs))
    return None


def hidden_table_styles(doc):
    hidden = set()
    for styles in (doc.automaticstyles, doc.styles):
        for st in styles.childNodes:
            if st.qname != (STYLENS, "style") or attr(st, STYLENS, "family") != "table":
                continue
            for p in st.childNodes:
                if p.qname == (STYLENS, "table-properties") and attr(p, TABLENS, "display") == "false":
                    hidden.add(attr(st, STYLENS, "name"))
    return hidden


def rows_of(node):
    for child in node.childNodes:
        if child.qname == (TABLENS, "table-row"):
            yield child
        elif child.qname in ((TABLENS, "table-row-group"), (TABLENS, "table-header-rows"), (TABLENS, "table-rows")):
            yield from rows_of(child)


def expected(path):
    doc = load(path)
    hidden = hidden_table_styles(doc)
    tables = doc.spreadsheet.getElementsByType(__import__("odf.table", fromlist=["Table"]).Table)
    sheets = [(attr(t, TABLENS, "name"), attr(t, TABLENS, "style-name") not in hidden) for t in tables]
    cells, merges, shown = {}, [], {}
    r = 0
    for row in rows_of(tables[0]):
        rrep = int(attr(row, TABLENS, "number-rows-repeated", "1"))
        c = 0
        row_cells = []
        for cell in row.childNodes:
            if cell.qname not in ((TABLENS, "table-cell"), (TABLENS, "covered-table-cell")):
                continue
            crep = int(attr(cell, TABLENS, "number-columns-repeated", "1"))
            value = cell_value(cell)
            cs = int(attr(cell, TABLENS, "number-columns-spanned", "1"))
            rs = int(attr(cell, TABLENS, "number-rows-spanned", "1"))
            if cell.qname == (TABLENS, "table-cell") and (cs > 1 or rs > 1):
                row_cells.append(("merge", c, cs, rs))
            if value is not None:
                paragraphs = [p for p in cell.childNodes if p.qname == (TEXTNS, "p")]
                row_cells.append(("value", c, crep, value, "\n".join(text_of(p) for p in paragraphs)))
            c += crep
        if row_cells:
            for k in range(rrep):
                for item in row_cells:
                    if item[0] == "merge":
                        _, col, cs, rs = item
                        merges.append((r + k, r + k + rs - 1, col, col + cs - 1))
                    else:
                        _, col, crep, value, lo_text = item
                        for j in range(crep):
                            cells[(r + k, col + j)] = value
                            shown[(r + k, col + j)] = lo_text
        r += rrep
        if r >= MAX_ROW:
            break
    out = {}
    for (row, col), (kind, value) in cells.items():
        merged = any(a <= row <= b and c1 <= col <= c2 for a, b, c1, c2 in merges)
        out[(row, col)] = (kind, value, merged)
    return sheets, out, shown


def main():
    cli = os.path.join(sys.argv[1] if len(sys.argv) > 1 else "build", "quillbook-cli")
    if not os.path.exists(cli):
        print("quillbook-cli is not built: skipped")
        return 77
    failures, compared, count, dates = [], 0, 0, 0
    for path in FILES:
        name = os.path.relpath(path, ROOT)
        want_sheets, want_cells, lo_text = expected(path)
        try:
            got_sheets, got_cells, display = inspect_cells(cli, path)
        except RuntimeError as e:
            failures.append(f"{name}: {e}")
            continue
        compared += 1
        count += len(want_cells)
        if got_sheets != want_sheets:
            failures.append(f"{name}: sheets {got_sheets} != odfpy {want_sheets}")
        for key in sorted(set(want_cells) | set(got_cells)):
            a, b = got_cells.get(key), want_cells.get(key)
            if a is None or b is None or not same_cell(a, b, 1e-9):
                failures.append(f"{name} {key}: ours {a} odfpy {b}")
            elif a[0] == "datetime" and re.fullmatch(r"\d\d\.\d\d\.\d{4}", lo_text.get(key, "")):
                dates += 1
                if display[key] != lo_text[key]:
                    failures.append(f"{name} {key}: shows {display[key]!r}, LibreOffice {lo_text[key]!r}")
    for f in failures:
        print("MISMATCH", f)
    print(f"{compared} workbooks, {count} cells and {dates} date texts compared, {len(failures)} mismatches")
    return 1 if failures or compared == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
