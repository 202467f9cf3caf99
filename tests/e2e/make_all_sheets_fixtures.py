#!/usr/bin/python3
"""Writes the .xlsx workbook of the --all-sheets tests with xlsxwriter.

Run from anywhere: /usr/bin/python3 tests/e2e/make_all_sheets_fixtures.py
The output, tests/e2e/fixtures/all_sheets.xlsx, is committed; its .xlsb
twin comes from make_all_sheets_fixtures.mjs (SheetJS). The sheets, in
workbook order: a visible one, a hidden one, a chart sheet, a very hidden
one (xlsxwriter writes it hidden; its state is then made veryHidden), an
empty one, three whose names become the same file name ignoring case, a
device name and a name ending in a dot.
"""
import datetime
import io
import os
import zipfile

import xlsxwriter

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
FIXED_TIME = datetime.datetime(2024, 1, 1)


def column(sheet, header, values):
    sheet.write_string(0, 0, header)
    for row, value in enumerate(values, start=1):
        sheet.write(row, 0, value)


def write(path):
    buffer = io.BytesIO()
    workbook = xlsxwriter.Workbook(buffer, {"in_memory": True})
    workbook.set_properties({"created": FIXED_TIME})

    data = workbook.add_worksheet("Data")
    column(data, "n", [1, 2])

    hidden = workbook.add_worksheet("Hidden")
    column(hidden, "h", [5])
    hidden.hide()

    chart_sheet = workbook.add_chartsheet("Chart")
    chart = workbook.add_chart({"type": "column"})
    chart.add_series({"values": "=Data!$A$2:$A$3"})
    chart_sheet.set_chart(chart)

    deep = workbook.add_worksheet("Deep")
    column(deep, "v", ["x"])
    deep.hide()

    workbook.add_worksheet("Empty")

    for name, value in (("a<b", 1), ("a>b", 2), ("A_b", 3)):
        column(workbook.add_worksheet(name), "c", [value])
    column(workbook.add_worksheet("con"), "d", [4])
    column(workbook.add_worksheet("end."), "e", [5])

    data.activate()
    workbook.close()

    # Deep is the fourth sheet: its hidden state becomes veryHidden.
    source = zipfile.ZipFile(io.BytesIO(buffer.getvalue()))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as out:
        for info in source.infolist():
            content = source.read(info.filename)
            if info.filename == "xl/workbook.xml":
                before = b'<sheet name="Deep" sheetId="4" state="hidden"'
                assert before in content, "the Deep sheet entry moved"
                content = content.replace(before, b'<sheet name="Deep" sheetId="4" state="veryHidden"')
            out.writestr(info, content)


def main():
    os.makedirs(HERE, exist_ok=True)
    write(os.path.join(HERE, "all_sheets.xlsx"))


if __name__ == "__main__":
    main()
