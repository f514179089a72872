#!/usr/bin/env bash
# The golden sales-book files must be well-formed for xmllint and decode as
# windows-1251 with the Cyrillic element and attribute names intact when
# read by Python's XML parser.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v xmllint >/dev/null || { echo "xmllint not installed"; exit 77; }
command -v python3 >/dev/null || { echo "python3 not installed"; exit 77; }

data=data/document
xmllint --noout "$data/sales_book.xml" "$data/additional_sheet.xml"

python3 - "$data" <<'PY'
import sys
import xml.etree.ElementTree as ET

data = sys.argv[1]
for name, book, line, index in (("sales_book.xml", "КнигаПрод", "КнПродСтр", "0000090"),
                                ("additional_sheet.xml", "КнигаПродДЛ", "КнПродДЛСтр", "0000091")):
    raw = open(f"{data}/{name}", "rb").read()
    text = raw.decode("windows-1251")  # strict: fails on an undefined byte
    assert text.startswith('<?xml version="1.0" encoding="windows-1251"?>\r\n'), name
    assert "Файл" in text and "Ромашка" in text, name
    root = ET.fromstring(raw)
    assert root.tag == "Файл", root.tag
    assert root.get("ВерсПрог") == "Quillbook, версия 3.1.0.0", root.get("ВерсПрог")
    assert root.get("ВерсФорм") == "5.08"
    doc = root.find("Документ")
    assert doc is not None and doc.get("Индекс") == index, name
    lines = doc.findall(f"{book}/{line}")
    assert len(lines) == 2, (name, len(lines))
    first, second = lines
    assert [c.tag for c in first] == ["КодВидОпер", "КодВидОпер", "СвРегНом", "КодВидТовар", "ДокПдтвОпл",
                                      "ДокПдтвОпл", "СвПокуп", "СвПос"], [c.tag for c in first]
    assert [c.text for c in first.findall("КодВидОпер")] == ["01", "02"]
    assert first.find("СвПокуп/СведЮЛ").get("ИННЮЛ") == "7701234567"
    assert first.find("СвПос/СведИП").get("ИННФЛ") == "500100732259"
    assert first.find("ДокПдтвОпл").get("НомДокПдтвОпл") == "п/п 17"
    assert second.get("НомСчФПрод") == "\u0100-7 «Ромашка» & Co", second.get("НомСчФПрод")
    assert second.find("СвПокуп/СведИП").get("ИННФЛ") == "772800000008"
    totals = doc.find(book).attrib
    assert len(totals) == (8 if book == "КнигаПрод" else 14), totals
    print(f"{name}: ok")
PY
