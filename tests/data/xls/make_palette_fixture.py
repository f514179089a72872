#!/usr/bin/python3
"""Writes xlwt_palette_latin1.xls with python3-xlwt (run from this folder with
/usr/bin/python3): a PALETTE record that changes colour 8 (the first palette
entry) to #123456 and a cell whose font uses it; the sheet name "\xd1\xf7\xe5\xf2"
and cell A1 "\xd1\xf7\xe5\xf2 \xb9 1" are Latin-1 text, which xlwt stores as
8-bit strings: read with code page 1251 they are "Счет" and "Счет № 1", with
1252 "Ñ÷åò" and "Ñ÷åò ¹ 1". Two readers of it with different code pages, or
one reader of it and one of a book without a palette, show whether a
workbook's settings stay its own.
"""
import os

import xlwt

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    wb = xlwt.Workbook()
    wb.set_colour_RGB(8, 0x12, 0x34, 0x56)
    sheet = wb.add_sheet("\xd1\xf7\xe5\xf2")
    style = xlwt.easyxf("font: colour_index 8")
    sheet.write(0, 0, "\xd1\xf7\xe5\xf2 \xb9 1", style)
    sheet.write(1, 0, 12.5)
    wb.save(os.path.join(HERE, "xlwt_palette_latin1.xls"))


if __name__ == "__main__":
    main()
