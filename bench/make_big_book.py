#!/usr/bin/env python3
"""Writes a sales book of N rows as .xls with xlwt (or, for a PATH ending in
.xlsx, as .xlsx with openpyxl), for the conversion benchmark: usage
make_big_book.py ROWS PATH. One sheet column per printed column (the 1С
export), amounts as numbers, a varied mix of buyers."""
import sys

NUMBERS = ["1", "2", "3", "3а", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13а", "13б",
           "14", "14а", "15", "16", "17", "17а", "18", "19", "20", "21", "22", "23"]


class XlsxSheet:
    """The few calls of an xlwt sheet that main makes, on an openpyxl sheet."""

    def __init__(self, ws):
        self.ws = ws

    def write(self, r, c, value, style=None):
        cell = self.ws.cell(row=r + 1, column=c + 1, value=value)
        if style:
            cell.number_format = style


def main():
    rows, path = int(sys.argv[1]), sys.argv[2]
    col = {n: i for i, n in enumerate(NUMBERS)}
    if path.endswith(".xlsx"):
        import openpyxl

        wb = openpyxl.Workbook()
        wb.active.title = "Книга продаж"
        ws = XlsxSheet(wb.active)
        money = "#,##0.00"
    else:
        import xlwt

        wb = xlwt.Workbook(encoding="utf-8")
        ws = wb.add_sheet("Книга продаж")
        money = xlwt.easyxf(num_format_str="#,##0.00")
    ws.write(0, 0, "Книга продаж")
    for n in NUMBERS:
        ws.write(2, col[n], n)
    for i in range(1, rows + 1):
        r = 2 + i
        base = 1000 + (i * 37) % 100000 + (i % 100) / 100
        vat = round(base * 0.2, 2)
        ws.write(r, col["1"], i)
        ws.write(r, col["2"], "01")
        ws.write(r, col["3"], f"{i} от {1 + i % 28:02d}.{1 + i % 12:02d}.2024")
        ws.write(r, col["7"], f"ООО \"Покупатель {i % 500}\"")
        if i % 7 == 0:
            ws.write(r, col["8"], f"{500100000000 + i % 99999:012d}")
        else:
            ws.write(r, col["8"], f"{7700000000 + i % 99999:010d}/770101001")
        if i % 3 == 0:
            ws.write(r, col["11"], f"{i} от {1 + i % 28:02d}.{1 + i % 12:02d}.2024")
        ws.write(r, col["13б"], round(base + vat, 2), money)
        ws.write(r, col["14"], base, money)
        ws.write(r, col["17"], vat, money)
    wb.save(path)


if __name__ == "__main__":
    main()
