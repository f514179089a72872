"""Reads the three forms of a run's report with readers no one here wrote
(Python's csv and json modules, openpyxl) and checks that they hold the same
rows; exits 0 when they agree, 1 with the difference, 77 without openpyxl.
Usage: read_report.py REPORT.csv REPORT.xlsx REPORT.jsonl"""
import csv
import json
import sys

try:
    import openpyxl
except ImportError:
    sys.exit(77)

TITLES = ["Вид", "№ строки", "Лист", "Ячейка", "Графа", "Поле", "Сообщение"]
KEYS = ["severity", "row", "sheet", "cell", "column", "field", "message"]


def unguard(value):
    # The CSV keeps a field that a spreadsheet would take for a formula as
    # text with a leading apostrophe.
    return value[1:] if value[:2] in ("'=", "'+", "'-", "'@") else value


def main(csv_path, xlsx_path, jsonl_path):
    with open(jsonl_path, encoding="utf-8") as f:
        expected = [[json.loads(line)[k] for k in KEYS] for line in f]
    with open(csv_path, encoding="utf-8-sig", newline="") as f:
        raw = open(csv_path, "rb").read(3)
        assert raw == b"\xef\xbb\xbf", "no byte order mark"
        rows = list(csv.reader(f, delimiter=";"))
    assert rows[0] == TITLES, rows[0]
    got = [[unguard(v) for v in row] for row in rows[1:]]
    assert got == expected, ("csv", got, expected)

    book = openpyxl.load_workbook(xlsx_path)
    sheet = book.worksheets[0]
    assert sheet.freeze_panes == "A2", sheet.freeze_panes
    assert sheet.auto_filter.ref == "A1:G%d" % (len(expected) + 1), sheet.auto_filter.ref
    cells = list(sheet.iter_rows(values_only=False))
    assert [c.value for c in cells[0]] == TITLES
    for row in cells[1:]:
        for c in row:
            assert c.value is None or c.data_type == "s", (c.coordinate, c.data_type)
    got = [[c.value or "" for c in row] for row in cells[1:]]
    assert got == expected, ("xlsx", got, expected)
    for letter, values in zip("ABCDEFG", zip(TITLES, *expected)):
        width = sheet.column_dimensions[letter].width
        assert width >= min(max(len(v) for v in values), 120), (letter, width)
    print("ok", len(expected))


if __name__ == "__main__":
    try:
        main(*sys.argv[1:4])
    except AssertionError as e:
        print("report mismatch:", e)
        sys.exit(1)
