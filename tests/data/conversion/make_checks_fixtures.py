#!/usr/bin/env python3
"""Writes the books of the location and extra-check tests with python3-xlwt,
in the general layout (number | date cells under merged "3" and "11", ИНН |
КПП cells under merged "8"), header in sheet row 3:

    /usr/bin/python3 tests/data/conversion/make_checks_fixtures.py
"""
import datetime
import os
import sys

import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "examples"))
from salesbook_fods import COLUMNS  # noqa: E402

DATE = xlwt.easyxf(num_format_str="DD.MM.YYYY")
MONEY = xlwt.easyxf(num_format_str="#,##0.00")


def book(name, rows, totals=None):
    """rows: dicts of column number -> value; "3" and "8" take (first, second)."""
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("Продажи")
    ws.write(0, 0, "Книга продаж")
    x = 0
    where = {}
    for number, _, span in COLUMNS:
        where[number] = x
        if span == 2:
            ws.write_merge(2, 2, x, x + 1, number)
        else:
            ws.write(2, x, number)
        x += span
    r = 3
    for i, values in enumerate(rows, 1):
        ws.write(r, where["1"], i)
        ws.write(r, where["2"], "01")
        for number, value in values.items():
            if isinstance(value, tuple):
                for k, part in enumerate(value):
                    style = DATE if isinstance(part, datetime.date) else xlwt.Style.default_style
                    ws.write(r, where[number] + k, part, style)
            else:
                ws.write(r, where[number], value, MONEY if isinstance(value, float) else xlwt.Style.default_style)
        r += 1
    if totals:
        ws.write(r, where["1"], "Всего")
        for number, value in totals.items():
            ws.write(r, where[number], value, MONEY)
    ws.write(r + 3, where["1"], "Главный бухгалтер ____________ Иванова И.И.")
    wb.save(os.path.join(HERE, name))


def invoice(i):
    return (str(100 + i), datetime.date(2024, 2, i))


def main():
    # The tax office's checks: a row that passes them all, then one fault per
    # row; the book's "Всего" has a wrong total of "17".
    book("checks-warnings.xls", [
        {"3": invoice(1), "8": ("7707083893", "773601001"), "13б": 1200.0, "14": 1000.0, "17": 200.0},
        {"3": invoice(2), "8": ("7707083894", "7701ab001"), "13б": 1200.0, "14": 1000.0, "17": 200.0},
        {"3": invoice(3), "8": ("500100732259",), "13б": 1250.0, "14": 1000.0, "17": 250.0},
        {"3": invoice(4), "8": ("7736207543", "773601001"), "13б": 1201.4, "14": 1000.4, "17": 201.0},
    ], totals={"13б": 4851.4, "14": 4000.4, "17": 850.0})
    # Errors of the format in the second cell of merged pairs: a date that
    # does not exist, a КПП of 8 characters.
    book("pairs-errors.xls", [
        {"3": invoice(1), "8": ("7707083893", "773601001"), "13б": 1200.0, "14": 1000.0, "17": 200.0},
        {"3": ("102", "31.02.2024"), "8": ("7707083893", "773601001"), "13б": 1200.0, "14": 1000.0, "17": 200.0},
        {"3": invoice(3), "8": ("7707083893", "77360100"), "13б": 1200.0, "14": 1000.0, "17": 200.0},
    ])


if __name__ == "__main__":
    main()
