#!/usr/bin/python3
"""Writes the small fixture workbooks of the .xlsx reader tests.

Run from anywhere: /usr/bin/python3 tests/xlsx/make_fixtures.py
The outputs go to tests/xlsx/fixtures/ and are committed; the tests check
the cells they stream. Written by xlsxwriter and openpyxl, two independent
writers; no_refs.xlsx is an xlsxwriter workbook whose sheet has had its r
attributes taken out, as some writers leave them out.
"""
import datetime
import io
import os
import re
import zipfile

import openpyxl
import xlsxwriter

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
FIXED_TIME = datetime.datetime(2024, 1, 1)


def basic(path):
    workbook = xlsxwriter.Workbook(path)
    workbook.set_properties({"created": FIXED_TIME})
    bold = workbook.add_format({"bold": True})
    fill = workbook.add_format({"bg_color": "#FFFF00"})

    strings = workbook.add_worksheet("Strings")
    strings.write_string(0, 0, "plain")
    strings.write_rich_string(0, 1, bold, "rich ", "text")
    strings.write_string(0, 2, "a\x01b")
    strings.write_string(0, 3, "_x0041_")
    strings.write_string(0, 4, "007")
    strings.write_number(1, 0, 1.5)
    strings.write_boolean(1, 1, True)
    strings.write_boolean(1, 2, False)
    strings.write_number(1, 3, 42)
    strings.write_blank(1, 4, None, fill)
    strings.write_string(2, 0, "plain")  # The same shared entry again.

    formulas = workbook.add_worksheet("Formulas")
    formulas.write_formula(0, 0, "=1+2", None, 3)
    formulas.write_formula(0, 1, '="x"', None, "text")
    formulas.write_formula(0, 2, "=1/0", None, "#DIV/0!")
    formulas.write_formula(0, 3, "=TRUE()", None, True)
    formulas.write_formula(0, 4, "=NA()", None, "#N/A")

    dates = workbook.add_worksheet("Dates")
    dates.write_datetime(0, 0, datetime.datetime(2023, 3, 15, 12, 0), workbook.add_format({"num_format": "yyyy-mm-dd hh:mm"}))
    dates.write_number(0, 1, 0.75, workbook.add_format({"num_format": "hh:mm"}))
    dates.write_number(0, 2, 1.5, workbook.add_format({"num_format": "[h]:mm"}))
    dates.write_number(0, 3, 45000.5)
    dates.write_number(0, 4, 0.25, workbook.add_format({"num_format": "0.00%"}))

    workbook.add_worksheet("Empty")
    workbook.close()


def date1904(path):
    workbook = xlsxwriter.Workbook(path, {"date_1904": True})
    workbook.set_properties({"created": FIXED_TIME})
    sheet = workbook.add_worksheet("Sheet1")
    sheet.write_datetime(0, 0, datetime.datetime(2023, 1, 1), workbook.add_format({"num_format": "yyyy-mm-dd"}))
    workbook.close()


def inline(path):
    workbook = xlsxwriter.Workbook(path, {"constant_memory": True})
    workbook.set_properties({"created": FIXED_TIME})
    sheet = workbook.add_worksheet("Inline")
    sheet.write_string(0, 0, "inline")
    sheet.write_number(0, 1, 2)
    sheet.write_string(1, 0, " spaced ")
    workbook.close()


def no_refs(path):
    buffer = io.BytesIO()
    workbook = xlsxwriter.Workbook(buffer)
    workbook.set_properties({"created": FIXED_TIME})
    sheet = workbook.add_worksheet("NoRefs")
    sheet.write_row(0, 0, [1, 2, 3])
    sheet.write_row(1, 0, ["a", "b"])
    sheet.write_row(4, 1, [5])  # Its row keeps r="5"; the cell, counted, lands in column A.
    workbook.close()
    with zipfile.ZipFile(io.BytesIO(buffer.getvalue())) as source, \
            zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as target:
        for info in source.infolist():
            data = source.read(info.filename)
            if info.filename == "xl/worksheets/sheet1.xml":
                text = data.decode("utf-8")
                text = re.sub(r'(<c) r="[A-Z]+[0-9]+"', r"\1", text)
                text = re.sub(r'<row r="[12]"', "<row", text)
                data = text.encode("utf-8")
            target.writestr(zipfile.ZipInfo(info.filename, date_time=(2024, 1, 1, 0, 0, 0)), data,
                            zipfile.ZIP_DEFLATED)


def by_openpyxl(path):
    workbook = openpyxl.Workbook()
    workbook.properties.created = FIXED_TIME
    workbook.properties.modified = FIXED_TIME
    sheet = workbook.active
    sheet.title = "Py"
    sheet["A1"] = "text"
    sheet["B1"] = 3.25
    sheet["C1"] = True
    sheet["D1"] = datetime.datetime(2023, 3, 15, 12, 0)
    sheet["E1"] = "#N/A"
    sheet["A3"] = -7
    second = workbook.create_sheet("Second")
    second["B2"] = "second sheet"
    workbook.save(path)


def main():
    os.makedirs(HERE, exist_ok=True)
    basic(os.path.join(HERE, "basic.xlsx"))
    date1904(os.path.join(HERE, "date1904.xlsx"))
    inline(os.path.join(HERE, "inline.xlsx"))
    no_refs(os.path.join(HERE, "no_refs.xlsx"))
    by_openpyxl(os.path.join(HERE, "openpyxl.xlsx"))


if __name__ == "__main__":
    main()
