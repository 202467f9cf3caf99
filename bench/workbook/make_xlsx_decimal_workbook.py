#!/usr/bin/python3
"""Writes an .xlsx workbook of decimals as spreadsheet writers store them, deterministically.

One sheet "Data": a header row, then ROWS rows of 10 columns of decimals --
round(uniform(0, 1000), k) for k from 2 to 6 (two columns each, one of them
negative half of the time) -- with every eleventh value a product of tenths
such as 0.1 * 3. XlsxWriter stores each with up to 16 significant digits
("%.16G"), so many are stored as "847.4299999999999" while their shortest
decimal is "847.43", and products as "0.3": the texts the reader must turn
into the shortest decimal of the double they read as.

Usage: /usr/bin/python3 make_xlsx_decimal_workbook.py OUTPUT.xlsx [ROWS]
"""
import random
import sys

import xlsxwriter


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    path = sys.argv[1]
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 200_000
    rng = random.Random(20251217)
    workbook = xlsxwriter.Workbook(path, {"constant_memory": True})
    sheet = workbook.add_worksheet("Data")
    columns = 10
    sheet.write_row(0, 0, [f"d{c}" for c in range(columns)])
    for row in range(1, rows + 1):
        values = []
        for column in range(columns):
            if rng.randrange(11) == 0:
                values.append(0.1 * rng.randrange(1, 100))
                continue
            value = round(rng.uniform(0, 1000), 2 + column // 2)
            if column % 2 and rng.randrange(2):
                value = -value
            values.append(value)
        sheet.write_row(row, 0, values)
    workbook.close()


if __name__ == "__main__":
    main()
