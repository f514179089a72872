#!/usr/bin/python3
"""Writes the .xls fixtures of the workbook reader's tests.

Run from this folder with /usr/bin/python3 (it needs python3-xlwt,
python3-openpyxl and python3-olefile, LibreOffice's soffice and Gnumeric's
ssconvert). Written by real writers:
  xlwt_book.xls       python3-xlwt: Cyrillic sheet names and text, a shared string
                      table spread over CONTINUE records with long 8-bit and 16-bit
                      strings, merged areas, dates in built-in and custom formats,
                      Booleans, numbers, a hidden sheet
  xlwt_hidden_first.xls  python3-xlwt: the first of two sheets is hidden
  lo_book.xls         LibreOffice from an openpyxl workbook: formulas with string,
                      Boolean, error and number results, an embedded chart, a third
                      sheet holding only a chart (LibreOffice writes it as a worksheet
                      with a chart), a hidden sheet, merged areas, dates (lo_source)
  lo_date1904.xls     LibreOffice, a workbook in the 1904 date system
  gnumeric_book.xls   Gnumeric (ssconvert, BIFF8) from the same openpyxl workbook
  gnumeric_biff7.xls  Gnumeric, Excel 95 format: a "Book" stream, no "Workbook"
Derived here by changing bytes of the files above (each breaks one thing):
  xlsx_renamed.xls            the openpyxl .xlsx under an .xls name
  broken_fat_loop.xls         the Workbook stream's FAT chain loops back to its start
  broken_sector_twice.xls     a second stream's chain starts inside the Workbook's
  broken_truncated.xls        lo_book.xls cut in the middle
  broken_byte_order.xls       xlwt_book.xls with the byte-order mark FF FE
  stream_in_capitals.xls      xlwt_book.xls with its stream renamed "WORKBOOK"
  sst_count_wrong.xls         xlwt_book.xls whose SST declares 3 strings more than it has
"""
import datetime
import os
import shutil
import struct
import subprocess
import tempfile

import olefile
import openpyxl
import xlwt
from openpyxl.chart import BarChart, Reference

HERE = os.path.dirname(os.path.abspath(__file__))


def out(name):
    return os.path.join(HERE, name)


# A 16-bit string and an 8-bit string long enough to be split over CONTINUE records.
LONG_CYRILLIC = "Ж" + "абвгдежзий" * 900           # 9001 characters, 16-bit
LONG_LATIN = "Start-" + "0123456789" * 900 + "-end"  # 9010 characters, 8-bit


def xlwt_book():
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("Книга продаж")
    ws.write(0, 0, "Номер")
    ws.write(0, 1, "Дата")
    ws.write(0, 2, "Сумма")
    ws.write(0, 3, "Оплачено")
    builtin_date = xlwt.easyxf(num_format_str="M/D/YY")          # built-in format 14
    custom_date = xlwt.easyxf(num_format_str="DD.MM.YYYY hh:mm")  # a custom format
    for i in range(1, 1201):
        ws.write(i, 0, "Строка %d: счёт-фактура № %05d" % (i, i))  # distinct strings fill the SST
        ws.write(i, 1, datetime.date(2024, 1, 1) + datetime.timedelta(days=i), builtin_date)
        ws.write(i, 2, i * 1.25)
        ws.write(i, 3, i % 2 == 0)
    ws.write(1201, 1, datetime.datetime(2024, 3, 5, 13, 45), custom_date)
    ws.write(1202, 0, LONG_CYRILLIC)
    ws.write(1203, 0, LONG_LATIN)
    ws.write(1204, 0, 123456789)       # RK integer
    ws.write(1205, 0, -0.5)
    ws.write_merge(1206, 1207, 0, 2, "Объединено")
    hidden = wb.add_sheet("Скрытый")
    hidden.write(0, 0, "не видно")
    hidden.visibility = 1
    wb.add_sheet("Sheet3").write(0, 0, "Latin only")
    wb.save(out("xlwt_book.xls"))

    wb = xlwt.Workbook(encoding="utf-8")
    first = wb.add_sheet("Скрытый лист")
    first.write(0, 0, "первый")
    first.visibility = 1
    wb.add_sheet("Видимый").write(0, 0, 2.5)
    wb.set_active_sheet(1)
    wb.save(out("xlwt_hidden_first.xls"))


def lo_source(path, epoch1904=False):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Лист1"
    if epoch1904:
        from openpyxl.utils.datetime import CALENDAR_MAC_1904
        wb.epoch = CALENDAR_MAC_1904
    ws["A1"] = "Текст"
    ws["B1"] = 5
    ws["C1"] = '=A1&" и ещё"'     # string result
    ws["D1"] = "=B1>3"            # Boolean result
    ws["E1"] = "=1/0"             # error result
    ws["F1"] = "=B1*2.5"          # number result
    ws["G1"] = '=""'              # empty string result
    ws["A2"] = datetime.datetime(2024, 2, 29)
    ws["A2"].number_format = "DD.MM.YYYY"
    ws["B2"] = datetime.datetime(2024, 2, 29, 18, 30)
    ws["B2"].number_format = "yyyy-mm-dd hh:mm"
    ws["C2"] = datetime.datetime(2023, 12, 31)
    ws["C2"].number_format = "mm-dd-yy"   # built-in format 14
    ws["A3"] = LONG_CYRILLIC
    ws["A4"] = LONG_LATIN
    for i in range(5, 400):
        ws.cell(i, 1, "Значение %d" % i)
        ws.cell(i, 2, i * 0.1)
    ws.merge_cells("D3:F4")
    ws["D3"] = "Объединённая"
    chart = BarChart()
    chart.add_data(Reference(ws, min_col=2, min_row=5, max_row=20))
    ws.add_chart(chart, "H5")       # embedded chart
    hidden = wb.create_sheet("Скрытый")
    hidden["A1"] = "hidden"
    hidden.sheet_state = "hidden"
    sheet = wb.create_chartsheet("Диаграмма")   # chart sheet
    chart2 = BarChart()
    chart2.add_data(Reference(ws, min_col=2, min_row=5, max_row=20))
    sheet.add_chart(chart2)
    wb.save(path)


def convert_lo(src, dst):
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["soffice", "--headless", "--convert-to", "xls", "--outdir", tmp, src],
                       check=True, capture_output=True)
        shutil.move(os.path.join(tmp, os.path.splitext(os.path.basename(src))[0] + ".xls"), dst)


def convert_gnumeric(src, dst, exporter):
    subprocess.run(["ssconvert", "--recalc", "-T", exporter, src, dst], check=True, capture_output=True)


# --- byte-level changes of a compound file -------------------------------------------------

def ole_info(path):
    ole = olefile.OleFileIO(path)
    info = {"sect": ole.sectorsize, "fat": list(ole.fat), "dir": {}}
    for i, e in enumerate(ole.direntries):
        if e is not None:
            info["dir"][e.name] = (i, e.isectStart, e.size)
    info["first_dir"] = ole.first_dir_sector
    ole.close()
    return info


def entry_offset(info, index):
    per = info["sect"] // 128
    sect = info["first_dir"]
    for _ in range(index // per):
        sect = info["fat"][sect]
    return (sect + 1) * info["sect"] + (index % per) * 128


def fat_entry_offset(data, info, sector):
    # FAT sectors are listed in the header's DIFAT (enough for these small files).
    per = info["sect"] // 4
    fat_sector = struct.unpack_from("<I", data, 0x4C + 4 * (sector // per))[0]
    return (fat_sector + 1) * info["sect"] + (sector % per) * 4


def derive(src, dst, change):
    data = bytearray(open(src, "rb").read())
    change(data, ole_info(src))
    open(dst, "wb").write(bytes(data))


def fat_loop(data, info):
    _, start, _ = info["dir"]["Workbook"]
    third = info["fat"][info["fat"][start]]
    struct.pack_into("<I", data, fat_entry_offset(data, info, third), start)


def sector_twice(data, info):
    # The summary stream (moved out of the mini stream by a size of 4096) now
    # starts at the Workbook's second sector.
    index, _, _ = info["dir"]["\x05SummaryInformation"]
    _, start, _ = info["dir"]["Workbook"]
    at = entry_offset(info, index)
    struct.pack_into("<II", data, at + 116, info["fat"][start], 4096)


def byte_order(data, info):
    data[0x1C:0x1E] = b"\xFF\xFE"


def capitals(data, info):
    index, _, _ = info["dir"]["Workbook"]
    at = entry_offset(info, index)
    data[at:at + 16] = "WORKBOOK".encode("utf-16-le")


def sst_count(data, info):
    ole = olefile.OleFileIO(bytes(data))
    stream = ole.openstream("Workbook").read()
    ole.close()
    pos = 0
    while pos + 4 <= len(stream):
        rid, size = struct.unpack_from("<HH", stream, pos)
        if rid == 0x00FC:
            break
        pos += 4 + size
    total, unique = struct.unpack_from("<II", stream, pos + 4)
    # The SST lies in the FAT part of the Workbook stream: find its bytes in the file.
    _, start, _ = info["dir"]["Workbook"]
    sect, offset = start, pos + 4
    while offset >= info["sect"]:
        sect, offset = info["fat"][sect], offset - info["sect"]
    at = (sect + 1) * info["sect"] + offset
    assert offset + 8 <= info["sect"]
    struct.pack_into("<II", data, at, total + 3, unique + 3)


def main():
    xlwt_book()
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "lo_book.xlsx")
        lo_source(src)
        convert_lo(src, out("lo_book.xls"))
        convert_gnumeric(src, out("gnumeric_book.xls"), "Gnumeric_Excel:excel_biff8")
        convert_gnumeric(src, out("gnumeric_biff7.xls"), "Gnumeric_Excel:excel_biff7")
        shutil.copy(src, out("xlsx_renamed.xls"))
        src1904 = os.path.join(tmp, "lo_date1904.xlsx")
        lo_source(src1904, epoch1904=True)
        convert_lo(src1904, out("lo_date1904.xls"))
    derive(out("lo_book.xls"), out("broken_fat_loop.xls"), fat_loop)
    derive(out("lo_book.xls"), out("broken_sector_twice.xls"), sector_twice)
    data = open(out("lo_book.xls"), "rb").read()
    open(out("broken_truncated.xls"), "wb").write(data[: len(data) // 2])
    derive(out("xlwt_book.xls"), out("broken_byte_order.xls"), byte_order)
    derive(out("xlwt_book.xls"), out("stream_in_capitals.xls"), capitals)
    derive(out("xlwt_book.xls"), out("sst_count_wrong.xls"), sst_count)


if __name__ == "__main__":
    main()
