#!/usr/bin/python3
"""--types auto over the shared corpus: every workbook that converts as
text converts with --types auto too, with the same column names and rows,
and each typed value, read back with DuckDB, is the text output's cell
reinterpreted: a text the same text; an integer or a double the number the
text names; a boolean `true`/`false`; a date, timestamp or time the serial
the text holds (or, for an ISO date cell, the point in time it names),
read in the workbook's date system, to the millisecond; and a null where
the text is null, empty or an error's name.

    typed_corpus_test.py PROJECT_DIR GRIDPACK NODE
"""
import datetime
import json
import pathlib
import subprocess
import sys
import tempfile

EXTENSIONS = {".xlsx", ".xlsm", ".xltx", ".xltm", ".xlsb"}
ERROR_TEXTS = {"Div0", "NA", "Name", "Null", "Num", "Ref", "Value", "GettingData"}
# Half a millisecond in days, and room for the doubles' own rounding.
TOLERANCE_DAYS = 0.5 / 86_400_000 + 1e-9


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def origin(footer):
    if footer.get("gridpack.date_system") == "1904":
        return datetime.datetime(1904, 1, 1), False
    return datetime.datetime(1899, 12, 30), True


def serial_of(point, footer):
    """The serial of a point in time, in the file's date system."""
    base, excel_1900 = origin(footer)
    days = (point - base) / datetime.timedelta(days=1)
    # Excel's 1900 calendar counts a 29 February 1900: before March it is
    # one day behind the proleptic one.
    if excel_1900 and point < datetime.datetime(1900, 3, 1):
        days -= 1
    return days


def parse_point(text):
    for form in ("%Y-%m-%d %H:%M:%S.%f", "%Y-%m-%d %H:%M:%S", "%Y-%m-%d"):
        try:
            return datetime.datetime.strptime(text, form)
        except ValueError:
            pass
    return None


def parse_iso(text):
    text = text.rstrip("Z").replace(",", ".")
    for form in ("%Y-%m-%dT%H:%M:%S.%f", "%Y-%m-%dT%H:%M:%S", "%Y-%m-%dT%H:%M", "%Y-%m-%d"):
        try:
            return datetime.datetime.strptime(text, form)
        except ValueError:
            pass
    return None


def same_point(typed_point, text, footer):
    """Whether the text (a serial, or an ISO date cell's text) names the
    typed point in time to the millisecond."""
    try:
        serial = float(text)
    except ValueError:
        iso = parse_iso(text)
        return iso is not None and abs((iso - typed_point).total_seconds()) < 0.0005
    return abs(serial_of(typed_point, footer) - serial) <= TOLERANCE_DAYS


def same_value(duckdb_type, typed, text, footer):
    if typed is None:
        return text is None or text == "" or (duckdb_type != "VARCHAR" and text in ERROR_TEXTS)
    if text is None:
        return False
    if duckdb_type == "VARCHAR":
        return typed == text
    if duckdb_type == "BOOLEAN":
        return typed == text
    if duckdb_type == "BIGINT":
        try:
            return int(typed) == float(text) and float(text).is_integer()
        except ValueError:
            return False
    if duckdb_type == "DOUBLE":
        try:
            return float(typed) == float(text)
        except ValueError:
            return False
    if duckdb_type in ("DATE", "TIMESTAMP"):
        point = parse_point(typed)
        return point is not None and same_point(point, text, footer)
    if duckdb_type == "TIME":
        try:
            clock = datetime.datetime.strptime(typed, "%H:%M:%S.%f" if "." in typed else "%H:%M:%S")
            seconds = clock.hour * 3600 + clock.minute * 60 + clock.second + clock.microsecond / 1e6
            return abs(seconds / 86400 - float(text)) <= TOLERANCE_DAYS
        except ValueError:
            return False
    return False


def main():
    project, gridpack, node = pathlib.Path(sys.argv[1]), sys.argv[2], sys.argv[3]
    corpus = project.parent / "shared" / "corpus"
    if not corpus.is_dir():
        fail(f"the shared corpus is not at {corpus}")
    reader = project / "tests" / "e2e" / "typed_table.mjs"
    books = sorted(p for p in corpus.rglob("*") if p.suffix.lower() in EXTENSIONS and p.is_file())
    failures = []
    pairs = []
    with tempfile.TemporaryDirectory() as scratch:
        for i, book in enumerate(books):
            text_out = pathlib.Path(scratch) / f"{i}-text.parquet"
            typed_out = pathlib.Path(scratch) / f"{i}-typed.parquet"
            as_text = subprocess.run([gridpack, "-i", str(book), "-o", str(text_out)],
                                     capture_output=True, text=True, timeout=300)
            if as_text.returncode != 0:
                continue
            typed = subprocess.run([gridpack, "-i", str(book), "-o", str(typed_out), "--types", "auto"],
                                   capture_output=True, text=True, timeout=300)
            if typed.returncode != 0:
                failures.append(f"{book}: --types auto failed: {typed.stderr.strip()}")
                continue
            if "Column types: " not in typed.stdout:
                failures.append(f"{book}: no types line")
            pairs.append((book, text_out, typed_out))
        files = [str(p) for _, a, b in pairs for p in (a, b)]
        tables = []
        for start in range(0, len(files), 40):
            done = subprocess.run([node, str(reader), *files[start:start + 40]],
                                  capture_output=True, text=True)
            if done.returncode != 0:
                fail(f"DuckDB could not read the outputs: {done.stderr.strip()}")
            tables += [json.loads(line) for line in done.stdout.splitlines()]
        typed_columns = 0
        for index, (book, _, _) in enumerate(pairs):
            text_table, typed_table = tables[2 * index], tables[2 * index + 1]
            names = [c["name"] for c in text_table["columns"]]
            if [c["name"] for c in typed_table["columns"]] != names:
                failures.append(f"{book}: column names differ")
                continue
            if len(typed_table["rows"]) != len(text_table["rows"]):
                failures.append(f"{book}: {len(typed_table['rows'])} rows, text has {len(text_table['rows'])}")
                continue
            # A second reader, led by the Parquet schema alone, finds the same
            # types and the same nulls.
            if typed_table["hyparquet"]["types"] != [c["type"] for c in typed_table["columns"]]:
                failures.append(f"{book}: hyparquet reads types {typed_table['hyparquet']['types']}")
            duckdb_nulls = [[row[col] is None for row in typed_table["rows"]]
                            for col in range(len(typed_table["columns"]))]
            if typed_table["hyparquet"]["nulls"] != duckdb_nulls:
                failures.append(f"{book}: hyparquet finds nulls where DuckDB does not")
            footer = typed_table["footer"]
            for col, column in enumerate(typed_table["columns"]):
                typed_columns += column["type"] != "VARCHAR"
                for row, (text_row, typed_row) in enumerate(zip(text_table["rows"], typed_table["rows"])):
                    if not same_value(column["type"], typed_row[col], text_row[col], footer):
                        failures.append(f"{book}: column {column['name']!r} ({column['type']}) row {row}: "
                                        f"{typed_row[col]!r} for text {text_row[col]!r}")
                        break
    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(pairs)} workbooks, {typed_columns} typed columns, {len(failures)} failures")
    sys.exit(1 if failures or not pairs else 0)


main()
