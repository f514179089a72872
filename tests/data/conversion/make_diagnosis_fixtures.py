#!/usr/bin/env python3
"""Writes the workbooks in which no sales book is found, each for one cause
the conversion names after its "не содержится Книга продаж" line. Written by
python3-xlwt (one column per number; row 1 holds a title):

    /usr/bin/python3 tests/data/conversion/make_diagnosis_fixtures.py
"""
import os

import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))
NAMES = ["1", "2", "3", "3а", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13а", "13б", "14", "14а", "15",
         "16", "17", "17а", "18", "19", "20", "21", "22", "23"]
# The form before 2021: 1 ... 19 with "13а" and "13б", no "3а", "14а", "17а".
OLD_NAMES = [n for n in NAMES[:23] if n not in ("3а", "14а", "17а")]


def sheet_with_header(ws, names, row=7, column=0, first_number="1"):
    ws.write(0, 0, "Книга продаж")
    for i, name in enumerate(names):
        ws.write(row, column + i, name)
    for i in range(3):
        ws.write(row + 1 + i, column, first_number if i == 0 else str(i + 1))
        ws.write(row + 1 + i, column + 1, "01")
        ws.write(row + 1 + i, column + 2, "%d от 15.01.2024" % (10 + i))


def save(name, build):
    wb = xlwt.Workbook(encoding="utf-8")
    build(wb)
    wb.save(os.path.join(HERE, name))


def main():
    save("diag-old-form.xls", lambda wb: sheet_with_header(wb.add_sheet("Лист1"), OLD_NAMES))

    def second_sheet(wb):
        wb.add_sheet("Титул").write(0, 0, "Книга продаж за 1 квартал 2024 года")
        sheet_with_header(wb.add_sheet("Лист2"), NAMES)
    save("diag-second-sheet.xls", second_sheet)

    # Sheet row 35: below the 30 rows that the 1С layout searches.
    save("diag-low-header.xls", lambda wb: sheet_with_header(wb.add_sheet("Лист1"), NAMES, row=34))
    save("diag-latin-letters.xls",
         lambda wb: sheet_with_header(wb.add_sheet("Лист1"), [n.replace("а", "a") for n in NAMES]))
    save("diag-dot-numbers.xls", lambda wb: sheet_with_header(wb.add_sheet("Лист1"), NAMES, first_number="1."))


if __name__ == "__main__":
    main()
