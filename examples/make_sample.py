#!/usr/bin/python3
"""Writes examples/sample.xlsx, the small workbook the README converts.

Run with Debian's python3 (python3-xlsxwriter): /usr/bin/python3 examples/make_sample.py
"""
import datetime
import pathlib

import xlsxwriter

out = pathlib.Path(__file__).with_name("sample.xlsx")
book = xlsxwriter.Workbook(str(out))
sheet = book.add_worksheet("Orders")
date_format = book.add_format({"num_format": "yyyy-mm-dd"})
sheet.write_row(0, 0, ["order_id", "customer", "amount", "paid", "ordered_on", "note"])
rows = [
    (1001, "Ada Lovelace", 129.95, True, datetime.date(2024, 1, 5), ""),
    (1002, "Grace Hopper", 42.0, False, datetime.date(2024, 1, 6), "call back"),
    (1003, "Kurt Gödel", 0.1 + 0.2, True, datetime.date(2024, 2, 29), None),
    (1004, "Émilie du Châtelet", 1e21, True, datetime.date(2024, 3, 1), "large"),
]
for r, (order_id, customer, amount, paid, ordered_on, note) in enumerate(rows, start=1):
    sheet.write_number(r, 0, order_id)
    sheet.write_string(r, 1, customer)
    sheet.write_number(r, 2, amount)
    sheet.write_boolean(r, 3, paid)
    sheet.write_datetime(r, 4, datetime.datetime.combine(ordered_on, datetime.time()), date_format)
    if note is not None:
        sheet.write_string(r, 5, note)
sheet.write_formula(5, 0, "=SUM(A2:A5)", None, 4010)
sheet.write_formula(5, 2, "=1/0", None, "#DIV/0!")
book.add_worksheet("Notes").write(0, 0, "second sheet")
book.close()
