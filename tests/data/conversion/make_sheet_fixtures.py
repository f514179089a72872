#!/usr/bin/env python3
"""Writes the two-sheet books of the `convert --sheet` tests: the general
layout (number | date cells under merged numbers) on the sheet "Sales" with
three rows of the buyer 7810654321, and on the sheet "Книга продаж" with two
rows of the buyer 500100732259. The .xls is written by python3-xlwt, the
.xlsx by python3-openpyxl:

    /usr/bin/python3 tests/data/conversion/make_sheet_fixtures.py
"""
import datetime
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "examples"))
from salesbook_fods import COLUMNS  # noqa: E402

SHEETS = [("Sales", "7810654321", "781001001", 3), ("Книга продаж", "500100732259", "", 2)]


def layout():
    """The sheet column of each number (0-based) and the merged pairs."""
    x, where = 0, {}
    for number, _, span in COLUMNS:
        where[number] = (x, span)
        x += span
    return where


def rows(inn, kpp, count):
    """(column number, offset in the pair, value, is a date or amount) of each cell, per row."""
    for i in range(1, count + 1):
        yield i, [("1", 0, i, None), ("2", 0, "01", None), ("3", 0, str(200 + i), None),
                  ("3", 1, datetime.date(2024, 2, i), "date"), ("8", 0, inn, None), ("8", 1, kpp, None),
                  ("13б", 0, 1234.5 * i, "money"), ("14", 0, 1028.75 * i, "money"),
                  ("17", 0, 205.75 * i, "money")]


def xlwt_book():
    import xlwt
    wb = xlwt.Workbook(encoding="utf-8")
    styles = {"date": xlwt.easyxf(num_format_str="DD.MM.YYYY"), "money": xlwt.easyxf(num_format_str="#,##0.00")}
    where = layout()
    for name, inn, kpp, count in SHEETS:
        ws = wb.add_sheet(name)
        ws.write(0, 0, "Книга продаж")
        for number, (x, span) in where.items():
            if span == 2:
                ws.write_merge(2, 2, x, x + 1, number)
            else:
                ws.write(2, x, number)
        for i, cells in rows(inn, kpp, count):
            for number, offset, value, kind in cells:
                if value == "":
                    continue
                if kind:
                    ws.write(2 + i, where[number][0] + offset, value, styles[kind])
                else:
                    ws.write(2 + i, where[number][0] + offset, value)
    wb.save(os.path.join(HERE, "two-sheets.xls"))


def openpyxl_book():
    import openpyxl
    wb = openpyxl.Workbook()
    wb.remove(wb.active)
    where = layout()
    formats = {"date": "DD.MM.YYYY", "money": "#,##0.00"}
    for name, inn, kpp, count in SHEETS:
        ws = wb.create_sheet(name)
        ws.cell(1, 1, "Книга продаж")
        for number, (x, span) in where.items():
            ws.cell(3, x + 1, number)
            if span == 2:
                ws.merge_cells(start_row=3, start_column=x + 1, end_row=3, end_column=x + 2)
        for i, cells in rows(inn, kpp, count):
            for number, offset, value, kind in cells:
                if value == "":
                    continue
                if kind == "date":
                    value = datetime.datetime(value.year, value.month, value.day)
                cell = ws.cell(3 + i, where[number][0] + offset + 1, value)
                if kind:
                    cell.number_format = formats[kind]
    wb.save(os.path.join(HERE, "two-sheets.xlsx"))


if __name__ == "__main__":
    xlwt_book()
    openpyxl_book()
