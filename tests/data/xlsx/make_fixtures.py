#!/usr/bin/env python3
"""Writes the .xlsx fixtures of the loader tests into this folder.

Workbooks written by real spreadsheet writers: openpyxl directly, LibreOffice
(`soffice --headless --convert-to xlsx`) and Gnumeric (`ssconvert`) from the
openpyxl source. Hostile packages are built byte by byte with zipfile. Run with
the system python3 (python3-openpyxl installed):

    /usr/bin/python3 tests/data/xlsx/make_fixtures.py
"""
import datetime
import os
import shutil
import struct
import subprocess
import tempfile
import zipfile

import openpyxl
from openpyxl.styles import numbers
from openpyxl.utils.datetime import CALENDAR_MAC_1904

HERE = os.path.dirname(os.path.abspath(__file__))


def out(name):
    return os.path.join(HERE, name)


# ---- written by openpyxl --------------------------------------------------

def write_openpyxl_values():
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Книга продаж"
    ws["A1"] = "Текст по-русски"
    ws["B1"] = 1234.5
    ws["C1"] = -7
    ws["D1"] = True
    ws["E1"] = False
    ws["A2"] = datetime.datetime(2023, 3, 15)          # built-in format 14 by default
    ws["B2"] = datetime.datetime(2023, 3, 15, 12, 30)  # built-in 22
    ws["C2"] = datetime.date(2021, 1, 1)
    ws["C2"].number_format = "dd.mm.yyyy"              # custom format
    ws["D2"] = 45000
    ws["D2"].number_format = "#,##0.00"                # a number format, not a date
    ws["E2"] = 0.125
    ws["E2"].number_format = numbers.FORMAT_PERCENTAGE_00
    ws["A3"] = "tab\tand\nnewline"
    ws["B3"] = "Текст по-русски"                       # the same shared string again
    ws["F3"] = "=B1*2"                                 # a formula without a cached value
    ws.merge_cells("A5:C6")
    ws["A5"] = "merged"
    ws["AB7"] = "column 27"
    ws["KX10"] = "column 309"
    wb.create_sheet("Пустой")
    wb.save(out("openpyxl_values.xlsx"))


def write_openpyxl_hidden_first():
    wb = openpyxl.Workbook()
    first = wb.active
    first.title = "Hidden"
    first["A1"] = "in the hidden sheet"
    second = wb.create_sheet("Visible")
    second["A1"] = "visible"
    first.sheet_state = "hidden"
    wb.active = 1
    wb.save(out("openpyxl_hidden_first.xlsx"))


def write_openpyxl_1904():
    wb = openpyxl.Workbook()
    wb.epoch = CALENDAR_MAC_1904
    ws = wb.active
    ws["A1"] = datetime.datetime(2023, 3, 15)
    ws["A2"] = datetime.datetime(1904, 1, 2)
    ws["A3"] = 100  # a plain number stays a number
    wb.save(out("openpyxl_date1904.xlsx"))


def write_formula_source(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Лист1"
    ws["A1"] = 21
    ws["A2"] = "=A1*2"
    ws["A3"] = '="Сумма: "&A1'
    ws["A4"] = "=A1>20"
    ws["A5"] = "=1/0"
    ws["A6"] = "=DATE(2023,3,15)"
    ws["A6"].number_format = "DD.MM.YYYY"
    ws["B1"] = "ИНН/КПП"
    ws["B2"] = "7701234567/770101001"
    ws["C1"] = datetime.datetime(2024, 1, 31)
    ws["C1"].number_format = "dd/mm/yyyy"
    ws.merge_cells("B4:D4")
    ws["B4"] = "объединено"
    wb.create_sheet("Второй")["A1"] = 1
    wb.save(path)


# ---- written by LibreOffice and Gnumeric ----------------------------------

def convert_with(tool, source, target):
    tmp = tempfile.mkdtemp()
    try:
        if tool == "soffice":
            subprocess.run(["soffice", "--headless", "--convert-to", "xlsx", "--outdir", tmp, source],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            produced = os.path.join(tmp, os.path.basename(source))
        else:
            produced = os.path.join(tmp, "out.xlsx")
            subprocess.run(["ssconvert", "--export-type=Gnumeric_Excel:xlsx2", source, produced],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.copy(produced, target)
    finally:
        shutil.rmtree(tmp)


# ---- hostile packages -----------------------------------------------------

CONTENT_TYPES = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
                 'content-types"><Default Extension="xml" ContentType="application/xml"/></Types>')
ROOT_RELS = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/'
             '2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
             'relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
WORKBOOK = ('<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/'
            '2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>'
            '<sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>')
WORKBOOK_RELS = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/'
                 'package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/'
                 'officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship '
                 'Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" '
                 'Target="sharedStrings.xml"/></Relationships>')
SST = ('<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
       'count="1" uniqueCount="1"><si><t>one</t></si></sst>')


def sheet(cells, after=""):
    return ('<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/'
            '2006/main"><sheetData>' + cells + '</sheetData>' + after + '</worksheet>')


def package(name, sheet_xml, workbook=WORKBOOK, extra=None, deflate=True):
    parts = {"[Content_Types].xml": CONTENT_TYPES, "_rels/.rels": ROOT_RELS, "xl/workbook.xml": workbook,
             "xl/_rels/workbook.xml.rels": WORKBOOK_RELS, "xl/sharedStrings.xml": SST,
             "xl/worksheets/sheet1.xml": sheet_xml}
    parts.update(extra or {})
    with zipfile.ZipFile(out(name), "w", zipfile.ZIP_DEFLATED if deflate else zipfile.ZIP_STORED) as z:
        for part, text in parts.items():
            z.writestr(part, text)


def patch_declared_size(name, part, size):
    """Rewrites the uncompressed size of one entry in its local and central headers."""
    path = out(name)
    data = bytearray(open(path, "rb").read())
    encoded = part.encode()
    for signature, name_len_at, size_at, name_at in ((b"PK\x03\x04", 26, 22, 30), (b"PK\x01\x02", 28, 24, 46)):
        pos = data.find(signature)
        while pos >= 0:
            n = struct.unpack_from("<H", data, pos + name_len_at)[0]
            if bytes(data[pos + name_at:pos + name_at + n]) == encoded:
                struct.pack_into("<I", data, pos + size_at, size)
            pos = data.find(signature, pos + 4)
    open(path, "wb").write(data)


def write_hostile():
    ok_cell = '<row r="1"><c r="A1" t="s"><v>0</v></c></row>'
    # A sheet of 200 KB of zeros claims 4 GB: far beyond what deflate can give.
    package("bomb_declared_size.xlsx", sheet(ok_cell + "<!--" + "0" * 200000 + "-->"))
    patch_declared_size("bomb_declared_size.xlsx", "xl/worksheets/sheet1.xml", 0xFFFFFF00)
    # The sheet yields more bytes than it declares.
    package("size_understated.xlsx", sheet(ok_cell + "<!--" + "x" * 5000 + "-->"))
    patch_declared_size("size_understated.xlsx", "xl/worksheets/sheet1.xml", 100)
    package("entry_dotdot.xlsx", sheet(ok_cell), extra={"../../evil.xml": "<x/>"})
    package("rel_target_dotdot.xlsx", sheet(ok_cell), extra={"xl/_rels/workbook.xml.rels": WORKBOOK_RELS.replace(
        "worksheets/sheet1.xml", "../../../etc/passwd")})
    package("dtd_entities.xlsx", sheet(ok_cell), workbook=WORKBOOK.replace(
        "<workbook", '<!DOCTYPE workbook [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">'
        '<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">]><workbook', 1).replace("<sheets>", "<sheets>&c;"))
    package("dtd_external.xlsx", '<?xml version="1.0"?><!DOCTYPE worksheet SYSTEM "file:///etc/passwd">'
            + sheet(ok_cell)[sheet(ok_cell).index("<worksheet"):])
    # A comment with a tag hides the declaration from the byte scan of the
    # prolog; the parser's own document type node must still refuse it.
    lol = '<!ENTITY l0 "lollollollollollollollollollol">' + "".join(
        '<!ENTITY l%d "%s">' % (i, ("&l%d;" % (i - 1)) * 10) for i in range(1, 10))
    package("dtd_after_comment.xlsx", '<?xml version="1.0"?><!-- <a> --><!DOCTYPE worksheet [' + lol + ']>'
            + sheet('<row r="1"><c r="A1" t="inlineStr"><is><t>&l9;</t></is></c></row>')[
                sheet("").index("<worksheet"):])
    package("deep_nesting.xlsx", sheet('<row r="1"><c r="A1"><v>1</v>' + "<x>" * 5000 + "</x>" * 5000 + "</c></row>"))
    many = "".join('<sheet name="S%d" sheetId="%d" r:id="rId1"/>' % (i, i + 1) for i in range(5000))
    package("too_many_sheets.xlsx", sheet(ok_cell), workbook=WORKBOOK.replace('<sheet name="S" sheetId="1" r:id="rId1"/>', many))
    package("column_beyond_limit.xlsx", sheet('<row r="1"><c r="XFE1"><v>1</v></c></row>'))
    package("row_beyond_limit.xlsx", sheet('<row r="1048577"><c r="A1048577"><v>1</v></c></row>'))
    package("shared_string_out_of_range.xlsx", sheet('<row r="1"><c r="A1" t="s"><v>1</v></c></row>'))
    package("malformed_xml.xlsx", sheet(ok_cell).replace("</sheetData>", "</sheetDat>"))
    package("bad_number.xlsx", sheet('<row r="1"><c r="B1"><v>12,5</v></c></row>'))
    package("merge_beyond_limit.xlsx", sheet(ok_cell, '<mergeCells count="1"><mergeCell ref="A1:XFE2"/></mergeCells>'))
    # Regular, hand-written: rows and cells without references, an ISO date,
    # an error value, _x000D_ escapes, a formula string result, the x: prefix.
    package("handmade_no_refs.xlsx", sheet(
        '<row><c t="inlineStr"><is><t>first_x000D_line</t></is></c><c><v>2</v></c></row>'
        '<row><c t="e"><v>#DIV/0!</v></c><c t="str"><f>A1</f><v>from formula</v></c><c t="d"><v>2023-03-15T12:00:00</v></c></row>'
        '<row r="5"><c r="C5" t="b"><v>1</v></c></row>').replace("<worksheet xmlns=", "<x:worksheet xmlns:x=")
        .replace("sheetData>", "x:sheetData>").replace("</worksheet>", "</x:worksheet>").replace(
            "<row", "<x:row").replace("</row>", "</x:row>"))


def write_many_rows():
    """A sheet of several megabytes, read in many pieces: numbers, and Cyrillic
    text written as character references and as UTF-8 (split across pieces)."""
    rows = "".join('<row r="%d"><c r="A%d"><v>%d</v></c><c r="B%d" t="inlineStr"><is><t>%s %d</t></is></c></row>'
                   % (r, r, r * 7, r, "&#1089;&#1090;&#1088;" if r % 2 else "стр", r) for r in range(1, 20001))
    package("many_rows.xlsx", sheet(rows))


def main():
    write_openpyxl_values()
    shutil.copy(out("openpyxl_values.xlsx"), out("openpyxl_values_named.xls"))  # chosen by content
    write_openpyxl_hidden_first()
    write_openpyxl_1904()
    tmp = tempfile.mkdtemp()
    try:
        source = os.path.join(tmp, "formulas.xlsx")
        write_formula_source(source)
        convert_with("soffice", source, out("libreoffice_formulas.xlsx"))
        convert_with("ssconvert", source, out("gnumeric_formulas.xlsx"))
    finally:
        shutil.rmtree(tmp)
    write_hostile()
    write_many_rows()


if __name__ == "__main__":
    main()
