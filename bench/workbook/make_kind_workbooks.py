#!/usr/bin/python3
"""Writes one benchmark workbook of a given kind with xlsxwriter, deterministically.

Usage: /usr/bin/python3 make_kind_workbooks.py KIND OUTPUT.xlsx ROWS
       /usr/bin/python3 make_kind_workbooks.py --list

Every kind is one sheet "Data": a header row (col_0, col_1, ...), then ROWS
data rows of 20 columns (wide: 200 columns; the caller passes a tenth of the
rows, so that the sheet holds as many cells as the others). Each kind has its
own seed, so a kind's workbook is the same bytes on every run. The kind
"bench" is not written here: it is bench/workbook/make_xlsx_bench_workbook.py's
book.

  decimals17  computed decimals as spreadsheet programs store them: prices
              with tax, products, shares, exchange-rate conversions, sums of
              cents; percentage and currency formats.
  shortnums   numbers whose stored text is already short (integers, 12.5,
              two-decimal prices), dates and date-times with formats.
  longtext    long texts (40-110 characters), distinct in every cell.
  categories  low-cardinality texts, 2 to 5000 values per column.
  inline      xlsxwriter's constant_memory mode, where every text is an inline
              string (no shared-string table), over a mixed content.
  sparse      a mixed content of which about one cell in ten is stored.
  wide        200 columns of mixed content.
  mixed       a realistic table: six text columns of 4 to ~ROWS distinct
              values, a 60-100 character comment, six decimal columns with
              2-6 decimals, three integer columns, a date, a date-time, a
              boolean and a decimal column that is 30% empty.

How numbers are stored. xlsxwriter writes a number as "%.16G": 16
significant digits, trailing zeros dropped. A double whose shortest round-trip
text has at most 16 digits is therefore stored as exactly that text
(527.1799999999999, 0.7999999999999999), but one that needs 17 digits
(0.1 * 3 = 0.30000000000000004) is rounded to 16 digits, which mostly gives a
short text ("0.3") and another double. Excel writes the shortest round-trip
text, up to 17 digits. The decimals17 kind stores numbers as Excel does: its
sheet writes Python's repr (the shortest round-trip text) for a number that
needs 17 digits, and xlsxwriter's own text otherwise, so its sheet holds
texts of 15, 16 and 17 significant digits. The other kinds keep xlsxwriter's
text (the mixed kind is the book "as XlsxWriter stores it").

Speed: rows go through write_row, formats are column formats (set_column),
so no format object is looked up per cell; URLs and formulas are not
detected in strings.
"""
import datetime
import random
import sys

import xlsxwriter

COLUMNS = 20
WIDE_COLUMNS = 200
EPOCH = datetime.datetime(1899, 12, 30)
DAY0 = (datetime.datetime(2005, 1, 1) - EPOCH).days  # serial of the first date used

WORDS = ("alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima mike "
         "november oscar papa quebec romeo sierra tango uniform victor whiskey xray yankee "
         "zulu amber basalt cobalt dune ember fjord granite harbour invoice shipment "
         "customer pending returned approved warehouse quarterly").split()

KINDS = ("decimals17", "shortnums", "longtext", "categories", "inline", "sparse", "wide", "mixed")


def pick(rng, pool):
    """One of `pool`, drawn faster than rng.choice (one random() a draw)."""
    return pool[int(rng.random() * len(pool))]


def words(rng, low, high):
    """A text of `low` to `high` characters made of words."""
    target = low + int(rng.random() * (high - low + 1))
    out = []
    length = -1
    while length < target:
        w = WORDS[int(rng.random() * len(WORDS))]
        out.append(w)
        length += len(w) + 1
    return " ".join(out)[:target]


def excel_number_element(sheet):
    """A replacement for the sheet's number writer that stores a number as
    Excel does: the shortest round-trip text, which needs 17 digits for some
    doubles, where xlsxwriter would round them to 16."""
    def element(number, attributes):
        text = repr(number)
        digits = len(text.replace("-", "").replace(".", "").lstrip("0"))
        if digits < 17 or "e" in text:
            text = "%.16G" % number
        attr = "".join(' %s="%s"' % (k, v) for k, v in attributes)
        sheet.fh.write("<c%s><v>%s</v></c>" % (attr, text))
    return element


def decimals17(book, sheet, rng, rows):
    currency = book.add_format({"num_format": "#,##0.00 [$EUR]"})
    percent = book.add_format({"num_format": "0.00%"})
    plain = book.add_format({"num_format": "0.00"})
    sheet._xml_number_element = excel_number_element(sheet)
    for c, fmt in enumerate((currency, currency, currency, percent, currency, plain, currency,
                             percent, plain, currency, currency, percent, plain, currency,
                             currency, percent, plain, currency, currency, percent)):
        sheet.set_column(c, c, 12, fmt)
    rates = [1.0837, 0.8562, 1.2718, 157.23, 0.9312]
    for r in range(1, rows + 1):
        price = round(rng.uniform(0.5, 2000), 2)
        qty = rng.randint(1, 48)
        a, b = rng.randint(1, 999), rng.randint(1000, 99999)
        c1, c2, c3 = round(rng.uniform(0, 99), 2), round(rng.uniform(0, 99), 2), round(rng.uniform(0, 9), 2)
        rate = rates[r % len(rates)]
        base = rng.randint(100, 100000) / 100
        change = rng.randint(-5000, 5000) / 100
        row = [
            price,                       # a price, as typed
            price * 1.1,                 # with 10% tax
            price * qty,                 # line total
            a / b,                       # share
            c1 + c2 + c3,                # sum of cents
            price * 1.19 - price,        # tax amount
            price * rate,                # converted
            (base + change) / base - 1,  # relative change
            qty * 0.1,                   # 0.1 steps
            price / 12,                  # monthly
            round(price * 1.07, 2),      # rounded again
            rng.randint(1, 99) / 100 * 0.7,
            c1 * 0.3,
            (price + c1) * 1.21,
            price * qty * 0.95,
            rng.random(),                # a share with 15-17 digits
            rng.uniform(-1000, 1000),
            base * 1.05 * 1.05,
            price - c3,
            a / 7,
        ]
        sheet.write_row(r, 0, row)


def shortnums(book, sheet, rng, rows):
    date = book.add_format({"num_format": "yyyy-mm-dd"})
    stamp = book.add_format({"num_format": "yyyy-mm-dd hh:mm:ss"})
    for c in (4, 12):
        sheet.set_column(c, c, 12, date)
    for c in (5, 13):
        sheet.set_column(c, c, 18, stamp)
    for r in range(1, rows + 1):
        day = DAY0 + rng.randrange(0, 7300)
        row = [
            rng.randrange(0, 1000),
            rng.randrange(0, 1000000),
            rng.randrange(0, 800) / 8,            # 12.5, 0.125
            round(rng.uniform(0, 10000), 2),
            day,
            day + rng.randrange(0, 86400) / 86400,
            -rng.randrange(0, 100000),
            rng.randrange(10**9, 10**12),
            rng.randrange(0, 400) / 4,
            round(rng.uniform(-100, 100), 1),
            rng.randrange(0, 2),
            rng.randrange(0, 100000) / 100,
            day + rng.randrange(-30, 30),
            day + rng.randrange(0, 1440) / 1440,  # whole minutes
            rng.randrange(1, 13),
            rng.randrange(1900, 2030),
            round(rng.uniform(0, 1), 3),
            rng.randrange(0, 10**6) * 5,
            rng.randrange(0, 2000) / 20,
            rng.randrange(0, 50),
        ]
        sheet.write_row(r, 0, row)


def longtext(book, sheet, rng, rows):
    for r in range(1, rows + 1):
        sheet.write_row(r, 0, ["%d.%d %s" % (r, c, words(rng, 36, 106)) for c in range(COLUMNS)])


CARDINALITIES = (2, 3, 4, 5, 7, 10, 12, 20, 25, 31, 50, 64, 100, 128, 200, 256, 500, 1000, 2000, 5000)


def categories(book, sheet, rng, rows):
    pools = [["%s %s %d" % (pick(rng, WORDS), pick(rng, WORDS), i) for i in range(n)]
             for n in CARDINALITIES]
    for r in range(1, rows + 1):
        sheet.write_row(r, 0, [pick(rng, pool) for pool in pools])


def mixed_content(book, sheet, columns):
    """A row writer for a mixed content of `columns` columns, column formats
    set: texts of low and high cardinality, numbers, dates, booleans."""
    date = book.add_format({"num_format": "yyyy-mm-dd"})
    stamp = book.add_format({"num_format": "yyyy-mm-dd hh:mm"})
    regions = ["north", "south", "east", "west", "centre"]
    products = ["product %04d" % i for i in range(800)]
    kinds = []
    for c in range(columns):
        kind = c % 10
        kinds.append(kind)
        if kind == 5:
            sheet.set_column(c, c, 12, date)
        elif kind == 8:
            sheet.set_column(c, c, 16, stamp)

    def row(rng, r):
        out = []
        for kind in kinds:
            if kind == 0:
                out.append(pick(rng, regions))
            elif kind == 1:
                out.append("id-%d-%06x" % (r, rng.getrandbits(24)))
            elif kind == 2:
                out.append(round(rng.uniform(0, 5000), 2))
            elif kind == 3:
                out.append(rng.randrange(0, 100000))
            elif kind == 4:
                out.append(pick(rng, products))
            elif kind == 5:
                out.append(DAY0 + rng.randrange(0, 7300))
            elif kind == 6:
                out.append(rng.random() < 0.5)
            elif kind == 7:
                out.append(words(rng, 20, 60))
            elif kind == 8:
                out.append(DAY0 + rng.randrange(0, 7300 * 1440) / 1440)
            else:
                out.append(rng.gauss(100, 15))
        return out
    return row


def inline(book, sheet, rng, rows):
    row = mixed_content(book, sheet, COLUMNS)
    for r in range(1, rows + 1):
        sheet.write_row(r, 0, row(rng, r))


def sparse(book, sheet, rng, rows):
    row = mixed_content(book, sheet, COLUMNS)
    for r in range(1, rows + 1):
        values = row(rng, r)
        for c in range(COLUMNS):
            if rng.random() >= 0.1:
                values[c] = None  # not stored
        sheet.write_row(r, 0, values)


def wide(book, sheet, rng, rows):
    row = mixed_content(book, sheet, WIDE_COLUMNS)
    for r in range(1, rows + 1):
        sheet.write_row(r, 0, row(rng, r))


def mixed(book, sheet, rng, rows):
    date = book.add_format({"num_format": "yyyy-mm-dd"})
    stamp = book.add_format({"num_format": "yyyy-mm-dd hh:mm:ss"})
    sheet.set_column(16, 16, 12, date)
    sheet.set_column(17, 17, 18, stamp)
    statuses = ["open", "closed", "pending", "void"]
    cities = ["%s %s" % (pick(rng, WORDS).title(), pick(rng, WORDS)) for _ in range(50)]
    skus = ["SKU-%05d" % rng.randrange(100000) for _ in range(1000)]
    names = ["%s %s" % (pick(rng, WORDS).title(), pick(rng, WORDS).title() + str(i)) for i in range(20000)]
    streets = ["%d %s street" % (i, WORDS[i % len(WORDS)]) for i in range(200000)]
    for r in range(1, rows + 1):
        a = round(rng.uniform(0, 1000), 2)
        b = round(rng.uniform(0, 1000), 2)
        row = [
            pick(rng, statuses),
            pick(rng, cities),
            pick(rng, skus),
            pick(rng, names),
            pick(rng, streets),
            "ORD-%08d-%04x" % (r, rng.getrandbits(16)),           # distinct per row
            words(rng, 60, 100),                                   # comment
            a + b,                                                 # 2 decimals, as summed
            round(a * 1.2, 3) + 0.001,                             # 3 decimals
            a * 0.19,                                              # tax
            round(rng.uniform(0, 100), 4) * 1.5,                   # 4-5 decimals
            round(rng.uniform(-50, 50), 6),                        # 6 decimals
            b - a,
            rng.randrange(0, 1000),
            rng.randrange(0, 10**9),
            -rng.randrange(0, 100000),
            DAY0 + rng.randrange(0, 7300),
            DAY0 + rng.randrange(0, 7300 * 86400) / 86400,
            rng.random() < 0.3,
            round(rng.uniform(0, 500), 2) * 1.1 if rng.random() >= 0.3 else None,
        ]
        sheet.write_row(r, 0, row)


WRITERS = {"decimals17": decimals17, "shortnums": shortnums, "longtext": longtext,
           "categories": categories, "inline": inline, "sparse": sparse, "wide": wide,
           "mixed": mixed}


def main():
    if sys.argv[1:] == ["--list"]:
        print("\n".join(KINDS))
        return
    if len(sys.argv) != 4 or sys.argv[1] not in WRITERS:
        sys.exit(__doc__)
    kind, path, rows = sys.argv[1], sys.argv[2], int(sys.argv[3])
    options = {"strings_to_urls": False, "strings_to_formulas": False, "strings_to_numbers": False,
               "constant_memory": kind == "inline"}
    book = xlsxwriter.Workbook(path, options)
    sheet = book.add_worksheet("Data")
    columns = WIDE_COLUMNS if kind == "wide" else COLUMNS
    sheet.write_row(0, 0, ["col_%d" % c for c in range(columns)])
    rng = random.Random("gridpack-bench-" + kind)
    WRITERS[kind](book, sheet, rng, rows)
    book.close()


if __name__ == "__main__":
    main()
