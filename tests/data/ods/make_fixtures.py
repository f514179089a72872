#!/usr/bin/env python3
"""Writes the .ods fixtures of the OpenDocument loader tests.

lo_values.ods: a flat OpenDocument sheet written here and saved as .ods by
LibreOffice (soffice must be installed), so the package is LibreOffice's own:
every value type, number styles, text with spaces, tabs, line breaks and two
paragraphs, spanned and covered cells, repeated rows and columns with
content, a formula result and an error, a hidden second table.

The other files are small hostile or broken packages built with zipfile.

Usage: python3 tests/data/ods/make_fixtures.py [--handmade]   (--handmade: the zipfile packages only)
"""
import os
import shutil
import sys
import subprocess
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
MIME = "application/vnd.oasis.opendocument.spreadsheet"
NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" '
      'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
      'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"')

STYLES = """
<number:number-style style:name="Amount"><number:number number:decimal-places="2" number:min-decimal-places="2"
  number:min-integer-digits="1" number:grouping="true"/></number:number-style>
<number:percentage-style style:name="Percent"><number:number number:decimal-places="1" number:min-decimal-places="1"
  number:min-integer-digits="1"/><number:text>%</number:text></number:percentage-style>
<number:currency-style style:name="Rub"><number:number number:decimal-places="2" number:min-decimal-places="2"
  number:min-integer-digits="1" number:grouping="true"/><number:text> </number:text>
  <number:currency-symbol number:language="ru" number:country="RU">₽</number:currency-symbol></number:currency-style>
<number:date-style style:name="Date"><number:day number:style="long"/><number:text>.</number:text>
  <number:month number:style="long"/><number:text>.</number:text><number:year number:style="long"/></number:date-style>
<number:date-style style:name="DateTime"><number:year number:style="long"/><number:text>-</number:text>
  <number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/>
  <number:text> </number:text><number:hours number:style="long"/><number:text>:</number:text>
  <number:minutes number:style="long"/></number:date-style>
<number:time-style style:name="Time"><number:hours number:style="long"/><number:text>:</number:text>
  <number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long"/></number:time-style>
<number:number-style style:name="Sci"><number:scientific-number number:decimal-places="2" number:min-decimal-places="2"
  number:min-integer-digits="1" number:min-exponent-digits="2"/></number:number-style>
<style:style style:name="cAmount" style:family="table-cell" style:data-style-name="Amount"/>
<style:style style:name="cPercent" style:family="table-cell" style:data-style-name="Percent"/>
<style:style style:name="cRub" style:family="table-cell" style:data-style-name="Rub"/>
<style:style style:name="cDate" style:family="table-cell" style:data-style-name="Date"/>
<style:style style:name="cDateTime" style:family="table-cell" style:data-style-name="DateTime"/>
<style:style style:name="cTime" style:family="table-cell" style:data-style-name="Time"/>
<style:style style:name="cSci" style:family="table-cell" style:data-style-name="Sci"/>
<style:style style:name="taHidden" style:family="table"><style:table-properties table:display="false"/></style:style>
"""

ROWS = """
<table:table-row>
 <table:table-cell office:value-type="string"><text:p>Сумма</text:p></table:table-cell>
 <table:table-cell table:style-name="cAmount" office:value-type="float" office:value="1234567.891"><text:p>x</text:p></table:table-cell>
 <table:table-cell table:style-name="cAmount" office:value-type="float" office:value="-0.5"><text:p>x</text:p></table:table-cell>
 <table:table-cell table:style-name="cPercent" office:value-type="percentage" office:value="0.155"><text:p>x</text:p></table:table-cell>
 <table:table-cell table:style-name="cRub" office:value-type="currency" office:currency="RUB" office:value="99.9"><text:p>x</text:p></table:table-cell>
 <table:table-cell table:style-name="cSci" office:value-type="float" office:value="12345"><text:p>x</text:p></table:table-cell>
 <table:table-cell office:value-type="float" office:value="42"><text:p>42</text:p></table:table-cell>
</table:table-row>
<table:table-row>
 <table:table-cell office:value-type="string"><text:p>Даты</text:p></table:table-cell>
 <table:table-cell table:style-name="cDate" office:value-type="date" office:date-value="2024-01-15"><text:p>x</text:p></table:table-cell>
 <table:table-cell table:style-name="cDateTime" office:value-type="date" office:date-value="2024-03-31T18:45:00"><text:p>x</text:p></table:table-cell>
 <table:table-cell table:style-name="cTime" office:value-type="time" office:time-value="PT12H30M15S"><text:p>x</text:p></table:table-cell>
 <table:table-cell table:style-name="cDate" office:value-type="date" office:date-value="1900-02-28"><text:p>x</text:p></table:table-cell>
 <table:table-cell office:value-type="boolean" office:boolean-value="true"><text:p>TRUE</text:p></table:table-cell>
 <table:table-cell office:value-type="boolean" office:boolean-value="false"><text:p>FALSE</text:p></table:table-cell>
</table:table-row>
<table:table-row>
 <table:table-cell office:value-type="string"><text:p>a<text:s text:c="3"/>b<text:tab/>c<text:line-break/>d</text:p></table:table-cell>
 <table:table-cell office:value-type="string"><text:p>первый</text:p><text:p><text:span>второй</text:span> абзац</text:p></table:table-cell>
 <table:table-cell office:value-type="string"><text:p/></table:table-cell>
 <table:table-cell table:formula="of:=2+3" office:value-type="float" office:value="5"><text:p>5</text:p></table:table-cell>
 <table:table-cell table:formula="of:=1/0" office:value-type="float" office:value="0"><text:p>x</text:p></table:table-cell>
</table:table-row>
<table:table-row>
 <table:table-cell table:number-columns-spanned="3" table:number-rows-spanned="2" office:value-type="string"><text:p>Объединено</text:p></table:table-cell>
 <table:covered-table-cell table:number-columns-repeated="2"/>
 <table:table-cell table:number-columns-repeated="3" office:value-type="float" office:value="7"><text:p>7</text:p></table:table-cell>
</table:table-row>
<table:table-row>
 <table:covered-table-cell table:number-columns-repeated="3"/>
 <table:table-cell office:value-type="string"><text:p>после</text:p></table:table-cell>
</table:table-row>
<table:table-row table:number-rows-repeated="2">
 <table:table-cell office:value-type="string"><text:p>дважды</text:p></table:table-cell>
 <table:table-cell/>
 <table:table-cell office:value-type="float" office:value="2"><text:p>2</text:p></table:table-cell>
</table:table-row>
<table:table-row table:number-rows-repeated="1000"><table:table-cell/></table:table-row>
<table:table-row>
 <table:table-cell table:number-columns-repeated="4"/>
 <table:table-cell office:value-type="string"><text:p>далеко</text:p></table:table-cell>
</table:table-row>
"""


def fods(rows, styles=STYLES, second=True):
    extra = ('<table:table table:name="Скрытый" table:style-name="taHidden"><table:table-row><table:table-cell '
             'office:value-type="string"><text:p>x</text:p></table:table-cell></table:table-row></table:table>'
             if second else "")
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n<office:document {NS} office:version="1.2" '
            f'office:mimetype="{MIME}"><office:automatic-styles>{styles}</office:automatic-styles>'
            f'<office:body><office:spreadsheet><table:table table:name="Значения">{rows}</table:table>{extra}'
            f'</office:spreadsheet></office:body></office:document>')


def libreoffice(name, text):
    tmp = tempfile.mkdtemp(prefix="ods-fixture-")
    try:
        src = os.path.join(tmp, name + ".fods")
        with open(src, "w", encoding="utf-8") as f:
            f.write(text)
        subprocess.run(["soffice", f"-env:UserInstallation=file://{tmp}/profile", "--headless", "--convert-to", "ods",
                        "--outdir", HERE, src], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def content(body, prolog=""):
    return (f'<?xml version="1.0" encoding="UTF-8"?>{prolog}<office:document-content {NS}><office:body>'
            f'<office:spreadsheet><table:table table:name="Лист1">{body}</table:table></office:spreadsheet>'
            f'</office:body></office:document-content>')


def package(name, content_xml, mimetype=MIME, extra=None):
    with zipfile.ZipFile(os.path.join(HERE, name), "w") as z:
        if mimetype is not None:
            z.writestr(zipfile.ZipInfo("mimetype"), mimetype)  # stored, first
        if content_xml is not None:
            z.writestr("content.xml", content_xml, zipfile.ZIP_DEFLATED)
        for part, data in (extra or {}).items():
            z.writestr(part, data, zipfile.ZIP_DEFLATED)


def cell(v):
    return f'<table:table-cell office:value-type="float" office:value="{v}"><text:p>{v}</text:p></table:table-cell>'


def hostile():
    row = f"<table:table-row>{cell(1)}</table:table-row>"
    package("handmade_minimal.ods", content(row))
    package("handmade_no_mimetype.ods", content(row), mimetype=None)
    # Text pieces and value types that LibreOffice does not keep when it saves
    # a flat sheet: tabs, line breaks, a comment, Booleans, a string value
    # attribute, a text cell without a value type.
    package("handmade_text.ods", content(
        '<table:table-row><table:table-cell office:value-type="string"><text:p>a<text:tab/>b<text:line-break/>c'
        '<text:s/>d</text:p><office:annotation><text:p>comment</text:p></office:annotation></table:table-cell>'
        '<table:table-cell office:value-type="boolean" office:boolean-value="true"><text:p>TRUE</text:p>'
        '</table:table-cell><table:table-cell office:value-type="boolean" office:boolean-value="false"/>'
        '<table:table-cell office:value-type="string" office:string-value="attribute"><text:p>shown</text:p>'
        '</table:table-cell><table:table-cell><text:p>no type</text:p></table:table-cell></table:table-row>'))
    package("not_spreadsheet.ods", content(row), mimetype="application/vnd.oasis.opendocument.text")
    package("no_content.ods", None)
    # A password-protected document: the manifest names the encryption, the
    # content is ciphertext.
    package("encrypted.ods", None, extra={
        "content.xml": bytes(range(256)) * 4,
        "META-INF/manifest.xml": '<?xml version="1.0" encoding="UTF-8"?><manifest:manifest xmlns:manifest='
                                 '"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"><manifest:file-entry '
                                 'manifest:full-path="content.xml" manifest:media-type="text/xml"><manifest:'
                                 'encryption-data manifest:checksum-type="SHA1/1K" manifest:checksum="AAAA"/>'
                                 '</manifest:file-entry></manifest:manifest>'})
    package("dtd_entities.ods", content(row, '<!DOCTYPE x [<!ENTITY a "aaaaaaaaaa">]>'))
    package("malformed.ods", content(row)[:-40])
    package("bad_value.ods", content('<table:table-row><table:table-cell office:value-type="float" office:value="1,5"/>'
                                     '</table:table-row>'))
    package("deep_nesting.ods", content("<table:table-row><table:table-cell>" + "<text:span>" * 150 +
                                        "</text:span>" * 150 + "</table:table-cell></table:table-row>"))
    # A million empty rows and sixteen thousand empty cells cost nothing; the
    # value after them is stored.
    package("empty_repeats.ods", content(
        '<table:table-row table:number-rows-repeated="1048000"><table:table-cell table:number-columns-repeated="16384"/>'
        f'</table:table-row><table:table-row><table:table-cell table:number-columns-repeated="100"/>{cell(3)}'
        '</table:table-row><table:table-row table:number-rows-repeated="575">'
        '<table:table-cell table:number-columns-repeated="16384"/></table:table-row>'))
    # A value repeated past the last row of a sheet.
    package("row_beyond_limit.ods", content(f'<table:table-row table:number-rows-repeated="1048577">{cell(1)}'
                                            '</table:table-row>'))
    package("column_beyond_limit.ods", content(f'<table:table-row><table:table-cell '
                                               f'table:number-columns-repeated="16384"/>{cell(1)}</table:table-row>'))
    # A space run of a billion characters is cut to a bounded one.
    package("space_run.ods", content('<table:table-row><table:table-cell office:value-type="string"><text:p>a'
                                     '<text:s text:c="1000000000"/>b</text:p></table:table-cell></table:table-row>'))


def main():
    if "--handmade" not in sys.argv:
        libreoffice("lo_values", fods(ROWS))
    hostile()


if __name__ == "__main__":
    main()
