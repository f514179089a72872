#!/usr/bin/python3
"""Writes the display-text fixtures: one sheet "formats" whose rows each hold a
label (column A) and four numbers (B..E) under one number format, built-in
0-22, 30 (a number without a built-in text) and 37-49, and custom date,
percent, fraction, currency and elapsed-time formats; plus a few text and
Boolean cells. xlwt writes display_formats_xlwt.xls (built-ins without FORMAT
records, custom formats from 164); LibreOffice re-saves it as
display_formats_lo.xls (with its own FORMAT records).

Run from this folder with the Debian python3-xlwt:  /usr/bin/python3 make_display_fixtures.py
"""
import os
import shutil
import subprocess
import tempfile

import xlwt

NUMBERS = [1234.5, -1234.5, 0, 0.125]
SERIALS = [45000, 45000.5, 60, 1.5]

# (label, format text or built-in number, values)
ROWS = [
    ("b0", "general", NUMBERS),
    ("b1", "0", NUMBERS),
    ("b2", "0.00", NUMBERS),
    ("b3", "#,##0", NUMBERS),
    ("b4", "#,##0.00", NUMBERS),
    ("b5", '"$"#,##0_);("$"#,##0)', NUMBERS),
    ("b6", '"$"#,##0_);[Red]("$"#,##0)', NUMBERS),
    ("b7", '"$"#,##0.00_);("$"#,##0.00)', NUMBERS),
    ("b8", '"$"#,##0.00_);[Red]("$"#,##0.00)', NUMBERS),
    ("b9", "0%", NUMBERS),
    ("b10", "0.00%", NUMBERS),
    ("b11", "0.00E+00", NUMBERS),
    ("b12", "# ?/?", [1.25, -1.75, 0, 0.3333]),
    ("b13", "# ??/??", [1.25, -1.75, 0, 0.3333]),
    ("b14", "M/D/YY", SERIALS),
    ("b15", "D-MMM-YY", SERIALS),
    ("b16", "D-MMM", SERIALS),
    ("b17", "MMM-YY", SERIALS),
    ("b18", "h:mm AM/PM", SERIALS),
    ("b19", "h:mm:ss AM/PM", SERIALS),
    ("b20", "h:mm", SERIALS),
    ("b21", "h:mm:ss", SERIALS),
    ("b22", "M/D/YY h:mm", SERIALS),
    ("b30", "@@30", NUMBERS),  # mapped to number 30 below: no built-in text
    ("b37", "_(#,##0_);(#,##0)", NUMBERS),
    ("b38", "_(#,##0_);[Red](#,##0)", NUMBERS),
    ("b39", "_(#,##0.00_);(#,##0.00)", NUMBERS),
    ("b40", "_(#,##0.00_);[Red](#,##0.00)", NUMBERS),
    ("b41", '_("$"* #,##0_);_("$"* (#,##0);_("$"* "-"_);_(@_)', NUMBERS),
    ("b42", '_(* #,##0_);_(* (#,##0);_(* "-"_);_(@_)', NUMBERS),
    ("b43", '_("$"* #,##0.00_);_("$"* (#,##0.00);_("$"* "-"??_);_(@_)', NUMBERS),
    ("b44", '_(* #,##0.00_);_(* (#,##0.00);_(* "-"??_);_(@_)', NUMBERS),
    ("b45", "mm:ss", SERIALS),
    ("b46", "[h]:mm:ss", SERIALS),
    ("b47", "mm:ss.0", SERIALS),
    ("b48", "##0.0E+0", NUMBERS),
    ("b49", "@", NUMBERS),
    ("date dmy", "dd.mm.yyyy", SERIALS),
    ("date DMY", "DD.MM.YYYY", SERIALS),
    ("date slash", "dd/mm/yyyy", SERIALS),
    ("date long", "d mmmm yyyy", SERIALS),
    ("date tagged", "[$-419]d mmm yyyy", SERIALS),
    ("date time", "dd.mm.yyyy hh:mm:ss", SERIALS),
    ("percent", "0.0%", NUMBERS),
    ("fraction 8", "# ?/8", [1.3, 2.5, 0, 0.0625]),
    ("fraction 3", "# ???/???", [1.123, 2.5, 0, 0.3333]),
    ("currency rub", '#,##0.00"р.";[Red]-#,##0.00"р."', NUMBERS),
    ("currency tag", "#,##0.00 [$\u20bd-419]", NUMBERS),
    ("accounting rub", '_-* #,##0.00 "\u20bd"_-;-* #,##0.00 "\u20bd"_-;_-* "-"?? "\u20bd"_-;_-@_-', NUMBERS),
    ("elapsed h", "[h]:mm:ss", [1.5, 0.25, 2.75, 0.0001]),
    ("elapsed mm", "[mm]:ss", [1.5, 0.25, 2.75, 0.0001]),
    ("elapsed ss", "[ss]", [1.5, 0.25, 2.75, 0.0001]),
]


def write_xlwt(path):
    wb = xlwt.Workbook(encoding="utf-8")
    # A format number without a built-in text: xlwt writes no FORMAT record below 164.
    wb._Workbook__styles._num_formats["@@30"] = 30
    ws = wb.add_sheet("formats")
    for r, (label, fmt, values) in enumerate(ROWS):
        ws.write(r, 0, label)
        style = xlwt.XFStyle()
        style.num_format_str = fmt
        for c, v in enumerate(values, start=1):
            ws.write(r, c, v, style)
    r = len(ROWS)
    ws.write(r, 0, "kinds")
    ws.write(r, 1, "Счёт-фактура №", xlwt.easyxf(num_format_str="0.00"))
    ws.write(r, 2, True, xlwt.easyxf(num_format_str="dd.mm.yyyy"))
    ws.write(r, 3, False)
    ws.write(r, 4, "")
    wb.save(path)


def write_libreoffice(src, path):
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["soffice", "--headless", f"-env:UserInstallation=file://{tmp}/profile",
                        "--convert-to", "xls:MS Excel 97", "--outdir", tmp, src],
                       check=True, capture_output=True)
        shutil.move(os.path.join(tmp, os.path.basename(src)), path)


if __name__ == "__main__":
    write_xlwt("display_formats_xlwt.xls")
    write_libreoffice("display_formats_xlwt.xls", "display_formats_lo.xls")
