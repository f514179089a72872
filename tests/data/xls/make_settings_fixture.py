#!/usr/bin/python3
"""Write xlwt_settings.xls: a workbook whose sheet carries the settings the
reader keeps beside the cell values, written by python3-xlwt.

Sheet "Настройки" (the only sheet):
  - header "&LLeft&CCentre&RRight", footer "&CPage &P" (ASCII: xlwt cannot write other header text)
  - frozen panes below row 2 and right of column 1
  - column B 20 characters wide (width 5120/256), column D hidden
  - row 4 (index 3) 30 points high (600 twips), row 6 (index 5) hidden,
    rows 8..9 (index 7, 8) outline level 2
  - merged areas B2:D3 (write_merge, value "Заголовок") and F1:F4
  - A10 (row 9, col 0) a date 2024-01-15 under "DD.MM.YYYY"
  - the workbook in the 1904 date system
Run from this folder with /usr/bin/python3.
"""
import datetime
import xlwt

wb = xlwt.Workbook(encoding="utf-8")
wb.dates_1904 = True
ws = wb.add_sheet("Настройки")
ws.header_str = b"&LLeft&CCentre&RRight"
ws.footer_str = b"&CPage &P"
ws.panes_frozen = True
ws.horz_split_pos = 2
ws.vert_split_pos = 1
ws.col(1).width = 5120
ws.col(3).hidden = True
ws.row(3).height_mismatch = True
ws.row(3).height = 600
ws.row(5).hidden = True
for r in (7, 8):
    ws.row(r).level = 2
    ws.write(r, 0, r)
ws.write_merge(1, 2, 1, 3, "Заголовок")
ws.write_merge(0, 3, 5, 5, "Столбец")
date_style = xlwt.easyxf(num_format_str="DD.MM.YYYY")
ws.write(9, 0, datetime.date(2024, 1, 15), date_style)
ws.write(3, 0, "высокая")
ws.write(5, 0, "скрытая")
wb.save("xlwt_settings.xls")
