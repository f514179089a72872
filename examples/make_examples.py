#!/usr/bin/env python3
"""Writes the example sales books examples/sales-book.xls and .xlsx with
LibreOffice (soffice must be installed): a quarter's sales of a small
company, 20 rows, one of them a correction of an earlier invoice."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from salesbook_fods import (COLUMNS, convert, d, header_rows, layout_row, n, s, title_rows,  # noqa: E402
                            write_fods)

BUYERS = [
    ("ООО \"Вектор\"", ("7705123456", "770501001")),
    ("АО \"Северная звезда\"", ("7810654321", "781001001")),
    ("ИП Смирнова Анна Петровна", ("500100732259", None)),
    ("ООО \"Техноснаб\"", ("5403112233", "540301001")),
]


def rows():
    out = []
    for i in range(1, 21):
        name, (inn, kpp) = BUYERS[(i - 1) % len(BUYERS)]
        day = 9 + i
        month = 1 + (i - 1) // 7
        date = f"2024-{month:02d}-{min(day % 28 + 1, 28):02d}"
        base = 1000 * i + 250.5 * (i % 3)
        values = {
            "1": ("i", i),
            "2": s("01"),
            "3": (s(f"{100 + i}"), d(date)),
            "7": s(name),
            "8": (s(inn), s(kpp) if kpp else None),
            "11": (s(f"{500 + i}"), d(date)),
        }
        if i % 5 == 0:  # a sale at 10 %
            vat = round(base * 0.10, 2)
            values.update({"13б": n(round(base + vat, 2)), "15": n(base), "18": n(vat)})
        elif i == 7:  # a tax-free sale
            values.update({"13б": n(base), "19": n(base)})
            del values["11"]
        else:
            vat = round(base * 0.20, 2)
            values.update({"13б": n(round(base + vat, 2)), "14": n(base), "17": n(vat)})
        if i == 3:  # goods subject to traceability, with their code
            values.update({"3а": s("8471300000"), "20": s("10702070/150124/0001234"), "21": s("796"),
                           "22": ("i", 4), "23": n(base)})
        if i == 12:  # a foreign-currency sale
            values.update({"12": s("Доллар США, 840"), "13а": n(round(base / 90, 2))})
        if i == 18:  # an intermediary
            values.update({"9": s("ООО \"Агент-Сервис\""), "10": (s("7709876543"), s("770901001"))})
        if i == 20:  # correction of an earlier invoice
            values.update({"3": (s("105"), d("2024-01-15")), "4": (s("1"), d("2024-03-25"))})
        out.append(layout_row(values))
    return out


def total_row(data):
    """"Всего" under the name column and the sums of the amount columns; the
    row-number column stays empty, as below every printed book."""
    sheet_col = {}
    x = 0
    for number, _, span in COLUMNS:
        sheet_col[number] = x
        x += span
    row = [None] * len(data[0])
    row[sheet_col["7"]] = s("Всего")
    for number in ("13б", "14", "15", "17", "18", "19"):
        c = sheet_col[number]
        row[c] = n(round(sum(r[c][1] for r in data if r[c] is not None), 2))
    return row


def book_rows():
    data = rows()
    return (title_rows("ООО \"Ромашка\"", "7701234567/770101001", "с 01.01.2024 по 31.03.2024") + header_rows()
            + data + [total_row(data), [],
                      [None, None, s("Главный бухгалтер"), None, None, None, s("________ Иванова Е.В.")]])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as tmp:
        fods = os.path.join(tmp, "sales-book.fods")
        write_fods(fods, book_rows())
        convert(fods, here)


if __name__ == "__main__":
    main()
