#!/usr/bin/python3
"""Writes the .xlsx benchmark workbook with xlsxwriter, deterministically.

One sheet "Data": a header row, then ROWS rows of 20 mixed columns -- shared
strings of low and high cardinality, floats, integers, dates and times,
booleans, styled empty cells and plain empty cells.

Usage: /usr/bin/python3 make_xlsx_bench_workbook.py OUTPUT.xlsx [ROWS]
"""
import datetime
import random
import sys

import xlsxwriter


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    path = sys.argv[1]
    rows = int(sys.argv[2]) if len(sys.argv) == 3 else 100000
    rng = random.Random(20240611)

    workbook = xlsxwriter.Workbook(path)
    sheet = workbook.add_worksheet("Data")
    date_format = workbook.add_format({"num_format": "yyyy-mm-dd"})
    time_format = workbook.add_format({"num_format": "yyyy-mm-dd hh:mm:ss"})
    percent_format = workbook.add_format({"num_format": "0.00%"})
    fill_format = workbook.add_format({"bg_color": "#FFFF00"})

    categories = ["north", "south", "east", "west", "centre", "other", "n/a", "mixed", "unknown", "pending"]
    products = ["product %04d" % i for i in range(1000)]
    epoch = datetime.datetime(2000, 1, 1)

    sheet.write_row(0, 0, ["col_%d" % c for c in range(20)])
    for r in range(1, rows + 1):
        when = epoch + datetime.timedelta(seconds=rng.randrange(0, 25 * 365 * 86400))
        sheet.write_string(r, 0, rng.choice(categories))
        sheet.write_string(r, 1, "item-%d-%08x" % (r, rng.getrandbits(32)))
        sheet.write_number(r, 2, rng.uniform(-1e6, 1e6))
        sheet.write_number(r, 3, round(rng.uniform(0, 10000), 2))
        sheet.write_number(r, 4, rng.randrange(0, 1000000))
        sheet.write_datetime(r, 5, datetime.datetime(when.year, when.month, when.day), date_format)
        sheet.write_boolean(r, 6, rng.random() < 0.5)
        sheet.write_blank(r, 7, None, fill_format)
        sheet.write_string(r, 8, rng.choice(categories[:3]))
        sheet.write_number(r, 9, rng.gauss(100, 15))
        sheet.write_number(r, 10, rng.randrange(10**12, 10**15))
        sheet.write_datetime(r, 11, when, time_format)
        sheet.write_string(r, 12, "note %d: %s" % (rng.getrandbits(40), rng.choice(categories)))
        sheet.write_boolean(r, 13, rng.random() < 0.1)
        sheet.write_number(r, 14, rng.random(), percent_format)
        # Column 15 stays empty.
        sheet.write_number(r, 16, -rng.randrange(0, 100000))
        sheet.write_string(r, 17, rng.choice(products))
        sheet.write_number(r, 18, rng.randrange(0, 100000) / 8)
        sheet.write_datetime(r, 19, when.date(), date_format)
    workbook.close()


if __name__ == "__main__":
    main()
