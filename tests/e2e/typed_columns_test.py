#!/usr/bin/python3
"""--types auto through the executable: a sheet with one column per rule of
how a column's type is decided, written with xlsxwriter (.xlsx) and with
SheetJS (.xlsb), in the 1900 and the 1904 date system, converted with a
batch size of 3 so that the cell that decides most columns lies in a later
batch than the first, and read back with DuckDB: each column's type as
DESCRIBE shows it and every value as DuckDB casts it to text. Also: the
console lines (the types, the second pass, the error cells stored as null)
and the footer entry; the same sheet in one batch, where no second pass is
needed; --types text giving the default's bytes; a bad --types value;
--types auto applying to every sheet of --all-sheets.

    typed_columns_test.py PROJECT_DIR GRIDPACK NODE
"""
import datetime
import json
import pathlib
import subprocess
import sys
import tempfile
import zipfile

import xlsxwriter

PROJECT, GRIDPACK, NODE = sys.argv[1:4]
TYPED_TABLE = pathlib.Path(PROJECT) / "tests" / "e2e" / "typed_table.mjs"
WRITE_XLSB = pathlib.Path(PROJECT) / "tests" / "e2e" / "write_typed_xlsb.mjs"

DATE = "yyyy-mm-dd"
DATE_TIME = "yyyy-mm-dd hh:mm"
TIME = "hh:mm:ss"
DURATION = "[h]:mm:ss"


class Error:
    def __init__(self, text, code, name):
        self.text, self.code, self.name = text, code, name


NA = Error("#N/A", 0x2A, "NA")
DIV0 = Error("#DIV/0!", 0x07, "Div0")


def dated(value, fmt=DATE):
    return (value, fmt)


# One column per rule: its name, its eight data cells (None: no cell; a
# (number, format) pair: a formatted number) and its DuckDB type in the
# 1900 and the 1904 system. Batches of 3 rows: cells at index 5 and later
# lie in the third batch.
COLUMNS = [
    ("no_value", [None] * 8, "VARCHAR", "VARCHAR"),
    ("integers", [1, 2, 3, 4, 5, -6, 7, 8], "BIGINT", "BIGINT"),
    ("fraction_late", [1, 2, 3, 4, 5, 2.5, 7, 8], "DOUBLE", "DOUBLE"),
    ("up_to_2_53", [1, 2, 3, 4, 5, 6, 2**53, -(2**53)], "BIGINT", "BIGINT"),
    ("past_2_53", [1, 2, 3, 4, 5, 6, 1e16, 8], "DOUBLE", "DOUBLE"),
    ("booleans", [True, False, True, False, True, False, True, False], "BOOLEAN", "BOOLEAN"),
    ("boolean_among_numbers", [1, 2, 3, 4, 5, True, 7, 8], "VARCHAR", "VARCHAR"),
    ("text_late", [1, 2, 3, 4, 5, "n/a", 7, 8], "VARCHAR", "VARCHAR"),
    ("number_like_texts", ["00123", "42", "1e3", "NULL", "x", "7", "8", "9"], "VARCHAR", "VARCHAR"),
    ("errors_as_null", [1, NA, 3, 4, 5, DIV0, 7, 8], "BIGINT", "BIGINT"),
    ("errors_in_text", ["a", NA, "c", "d", "e", DIV0, "g", "h"], "VARCHAR", "VARCHAR"),
    ("first_value_late", [None, None, None, None, None, None, 5, 6], "BIGINT", "BIGINT"),
    ("empty_text_is_null", ["", 1, 2, 3, 4, 5, "", 7], "BIGINT", "BIGINT"),
    ("dates", [dated(45000 + i) for i in range(8)], "DATE", "DATE"),
    ("time_late", [dated(45000 + i, DATE_TIME) for i in range(5)] + [dated(45005.25, DATE_TIME)] +
     [dated(45006, DATE_TIME), dated(45007, DATE_TIME)], "TIMESTAMP", "TIMESTAMP"),
    ("times", [dated(v, TIME) for v in (0, 0.25, 0.5, 0.75, 0.125, 86399 / 86400, 0.5, 0.1)],
     "TIME", "TIME"),
    ("time_past_one_day", [dated(v, TIME) for v in (0.25, 0.5, 0.75, 0.1, 0.2, 1.5, 0.3, 0.4)],
     "VARCHAR", "TIMESTAMP"),
    ("serial_60", [dated(v) for v in (58, 59, 61, 62, 63, 60, 64, 65)], "VARCHAR", "DATE"),
    ("early_serials", [dated(v) for v in (1, 2, 59, 61, 100, 1000, 10000, 20000)], "DATE", "DATE"),
    ("negative_serial", [dated(v) for v in (1, 2, 3, 4, 5, -1, 7, 8)], "VARCHAR", "VARCHAR"),
    ("past_year_9999", [dated(v) for v in (1, 2, 3, 4, 5, 2958466, 7, 8)], "VARCHAR", "VARCHAR"),
    ("durations", [dated(v, DURATION) for v in (1.5, 2, 3, 4, 5, 6, 7, 8)], "DOUBLE", "DOUBLE"),
    ("dates_among_numbers", [dated(45000), dated(45001), 3, 4, 5, 6, 7, 8], "VARCHAR", "VARCHAR"),
]
HEADER_ROW = 1  # 1-based; data rows follow.
FIRST_CHANGE_ROW = 7  # The sheet row of index 5, the first later cell that changes a type.


def letters(index):
    out = ""
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        out = chr(ord("A") + rest) + out
    return out


def number_text(value):
    """The text the text output gives a number."""
    if isinstance(value, float) and not value.is_integer():
        return repr(value)
    return str(int(value))


def serial_point(serial, date1904):
    if date1904:
        return datetime.datetime(1904, 1, 1) + datetime.timedelta(days=serial)
    # Excel's 1900 calendar: 1 is 1900-01-01 and 60 the day that never was.
    base = datetime.datetime(1899, 12, 31) if serial < 60 else datetime.datetime(1899, 12, 30)
    return base + datetime.timedelta(days=serial)


def expected_value(cell, duckdb_type, date1904):
    if cell is None:
        return None
    if isinstance(cell, Error):
        return cell.name if duckdb_type == "VARCHAR" else None
    value = cell[0] if isinstance(cell, tuple) else cell
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, str):
        return None if value == "" and duckdb_type != "VARCHAR" else value
    if duckdb_type == "VARCHAR":
        return number_text(value)
    if duckdb_type == "BIGINT":
        return str(int(value))
    if duckdb_type == "DOUBLE":
        return repr(float(value))
    if duckdb_type == "TIME":
        micros = round(value * 86400 * 1000) * 1000
        return (datetime.datetime(2000, 1, 1) + datetime.timedelta(microseconds=micros)).strftime("%H:%M:%S")
    point = serial_point(value, date1904)
    if duckdb_type == "DATE":
        return point.strftime("%Y-%m-%d")
    return point.strftime("%Y-%m-%d %H:%M:%S")


# A second sheet for --all-sheets, in the same form as COLUMNS.
OTHER_COLUMNS = [
    ("flag", [True, False, True, False, True, True], "BOOLEAN", "BOOLEAN"),
    ("day", [dated(45000 + i) for i in range(5)] + [dated(45005.5, DATE_TIME)], "TIMESTAMP", "TIMESTAMP"),
    ("note", ["a", "b", "c", "d", "e", "f"], "VARCHAR", "VARCHAR"),
    ("count", [1, 2, 3, 4, 5, 6], "BIGINT", "BIGINT"),
]


def write_sheet(book, sheet, columns, formats):
    for col, (name, cells, _, _) in enumerate(columns):
        sheet.write_string(0, col, name)
        for i, cell in enumerate(cells):
            row = HEADER_ROW + i
            if cell is None:
                continue
            if isinstance(cell, Error):
                sheet.write_formula(row, col, "=NA()" if cell is NA else "=1/0", None, cell.text)
            elif isinstance(cell, tuple):
                fmt = formats.setdefault(cell[1], book.add_format({"num_format": cell[1]}))
                sheet.write_number(row, col, cell[0], fmt)
            elif isinstance(cell, bool):
                sheet.write_boolean(row, col, cell)
            elif isinstance(cell, str):
                sheet.write_string(row, col, cell)
            else:
                sheet.write_number(row, col, cell)


def write_xlsx(path, date1904, other_sheet=False):
    book = xlsxwriter.Workbook(str(path), {"date_1904": date1904})
    formats = {}
    write_sheet(book, book.add_worksheet("Typed"), COLUMNS, formats)
    if other_sheet:
        write_sheet(book, book.add_worksheet("Other"), OTHER_COLUMNS, formats)
    book.close()


def write_xlsb(path, date1904, work):
    rows = [[{"t": "s", "v": name} for name, _, _, _ in COLUMNS]]
    for i in range(8):
        row = []
        for _, cells, _, _ in COLUMNS:
            cell = cells[i]
            if cell is None:
                row.append(None)
            elif isinstance(cell, Error):
                row.append({"t": "e", "v": cell.code})
            elif isinstance(cell, tuple):
                row.append({"t": "n", "v": cell[0], "z": cell[1]})
            elif isinstance(cell, bool):
                row.append({"t": "b", "v": cell})
            elif isinstance(cell, str):
                row.append({"t": "s", "v": cell})
            else:
                row.append({"t": "n", "v": cell})
        rows.append(row)
    spec = work / "spec.json"
    spec.write_text(json.dumps({"date1904": date1904, "rows": rows}))
    subprocess.run([NODE, str(WRITE_XLSB), str(spec), str(path)], check=True)


def run(*args):
    return subprocess.run([GRIDPACK, *args], capture_output=True, text=True, timeout=120)


def read_back(path):
    done = subprocess.run([NODE, str(TYPED_TABLE), str(path)], capture_output=True, text=True, check=True)
    return json.loads(done.stdout)


failures = []


def check(label, condition, detail=""):
    if not condition:
        failures.append(f"{label}: {detail}")


def types_line(types):
    words = [("VARCHAR", "text"), ("BIGINT", "int64"), ("DOUBLE", "double"), ("DATE", "date"),
             ("TIMESTAMP", "timestamp"), ("TIME", "time"), ("BOOLEAN", "boolean")]
    parts = [f"{types.count(t)} {w}" for t, w in words if types.count(t)]
    return "Column types: " + ", ".join(parts)


def check_book(label, path, date1904, work):
    expected_types = [t1904 if date1904 else t1900 for _, _, t1900, t1904 in COLUMNS]
    errors_col = letters([c[0] for c in COLUMNS].index("errors_as_null"))
    for batch_size, restarts in (("3", True), ("100", False)):
        case = f"{label}, batch size {batch_size}"
        out = work / f"{path.stem}-{batch_size}.parquet"
        done = run("-i", str(path), "-o", str(out), "--types", "auto", "--batch-size", batch_size)
        check(case, done.returncode == 0, done.stderr)
        if done.returncode != 0:
            continue
        lines = done.stdout.splitlines()
        restart = (f"Column types changed at row {FIRST_CHANGE_ROW}; "
                   "converting again with the types of every cell")
        check(case + ": second pass announced", (restart in lines) == restarts, done.stdout)
        check(case + ": types line", lines.count(types_line(expected_types)) == 1, done.stdout)
        found = [i for i, line in enumerate(lines) if line.startswith("Found headers")]
        check(case + ": types line follows the headers", bool(found) and
              lines[found[-1] + 1] == types_line(expected_types), done.stdout)
        error_line = (f"Column 'errors_as_null' ({errors_col}): 2 error cells stored as null "
                      f"(first: {errors_col}3, NA)")
        check(case + ": error line", lines.count(error_line) == 1, done.stdout)
        check(case + ": no other error line",
              sum("stored as null" in line for line in lines) == 1, done.stdout)
        table = read_back(out)
        check(case + ": footer", table["footer"].get("gridpack.error_cells_as_null") == f"{errors_col}=2",
              table["footer"])
        check(case + ": date system entry",
              (table["footer"].get("gridpack.date_system") == "1904") == date1904, table["footer"])
        for col, (name, cells, _, _) in enumerate(COLUMNS):
            got_column = table["columns"][col]
            check(f"{case}: column {name} name", got_column["name"] == name, got_column)
            check(f"{case}: column {name} type", got_column["type"] == expected_types[col],
                  f"{got_column['type']} != {expected_types[col]}")
            got = [row[col] for row in table["rows"]]
            want = [expected_value(cell, expected_types[col], date1904) for cell in cells]
            check(f"{case}: column {name} values", got == want, f"{got} != {want}")
            check(f"{case}: column {name} type by hyparquet",
                  table["hyparquet"]["types"][col] == expected_types[col], table["hyparquet"]["types"][col])
            check(f"{case}: column {name} nulls by hyparquet",
                  table["hyparquet"]["nulls"][col] == [v is None for v in want], table["hyparquet"]["nulls"][col])


def check_text_mode(path, work):
    out = work / "text-mode.parquet"
    a = run("-i", str(path), "-o", str(out), "--batch-size", "3")
    default_bytes = out.read_bytes() if a.returncode == 0 else b""
    b = run("-i", str(path), "-o", str(out), "--batch-size", "3", "--types", "text")
    check("--types text runs", a.returncode == 0 and b.returncode == 0, a.stderr + b.stderr)
    check("--types text gives the default's bytes", default_bytes == out.read_bytes())
    # Whether a batch waited for an earlier one depends on the threads' timing.
    same_lines = a.stdout.replace("wrote buffered batch", "wrote batch") == \
        b.stdout.replace("wrote buffered batch", "wrote batch")
    check("--types text gives the default's console", same_lines, b.stdout)
    check("text output has no types line", "Column types" not in a.stdout, a.stdout)
    table = read_back(out)
    check("text output is text", all(c["type"] == "VARCHAR" for c in table["columns"]), table["columns"])


def check_bad_value(path, work):
    for value in ("bogus", "Auto", ""):
        done = run("-i", str(path), "-o", str(work / "bad.parquet"), "--types", value)
        check(f"--types {value!r} status", done.returncode == 2, done.returncode)
        check(f"--types {value!r} message", done.stderr ==
              f"error: invalid value '{value}' for '--types <TYPES>'\n"
              "  [possible values: text, auto]\n\nFor more information, try '--help'.\n", done.stderr)
        check(f"--types {value!r} writes nothing", not (work / "bad.parquet").exists())


def check_all_sheets(work):
    path = work / "typed-sheets.xlsx"
    write_xlsx(path, False, other_sheet=True)
    folder = work / "sheets"
    done = run("-i", str(path), "-o", str(folder), "--all-sheets", "--types", "auto", "--batch-size", "3")
    check("--all-sheets --types auto", done.returncode == 0, done.stdout + done.stderr)
    if done.returncode != 0:
        return
    lines = done.stdout.splitlines()
    for sheet, columns in (("Typed", COLUMNS), ("Other", OTHER_COLUMNS)):
        case = f"--all-sheets --types auto, sheet {sheet}"
        types = [t1900 for _, _, t1900, _ in columns]
        check(case + ": types line", lines.count(types_line(types)) == 1, done.stdout)
        table = read_back(folder / f"{sheet}.parquet")
        check(case + ": types", [c["type"] for c in table["columns"]] == types, table["columns"])
        for col, (name, cells, _, _) in enumerate(columns):
            got = [row[col] for row in table["rows"]]
            want = [expected_value(cell, types[col], False) for cell in cells]
            check(f"{case}: column {name} values", got == want, f"{got} != {want}")
            check(f"{case}: column {name} type by hyparquet",
                  table["hyparquet"]["types"][col] == types[col], table["hyparquet"]["types"][col])
            check(f"{case}: column {name} nulls by hyparquet",
                  table["hyparquet"]["nulls"][col] == [v is None for v in want], table["hyparquet"]["nulls"][col])


def check_both_restarts(work):
    """A sheet whose declared dimension leaves out its third column, whose
    last cell is a fraction among integers: the conversion starts over with
    the measured extent, then once more with the types of every cell."""
    written = work / "both-written.xlsx"
    book = xlsxwriter.Workbook(str(written))
    sheet = book.add_worksheet("Data")
    sheet.write_row(0, 0, ["a", "b", "c"])
    for row in range(1, 8):
        sheet.write_row(row, 0, [row, f"t{row}", row * 10 if row < 7 else 70.5])
    book.close()
    path = work / "both.xlsx"
    with zipfile.ZipFile(written) as source, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as target:
        for item in source.infolist():
            data = source.read(item.filename)
            if item.filename == "xl/worksheets/sheet1.xml":
                data = data.replace(b'<dimension ref="A1:C8"/>', b'<dimension ref="A1:B8"/>')
            target.writestr(item, data)
    out = work / "both.parquet"
    done = run("-i", str(path), "-o", str(out), "--types", "auto", "--batch-size", "2")
    check("both restarts: runs", done.returncode == 0, done.stderr)
    if done.returncode != 0:
        return
    lines = done.stdout.splitlines()
    # The header row's C1 already lies outside: no types are fixed before.
    expected_order = ["Cells lie outside the declared extent; using the measured extent",
                      "Column types: 1 text, 2 int64",
                      "Column types changed at row 8; converting again with the types of every cell",
                      "Column types: 1 text, 1 int64, 1 double"]
    got_order = [line for line in lines if line.startswith(("Column types", "Cells lie outside"))]
    check("both restarts: lines in order", got_order == expected_order, done.stdout)
    table = read_back(out)
    check("both restarts: types", [c["type"] for c in table["columns"]] == ["BIGINT", "VARCHAR", "DOUBLE"],
          table["columns"])
    want = [[str(r), f"t{r}", repr(float(r * 10 if r < 7 else 70.5))] for r in range(1, 8)]
    check("both restarts: values", table["rows"] == want, table["rows"])


with tempfile.TemporaryDirectory() as temp:
    work = pathlib.Path(temp)
    for date1904 in (False, True):
        system = "1904" if date1904 else "1900"
        xlsx = work / f"typed-{system}.xlsx"
        write_xlsx(xlsx, date1904)
        check_book(f".xlsx, {system} system", xlsx, date1904, work)
        xlsb = work / f"typed-{system}.xlsb"
        write_xlsb(xlsb, date1904, work)
        check_book(f".xlsb, {system} system", xlsb, date1904, work)
    check_text_mode(work / "typed-1900.xlsx", work)
    check_bad_value(work / "typed-1900.xlsx", work)
    check_all_sheets(work)
    check_both_restarts(work)

for failure in failures:
    print("FAIL:", failure)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
