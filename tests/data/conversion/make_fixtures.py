#!/usr/bin/env python3
"""Writes the workbooks of the conversion tests into this folder.

Most are written by LibreOffice (a flat OpenDocument sheet saved with
`soffice --headless --convert-to`); two come from other writers: xlwt (.xls)
and openpyxl (.xlsx). Run with the system python3 (python3-xlwt and
python3-openpyxl installed):

    /usr/bin/python3 tests/data/conversion/make_fixtures.py
"""
import datetime
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "examples"))
from salesbook_fods import COLUMNS, convert, header_rows, layout_row, n, s, title_rows, write_fods  # noqa: E402

# The 1С export: number and date in one text cell, ИНН/КПП in one cell, the
# buyer's name over two merged columns and a note column without a number
# between "12" and "13а".
COLUMNS_1C = []
for number, caption, _ in COLUMNS:
    COLUMNS_1C.append((number, caption, 2 if number == "7" else 1))
    if number == "12":
        COLUMNS_1C.append((None, "Примечание", 1))
WIDTH_1C = sum(c[2] for c in COLUMNS_1C)


def row_1c(no, **extra):
    values = {
        "1": ("i", no) if isinstance(no, int) else s(no),
        "2": s("01"),
        "3": s(f"{100 + no if isinstance(no, int) else 1} от 15.01.2024"),
        "7": s("ООО \"Вектор\""),
        "8": s("7705123456/770501001"),
        "13б": n(1200),
        "14": n(1000),
        "17": n(200),
    }
    values.update(extra)
    return layout_row(values, COLUMNS_1C)


def book_1c(rows):
    return (title_rows("ООО \"Ромашка\"", "7701234567/770101001", "1 квартал 2024 года", WIDTH_1C)
            + header_rows(COLUMNS_1C) + rows)


def good_1c_rows():
    return [
        row_1c(1, **{"11": s("501 от 11.01.2024, 502 от 12.01.2024")}),
        row_1c(2, **{"3": s("102 от 16.01.24"), "8": s("500100732259"), "7": s("ИП Смирнова А.П.")}),
        row_1c(3, **{"3а": s("8471300000"), "20": s("10702070/150124/0001234"), "21": s("796"),
                     "22": ("i", 4), "23": n(1000)}),
        row_1c(4, **{"9": s("ООО \"Агент\""), "10": s("7709876543/770901001")}),
        row_1c(5, **{"4": s("1 от 25.03.2024")}),
        row_1c(6, **{"13б": n(550.5), "14": None, "17": None, "15": n(500.45), "18": n(50.05)}),
    ]


def libreoffice_books(tmp):
    books = {
        "book-1c": book_1c(good_1c_rows() + [[None, s("Всего")]]),
        "duplicate": book_1c([row_1c(1), row_1c(2), row_1c(2), row_1c(3)]),
        "gap": book_1c([row_1c(1), row_1c(2), row_1c(3), [], row_1c(5), row_1c(6)]),
        "row-number-dot": book_1c([row_1c(1), row_1c(2), row_1c("3."), row_1c(4)]),
        # Every row has three errors: the goods code, a payment date, the buyer's ИНН.
        "many-errors": book_1c([row_1c(i, **{"3а": s("1"), "11": s("5 от 99.99.2024"),
                                             "8": s("12345/770101001")}) for i in range(1, 111)]),
        # The header lacks "3а".
        "no-header": book_1c([]),
    }
    for name, rows in books.items():
        fods = os.path.join(tmp, name + ".fods")
        if name == "no-header":
            columns = [c for c in COLUMNS_1C if c[0] != "3а"]
            rows = header_rows(columns) + [layout_row({"1": ("i", 1)}, columns)]
        write_fods(fods, rows)
        convert(fods, HERE, ("xls", "xlsx") if name == "book-1c" else ("xls",))
    # An Excel 2007+ workbook whose name says .xls.
    shutil.copy(os.path.join(HERE, "book-1c.xlsx"), os.path.join(HERE, "xlsx-renamed.xls"))


def xlwt_book():
    """The general layout with number | date cells under merged numbers, written by xlwt."""
    import xlwt
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("Книга продаж")
    date = xlwt.easyxf(num_format_str="DD.MM.YYYY")
    money = xlwt.easyxf(num_format_str="#,##0.00")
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
    for i in range(1, 4):
        r = 2 + i
        ws.write(r, where["1"], i)
        ws.write(r, where["2"], "01")
        ws.write(r, where["3"], str(200 + i))
        ws.write(r, where["3"] + 1, datetime.date(2024, 2, i), date)
        ws.write(r, where["8"], "7810654321")
        ws.write(r, where["8"] + 1, "781001001")
        ws.write(r, where["11"], str(700 + i))
        ws.write(r, where["11"] + 1, datetime.date(2024, 2, 10 + i), date)
        ws.write(r, where["13б"], 1234.5 * i, money)
        ws.write(r, where["14"], 1028.75 * i, money)
        ws.write(r, where["17"], 205.75 * i, money)
    wb.save(os.path.join(HERE, "book-pairs-xlwt.xls"))


def openpyxl_book():
    """The same layout as an .xlsx written by openpyxl."""
    import openpyxl
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Книга продаж"
    ws.cell(1, 1, "Книга продаж")
    x = 1
    where = {}
    for number, _, span in COLUMNS:
        where[number] = x
        ws.cell(3, x, number)
        if span == 2:
            ws.merge_cells(start_row=3, start_column=x, end_row=3, end_column=x + 1)
        x += span
    for i in range(1, 4):
        r = 3 + i
        ws.cell(r, where["1"], i)
        ws.cell(r, where["2"], "01")
        ws.cell(r, where["3"], str(300 + i))
        ws.cell(r, where["3"] + 1, datetime.datetime(2024, 3, i)).number_format = "DD.MM.YYYY"
        ws.cell(r, where["8"], "500100732259")
        ws.cell(r, where["13б"], 600.25 * i).number_format = "#,##0.00"
        ws.cell(r, where["19"], 600.25 * i).number_format = "#,##0.00"
    wb.save(os.path.join(HERE, "book-pairs-openpyxl.xlsx"))


def main():
    with tempfile.TemporaryDirectory() as tmp:
        libreoffice_books(tmp)
    xlwt_book()
    openpyxl_book()


if __name__ == "__main__":
    main()
