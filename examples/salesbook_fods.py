"""Writes a sales book (книга продаж) as a flat OpenDocument spreadsheet
(.fods) and has LibreOffice save it as .xls and .xlsx.

The sheet has title rows, a caption row and the numbered header of the
printed form (1 ... 23), with the document columns "3", "4", "5", "6" and
"11" merged over two sheet columns (number | date cell) and the party columns
"8" and "10" over two (ИНН | КПП); then the data rows and a total row.
"""
import os
import shutil
import subprocess
import tempfile
from xml.sax.saxutils import escape

# (number, caption, sheet columns)
COLUMNS = [
    ("1", "№ п/п", 1),
    ("2", "Код вида операции", 1),
    ("3", "Номер и дата счета-фактуры продавца", 2),
    ("3а", "Код вида товара", 1),
    ("4", "Номер и дата исправления счета-фактуры продавца", 2),
    ("5", "Номер и дата корректировочного счета-фактуры продавца", 2),
    ("6", "Номер и дата исправления корректировочного счета-фактуры продавца", 2),
    ("7", "Наименование покупателя", 2),
    ("8", "ИНН/КПП покупателя", 2),
    ("9", "Наименование посредника", 1),
    ("10", "ИНН/КПП посредника", 2),
    ("11", "Номер и дата документа, подтверждающего оплату", 2),
    ("12", "Наименование и код валюты", 1),
    ("13а", "Стоимость продаж по счету-фактуре в валюте счета-фактуры", 1),
    ("13б", "Стоимость продаж в рублях и копейках", 1),
    ("14", "Стоимость продаж, облагаемых налогом, без НДС, 20 %", 1),
    ("14а", "Стоимость продаж без НДС, 18 %", 1),
    ("15", "Стоимость продаж без НДС, 10 %", 1),
    ("16", "Стоимость продаж без НДС, 0 %", 1),
    ("17", "Сумма НДС, 20 %", 1),
    ("17а", "Сумма НДС, 18 %", 1),
    ("18", "Сумма НДС, 10 %", 1),
    ("19", "Стоимость продаж, освобождаемых от налога", 1),
    ("20", "Регистрационный номер партии товара", 1),
    ("21", "Код единицы измерения", 1),
    ("22", "Количество товара", 1),
    ("23", "Стоимость товара без НДС", 1),
]

WIDTH = sum(c[2] for c in COLUMNS)


def s(text):
    return ("s", text)


def n(value):
    return ("n", value)


def d(iso):
    return ("d", iso)


def layout_row(values, columns=COLUMNS):
    """Sheet cells of one data row from {column number: value or (first, second)}."""
    cells = []
    for number, _, span in columns:
        v = values.get(number)
        pair = isinstance(v, tuple) and len(v) == 2 and (v[0] is None or isinstance(v[0], tuple))
        parts = list(v) if pair else [v]
        parts += [None] * (span - len(parts))
        cells += parts
    return cells


def _cell(c, span=1):
    spanned = f' table:number-columns-spanned="{span}" table:number-rows-spanned="1"' if span > 1 else ""
    if c is None:
        return f"<table:table-cell{spanned}/>"
    kind, v = c
    if kind == "s":
        return f'<table:table-cell{spanned} office:value-type="string"><text:p>{escape(v)}</text:p></table:table-cell>'
    if kind == "n":
        return (f'<table:table-cell{spanned} table:style-name="cSum" office:value-type="float" '
                f'office:value="{v}"><text:p>{v}</text:p></table:table-cell>')
    if kind == "i":
        return (f'<table:table-cell{spanned} office:value-type="float" office:value="{v}">'
                f'<text:p>{v}</text:p></table:table-cell>')
    if kind == "d":
        return (f'<table:table-cell{spanned} table:style-name="cDate" office:value-type="date" '
                f'office:date-value="{v}"><text:p>{v}</text:p></table:table-cell>')
    raise ValueError(kind)


def _row(cells):
    """cells: list of cell descriptions; ("m", value, span) merges over span columns."""
    out = []
    for c in cells:
        if isinstance(c, tuple) and c[0] == "m":
            out.append(_cell(c[1], c[2]))
            out.append("<table:covered-table-cell/>" * (c[2] - 1))
        else:
            out.append(_cell(c))
    return "<table:table-row>" + "".join(out) + "</table:table-row>"


def header_rows(columns=COLUMNS):
    """The caption row and the numbered row (a column whose number is None has
    a caption only)."""
    captions, nums = [], []
    for number, caption, span in columns:
        printed = number
        if span == 2:
            captions.append(("m", s(caption), 2))
            nums.append(("m", s(printed) if printed is not None else None, 2))
        else:
            captions.append(s(caption))
            nums.append(s(printed) if printed is not None else None)
    return [captions, nums]


def title_rows(seller, inn_kpp, period, width=WIDTH):
    return [
        [("m", s("Книга продаж"), width)],
        [s(f"Продавец: {seller}")],
        [s(f"Идентификационный номер и код причины постановки на учет налогоплательщика-продавца: {inn_kpp}")],
        [s(f"Продажа за период {period}")],
        [],
    ]


def write_fods(path, rows, sheet="Книга продаж", second_sheet=None):
    body = "".join(_row(r) for r in rows)
    extra = ""
    if second_sheet is not None:
        extra = (f'<table:table table:name="{escape(second_sheet[0])}">' +
                 "".join(_row(r) for r in second_sheet[1]) + "</table:table>")
    doc = f"""<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
<number:date-style style:name="N1"><number:day number:style="long"/><number:text>.</number:text><number:month number:style="long"/><number:text>.</number:text><number:year number:style="long"/></number:date-style>
<number:number-style style:name="N2"><number:number number:decimal-places="2" number:min-integer-digits="1" number:grouping="true"/></number:number-style>
<style:style style:name="cDate" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N1"/>
<style:style style:name="cSum" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N2"/>
</office:automatic-styles>
<office:body><office:spreadsheet>
<table:table table:name="{escape(sheet)}">{body}</table:table>{extra}
</office:spreadsheet></office:body></office:document>
"""
    with open(path, "w", encoding="utf-8") as f:
        f.write(doc)


def convert(fods, outdir, formats=("xls", "xlsx")):
    """Has LibreOffice save the .fods as each format into outdir."""
    filters = {"xls": "xls:MS Excel 97", "xlsx": "xlsx:Calc MS Excel 2007 XML"}
    profile = tempfile.mkdtemp(prefix="lo-profile-")
    try:
        for fmt in formats:
            subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless",
                            "--convert-to", filters[fmt], "--outdir", outdir, fods],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
