#!/usr/bin/python3
"""Writes the .xlsx benchmark workbook with xlsxwriter, deterministically.

One sheet "Data": a header row, then ROWS rows of 20 mixed columns -- shared
strings of low and high cardinality, floats, integers, dates and times,
booleans, a sparse column, a long-text column and plain empty cells. Strings
go to the shared-string table (xlsxwriter's normal mode).

With CSV, the same table is also written as CSV, each value as the text
gridpack renders for the stored cell (numbers as the shortest decimal of the
double the workbook stores, dates as serial numbers, booleans as
true/false, absent cells as empty fields), for CSV-based tools to convert.

Usage: /usr/bin/python3 make_xlsx_bench_workbook.py OUTPUT.xlsx [ROWS [CSV]]
"""
import csv
import datetime
import random
import sys

import xlsxwriter
from xlsxwriter.utility import datetime_to_excel_datetime

WORDS = ("alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima "
         "mike november oscar papa quebec romeo sierra tango uniform victor whiskey "
         "xray yankee zulu amber basalt cobalt dune ember fjord granite harbour").split()


def number_text(value):
    """The text gridpack gives the double that xlsxwriter stores ("%.16G")."""
    stored = float("%.16G" % value)
    if stored == int(stored) and abs(stored) < 1e15:
        return str(int(stored))
    return repr(stored)


def date_text(value):
    return number_text(datetime_to_excel_datetime(value, False, False))


def main():
    if len(sys.argv) not in (2, 3, 4):
        sys.exit(__doc__)
    path = sys.argv[1]
    rows = int(sys.argv[2]) if len(sys.argv) >= 3 else 100000
    csv_file = open(sys.argv[3], "w", newline="", encoding="utf-8") if len(sys.argv) == 4 else None
    csv_out = csv.writer(csv_file, lineterminator="\n") if csv_file else None
    rng = random.Random(20240611)

    workbook = xlsxwriter.Workbook(path)
    sheet = workbook.add_worksheet("Data")
    date_format = workbook.add_format({"num_format": "yyyy-mm-dd"})
    time_format = workbook.add_format({"num_format": "yyyy-mm-dd hh:mm:ss"})
    percent_format = workbook.add_format({"num_format": "0.00%"})

    categories = ["north", "south", "east", "west", "centre", "other", "n/a", "mixed", "unknown", "pending"]
    products = ["product %04d" % i for i in range(1000)]
    epoch = datetime.datetime(2000, 1, 1)

    header = ["col_%d" % c for c in range(20)]
    sheet.write_row(0, 0, header)
    if csv_out:
        csv_out.writerow(header)
    for r in range(1, rows + 1):
        when = epoch + datetime.timedelta(seconds=rng.randrange(0, 25 * 365 * 86400))
        day = datetime.datetime(when.year, when.month, when.day)
        # (column, value, format); None marks a cell that is not stored.
        cells = [
            (rng.choice(categories), None),
            ("item-%d-%08x" % (r, rng.getrandbits(32)), None),
            (rng.uniform(-1e6, 1e6), None),
            (round(rng.uniform(0, 10000), 2), None),
            (rng.randrange(0, 1000000), None),
            (day, date_format),
            (rng.random() < 0.5, None),
            # Sparse: about one row in ten has a value.
            (rng.randrange(0, 1000) if rng.random() < 0.1 else None, None),
            (rng.choice(categories[:3]), None),
            (rng.gauss(100, 15), None),
            (rng.randrange(10**12, 10**15), None),
            (when, time_format),
            ("note %d: %s" % (rng.getrandbits(40), rng.choice(categories)), None),
            (rng.random() < 0.1, None),
            (rng.random(), percent_format),
            # Long text, distinct in every row (about 200 characters).
            ("row %d: %s" % (r, " ".join(rng.choices(WORDS, k=28))), None),
            (-rng.randrange(0, 100000), None),
            (rng.choice(products), None),
            (rng.randrange(0, 100000) / 8, None),
            (when.date(), date_format),
        ]
        texts = []
        for c, (value, fmt) in enumerate(cells):
            if value is None:
                texts.append("")
            elif isinstance(value, bool):
                sheet.write_boolean(r, c, value)
                texts.append("true" if value else "false")
            elif isinstance(value, (datetime.datetime, datetime.date)):
                sheet.write_datetime(r, c, value, fmt)
                texts.append(date_text(value))
            elif isinstance(value, str):
                sheet.write_string(r, c, value)
                texts.append(value)
            else:
                sheet.write_number(r, c, value, fmt)
                texts.append(number_text(value))
        if csv_out:
            csv_out.writerow(texts)
    workbook.close()
    if csv_file:
        csv_file.close()


if __name__ == "__main__":
    main()
