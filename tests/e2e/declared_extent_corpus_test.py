#!/usr/bin/env python3
"""Real workbooks whose declared dimension covers fewer cells than they hold
(A1 over A1:D3258, A1 over A1:G5, N3 over A1:M3): gridpack starts over with
the measured extent, and every cell that openpyxl, an independent reader,
sees below the header row reaches the Parquet file, in its column and in
row order. The file is read back with DuckDB (scripts/show-parquet.mjs).

    declared_extent_corpus_test.py PROJECT_DIR GRIDPACK NODE
"""
import datetime
import json
import pathlib
import subprocess
import sys
import tempfile

BOOKS = ["edr/Test_git_Issue_142.xlsx", "poi/64508.xlsx", "tealeg/namespaced.xlsx"]
RESTART_LINE = "Cells lie outside the declared extent; using the measured extent"


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def same_value(sheet_value, text):
    """Whether gridpack's text renders openpyxl's value: strings as they
    are, numbers by value, dates as some serial number."""
    if isinstance(sheet_value, str):
        return text == sheet_value
    if isinstance(sheet_value, bool):
        return text == ("true" if sheet_value else "false")
    if isinstance(sheet_value, (int, float)):
        try:
            return float(text) == float(sheet_value)
        except ValueError:
            return False
    if isinstance(sheet_value, (datetime.datetime, datetime.date, datetime.time)):
        try:
            float(text)
            return True
        except ValueError:
            return False
    return False


def main():
    try:
        import openpyxl
    except ImportError:
        fail("python3-openpyxl is not installed for " + sys.executable + " (scripts/setup.sh installs it)")
    project, gridpack, node = pathlib.Path(sys.argv[1]), sys.argv[2], sys.argv[3]
    corpus = project.parent / "shared" / "corpus"
    if not corpus.is_dir():
        fail(f"the shared corpus is not at {corpus}")
    with tempfile.TemporaryDirectory() as scratch:
        for book in BOOKS:
            path = corpus / book
            out = pathlib.Path(scratch) / "out.parquet"
            run = subprocess.run([gridpack, "-i", str(path), "-o", str(out)], capture_output=True, text=True)
            if run.returncode != 0:
                fail(f"{book}: status {run.returncode}: {run.stderr}")
            if RESTART_LINE not in run.stdout.splitlines():
                fail(f"{book}: no restart line in\n{run.stdout}")
            shown = subprocess.run([node, str(project / "scripts" / "show-parquet.mjs"), "--json", "--limit", "all",
                                    str(out)], capture_output=True, text=True)
            if shown.returncode != 0:
                fail(f"{book}: reading the file back failed: {shown.stderr}")
            table = json.loads(shown.stdout)

            sheet = openpyxl.load_workbook(path).worksheets[0]
            cells = [c for row in sheet.iter_rows() for c in row if c.value is not None]
            header_row = min(c.row for c in cells)
            first_col = min(c.column for c in cells)
            last_col = max(c.column for c in cells)
            if len(table["columns"]) != last_col - first_col + 1:
                fail(f"{book}: {len(table['columns'])} columns, openpyxl sees {last_col - first_col + 1}")
            below = 0
            for col in range(first_col, last_col + 1):
                expected = [c.value for c in sorted(cells, key=lambda c: c.row)
                            if c.column == col and c.row > header_row]
                got = [r[col - first_col] for r in table["rows"]
                       if r[col - first_col] is not None and r[col - first_col] != ""]
                below += len(expected)
                # Each value openpyxl reads, found in order among the file's,
                # and no more: a shared-string cell with an empty v is empty
                # to both, not the table's first entry.
                at = 0
                for want in expected:
                    while at < len(got) and not same_value(want, got[at]):
                        at += 1
                    if at == len(got):
                        fail(f"{book}: column {col}: {want!r}, which openpyxl reads, is missing from the file")
                    at += 1
                if len(got) != len(expected):
                    fail(f"{book}: column {col}: {len(got)} values in the file, openpyxl reads {len(expected)}")
            print(f"{book}: all {below} cells below the header row, in {len(table['columns'])} columns")


main()
