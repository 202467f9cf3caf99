#!/usr/bin/python3
"""Writes the malformed workbooks of the hostile-input tests into inputs/.

Usage: tests/hostile/make_inputs.py [OUT_DIR]   (default: inputs/ beside this script)

Every workbook is built here from nothing with the standard library's
zipfile and struct, then damaged on purpose: cut short, given a wrong CRC
or size, filled with XML or records that no reader should trust. Each file
is small (the worst ones compress well); the expected outcome of each is
in hostile_input_test.cpp.
"""
import io
import os
import struct
import sys
import zipfile

NS_MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
NS_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
NS_PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
REL_DOC = NS_REL + "/officeDocument"
REL_SHEET = NS_REL + "/worksheet"
REL_STRINGS = NS_REL + "/sharedStrings"

SHEET_PART = "xl/worksheets/sheet1.xml"
STRINGS_PART = "xl/sharedStrings.xml"


# ---------------------------------------------------------------- zip helpers

def make_zip(members):
    """members: list of (name, bytes, compress_type). Returns the archive bytes."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as z:
        for name, data, compression in members:
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = compression
            z.writestr(info, data)
    return buffer.getvalue()


def find_headers(archive, name):
    """Offsets of the local header and the central directory entry of `name`."""
    encoded = name.encode()

    def last_record(signature, name_length_at, name_at):
        # The last record with this signature whose name is `name`.
        found = None
        pos = archive.find(signature)
        while pos >= 0:
            name_len, = struct.unpack_from("<H", archive, pos + name_length_at)
            if archive[pos + name_at:pos + name_at + name_len] == encoded:
                found = pos
            pos = archive.find(signature, pos + 4)
        return found

    local = last_record(b"PK\x03\x04", 26, 30)
    central = last_record(b"PK\x01\x02", 28, 46)
    assert local is not None and central is not None, name
    return local, central


def patch_declared_size(archive, name, size):
    """Declares `size` as the uncompressed size of `name` in both headers."""
    data = bytearray(archive)
    local, central = find_headers(data, name)
    struct.pack_into("<I", data, local + 22, size)
    struct.pack_into("<I", data, central + 24, size)
    return bytes(data)


def flip_stored_byte(archive, name, old, new):
    """Replaces the first `old` byte string inside a stored member, keeping its CRC."""
    data = bytearray(archive)
    local, _ = find_headers(data, name)
    name_len, extra_len = struct.unpack_from("<HH", data, local + 26)
    start = local + 30 + name_len + extra_len
    size, = struct.unpack_from("<I", data, local + 18)
    at = data.find(old, start, start + size)
    assert at >= 0 and len(old) == len(new)
    data[at:at + len(old)] = new
    return bytes(data)


# --------------------------------------------------------------- xlsx helpers

def content_types(with_strings):
    overrides = ('<Override PartName="/xl/workbook.xml" ContentType="application/'
                 'vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
                 '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/'
                 'vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>')
    if with_strings:
        overrides += ('<Override PartName="/xl/sharedStrings.xml" ContentType="application/'
                      'vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>')
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>' + overrides + '</Types>').encode()


def relationships(rels):
    body = "".join('<Relationship Id="%s" Type="%s" Target="%s"/>' % r for r in rels)
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Relationships xmlns="%s">%s</Relationships>' % (NS_PKG, body)).encode()


WORKBOOK_XML = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                '<workbook xmlns="%s" xmlns:r="%s"><sheets>'
                '<sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>' % (NS_MAIN, NS_REL)).encode()


def sheet_xml(rows_xml, dimension="A1:B3"):
    dim = '<dimension ref="%s"/>' % dimension if dimension is not None else ""
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<worksheet xmlns="%s">%s<sheetData>%s</sheetData></worksheet>' % (NS_MAIN, dim, rows_xml)).encode()


def strings_xml(texts):
    items = "".join("<si><t>%s</t></si>" % t for t in texts)
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<sst xmlns="%s" count="%d" uniqueCount="%d">%s</sst>' % (NS_MAIN, len(texts), len(texts), items)).encode()


def inline(ref, text):
    return '<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, text)


def number(ref, value):
    return '<c r="%s"><v>%s</v></c>' % (ref, value)


# A header row and two data rows: the shape most cases start from.
GOOD_ROWS = ('<row r="1">' + inline("A1", "name") + inline("B1", "value") + '</row>'
             '<row r="2">' + inline("A2", "alpha") + number("B2", "1.5") + '</row>'
             '<row r="3">' + inline("A3", "beta") + number("B3", "2") + '</row>')


def xlsx(sheet, strings=None, workbook=WORKBOOK_XML, sheet_compression=zipfile.ZIP_DEFLATED,
         strings_compression=zipfile.ZIP_DEFLATED, workbook_compression=zipfile.ZIP_DEFLATED):
    rels = [("rId1", REL_SHEET, "worksheets/sheet1.xml")]
    if strings is not None:
        rels.append(("rId2", REL_STRINGS, "sharedStrings.xml"))
    members = [
        ("[Content_Types].xml", content_types(strings is not None), zipfile.ZIP_DEFLATED),
        ("_rels/.rels", relationships([("rId1", REL_DOC, "xl/workbook.xml")]), zipfile.ZIP_DEFLATED),
        ("xl/workbook.xml", workbook, workbook_compression),
        ("xl/_rels/workbook.xml.rels", relationships(rels), zipfile.ZIP_DEFLATED),
        (SHEET_PART, sheet, sheet_compression),
    ]
    if strings is not None:
        members.append((STRINGS_PART, strings, strings_compression))
    return make_zip(members)


# --------------------------------------------------------------- xlsb helpers
# Records as MS-XLSB 2.1.4 lays them out: the type and the size are each a
# little-endian run of 7-bit groups, the high bit marking another byte.

def varint(value, max_bytes):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            break
    assert len(out) <= max_bytes
    return bytes(out)


def record(rtype, payload=b"", declared_size=None):
    size = len(payload) if declared_size is None else declared_size
    return varint(rtype, 2) + varint(size, 4) + payload


def wide(text):
    encoded = text.encode("utf-16-le")
    return struct.pack("<I", len(encoded) // 2) + encoded


BRT_ROW_HDR, BRT_CELL_REAL, BRT_CELL_ST, BRT_CELL_ISST = 0, 5, 6, 7
BRT_SST_ITEM, BRT_BEGIN_SHEET, BRT_END_SHEET = 19, 129, 130
BRT_BEGIN_BOOK, BRT_END_BOOK, BRT_BEGIN_BUNDLE_SHS, BRT_END_BUNDLE_SHS = 131, 132, 143, 144
BRT_BEGIN_SHEET_DATA, BRT_END_SHEET_DATA, BRT_WS_DIM, BRT_BUNDLE_SH = 145, 146, 148, 156
BRT_BEGIN_SST, BRT_END_SST = 159, 160


def row_header(row):
    # Row, style, height, flags, then an empty column-span list.
    return record(BRT_ROW_HDR, struct.pack("<IIHHBI", row, 0, 300, 0, 0, 0))


def cell(col):
    # Column, then the 24-bit style index and flags.
    return struct.pack("<II", col, 0)


def cell_string(col, text):
    return record(BRT_CELL_ST, cell(col) + wide(text))


def cell_real(col, value):
    return record(BRT_CELL_REAL, cell(col) + struct.pack("<d", value))


def cell_shared(col, index):
    return record(BRT_CELL_ISST, cell(col) + struct.pack("<I", index))


def sheet_head(first_row=0, last_row=2, first_col=0, last_col=1):
    return (record(BRT_BEGIN_SHEET)
            + record(BRT_WS_DIM, struct.pack("<IIII", first_row, last_row, first_col, last_col))
            + record(BRT_BEGIN_SHEET_DATA))


SHEET_TAIL = record(BRT_END_SHEET_DATA) + record(BRT_END_SHEET)

GOOD_BIN_ROWS = (row_header(0) + cell_string(0, "name") + cell_string(1, "value")
                 + row_header(1) + cell_string(0, "alpha") + cell_real(1, 1.5)
                 + row_header(2) + cell_string(0, "beta") + cell_real(1, 2.0))


def workbook_bin():
    sheet = record(BRT_BUNDLE_SH, struct.pack("<II", 0, 1) + wide("rId1") + wide("Data"))
    return (record(BRT_BEGIN_BOOK) + record(BRT_BEGIN_BUNDLE_SHS) + sheet
            + record(BRT_END_BUNDLE_SHS) + record(BRT_END_BOOK))


def sst_bin(items):
    return (record(BRT_BEGIN_SST, struct.pack("<II", len(items), len(items)))
            + b"".join(items) + record(BRT_END_SST))


def sst_item(text):
    return record(BRT_SST_ITEM, b"\x00" + wide(text))


def xlsb(sheet, sst=None, sheet_compression=zipfile.ZIP_DEFLATED):
    rels = [("rId1", REL_SHEET, "worksheets/sheet1.bin")]
    if sst is not None:
        rels.append(("rId2", REL_STRINGS, "sharedStrings.bin"))
    types = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
             '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="bin" ContentType="application/vnd.ms-excel.sheet.binary.macroEnabled.main"/>'
             '</Types>').encode()
    members = [
        ("[Content_Types].xml", types, zipfile.ZIP_DEFLATED),
        ("_rels/.rels", relationships([("rId1", REL_DOC, "xl/workbook.bin")]), zipfile.ZIP_DEFLATED),
        ("xl/workbook.bin", workbook_bin(), zipfile.ZIP_DEFLATED),
        ("xl/_rels/workbook.bin.rels", relationships(rels), zipfile.ZIP_DEFLATED),
        ("xl/worksheets/sheet1.bin", sheet, sheet_compression),
    ]
    if sst is not None:
        members.append(("xl/sharedStrings.bin", sst, zipfile.ZIP_DEFLATED))
    return make_zip(members)


# ------------------------------------------------------------------ the cases

def billion_laughs():
    lines = ['<!ENTITY lol0 "lol">']
    for i in range(1, 10):
        lines.append('<!ENTITY lol%d "%s">' % (i, "&lol%d;" % (i - 1) * 10))
    return "<!DOCTYPE worksheet [" + "".join(lines) + "]>"


def many_rows(count):
    """Data rows 2..count+1, each one number cell: a sheet part of about 40 bytes a row."""
    return "".join('<row r="%d"><c r="A%d"><v>%d</v></c></row>' % (r, r, r) for r in range(2, count + 2))


def cases():
    good_xlsx = xlsx(sheet_xml(GOOD_ROWS))
    good_xlsb = xlsb(sheet_head() + GOOD_BIN_ROWS + SHEET_TAIL)
    out = {}

    # A valid pair, for the option cases and as a control.
    out["good.xlsx"] = good_xlsx
    out["good.xlsb"] = good_xlsb

    # Archives cut short: the central directory, then only its last bytes.
    out["truncated_half.xlsx"] = good_xlsx[: len(good_xlsx) // 2]
    out["truncated_tail.xlsx"] = good_xlsx[:-7]
    out["truncated_half.xlsb"] = good_xlsb[: len(good_xlsb) // 2]

    # CRC mismatches: stored parts with one byte changed after the CRC was taken.
    out["crc_workbook.xlsx"] = flip_stored_byte(
        xlsx(sheet_xml(GOOD_ROWS), workbook_compression=zipfile.ZIP_STORED), "xl/workbook.xml", b"Data", b"Dat4")
    big_rows = GOOD_ROWS + many_rows(500)
    out["crc_sheet.xlsx"] = flip_stored_byte(
        xlsx(sheet_xml(big_rows, "A1:B502"), sheet_compression=zipfile.ZIP_STORED), SHEET_PART,
        b"<v>499</v>", b"<v>498</v>")

    out["crc_sheet.xlsb"] = flip_stored_byte(
        xlsb(sheet_head() + GOOD_BIN_ROWS + SHEET_TAIL, sheet_compression=zipfile.ZIP_STORED),
        "xl/worksheets/sheet1.bin", struct.pack("<d", 2.0), struct.pack("<d", 3.0))

    # Parts that inflate to 100 times their declared size.
    sheet = sheet_xml(GOOD_ROWS + many_rows(2000), "A1:B2002")
    out["inflate_100x_sheet.xlsx"] = patch_declared_size(xlsx(sheet), SHEET_PART, len(sheet) // 100)
    strings = strings_xml(["s%d" % i for i in range(3000)])
    out["inflate_100x_strings.xlsx"] = patch_declared_size(
        xlsx(sheet_xml(GOOD_ROWS), strings), STRINGS_PART, len(strings) // 100)

    # A part that declares nearly 4 GiB and holds a few hundred bytes.
    out["declared_4gib_strings.xlsx"] = patch_declared_size(
        xlsx(sheet_xml(GOOD_ROWS), strings_xml(["a", "b"])), STRINGS_PART, 0xFFFFFFF0)

    # Deeply nested and unterminated XML.
    deep = "<x>" * 1_000_000
    out["nested_sheet.xlsx"] = xlsx(
        ('<?xml version="1.0"?><worksheet xmlns="%s">%s' % (NS_MAIN, deep)).encode())
    out["nested_strings.xlsx"] = xlsx(
        sheet_xml(GOOD_ROWS), ('<sst xmlns="%s"><si>%s' % (NS_MAIN, deep)).encode())
    whole = sheet_xml(GOOD_ROWS + many_rows(50), "A1:B52")
    out["unterminated_data.xlsx"] = xlsx(whole[: whole.index(b"</sheetData>")])
    out["unterminated_tag.xlsx"] = xlsx(sheet_xml(GOOD_ROWS)[:150])

    # DOCTYPEs with entity definitions (an exponential entity expansion).
    out["doctype_sheet.xlsx"] = xlsx(
        ('<?xml version="1.0"?>%s<worksheet xmlns="%s"><sheetData><row r="1"><c r="A1" t="inlineStr">'
         '<is><t>&lol9;</t></is></c></row></sheetData></worksheet>' % (billion_laughs(), NS_MAIN)).encode())
    out["doctype_strings.xlsx"] = xlsx(
        sheet_xml(GOOD_ROWS),
        ('<?xml version="1.0"?>%s<sst xmlns="%s"><si><t>&lol9;</t></si></sst>'
         % (billion_laughs().replace("worksheet", "sst", 1), NS_MAIN)).encode())

    # The largest extent a sheet may declare, over three cells.
    out["huge_dimension.xlsx"] = xlsx(sheet_xml(GOOD_ROWS, "A1:XFD1048576"))
    # References whose row or column does not fit 32 bits.
    out["dimension_past_32bit.xlsx"] = xlsx(sheet_xml(GOOD_ROWS, "A1:B4294967297"))
    out["row_past_32bit.xlsx"] = xlsx(sheet_xml(
        GOOD_ROWS + '<row r="4">' + number("A4294967300", "1") + '</row>', "A1:B4"))
    out["column_past_32bit.xlsx"] = xlsx(sheet_xml(
        GOOD_ROWS + '<row r="4">' + number("ZZZZZZZZ4", "1") + '</row>', "A1:B4"))
    out["row_element_past_32bit.xlsx"] = xlsx(sheet_xml(
        GOOD_ROWS + '<row r="4294967297"><c><v>1</v></c></row>', "A1:B4"))

    # A shared-string index one past the table.
    out["shared_index_past_table.xlsx"] = xlsx(
        sheet_xml('<row r="1"><c r="A1" t="s"><v>0</v></c></row>'
                  '<row r="2"><c r="A2" t="s"><v>1</v></c></row>'
                  '<row r="3"><c r="A3" t="s"><v>2</v></c></row>', "A1:A3"),
        strings_xml(["head", "one"]))

    # One column whose texts pass the column limit of the test build of the
    # executable (64 KiB): a 1 KiB shared string referenced by 100 data rows.
    # Rows and cells without references count up.
    rows = '<row><c t="inlineStr"><is><t>text</t></is></c></row>' + '<row><c t="s"><v>0</v></c></row>' * 100
    out["text_column_past_limit.xlsx"] = xlsx(sheet_xml(rows, "A1:A101"), strings_xml(["x" * 1024]))

    # xlsb: records that claim more than the part holds.
    data_rows = GOOD_BIN_ROWS + row_header(3)
    out["record_past_part.xlsb"] = xlsb(sheet_head() + data_rows + record(BRT_CELL_REAL, cell(0), 1000))
    out["record_past_part_head.xlsb"] = xlsb(record(BRT_BEGIN_SHEET) + record(BRT_WS_DIM, b"\0" * 8, 16))
    out["record_size_2gib.xlsb"] = xlsb(sheet_head() + data_rows + varint(BRT_CELL_REAL, 2) + b"\xff\xff\xff\x7f")
    out["truncated_record.xlsb"] = xlsb(sheet_head() + data_rows + varint(BRT_CELL_REAL, 2) + b"\x90")
    string_record = record(BRT_CELL_ST, cell(0) + struct.pack("<I", 0x7FFFFFFF) + "ab".encode("utf-16-le"))
    out["string_past_record.xlsb"] = xlsb(sheet_head() + data_rows + string_record + SHEET_TAIL)
    out["sst_string_past_record.xlsb"] = xlsb(
        sheet_head() + GOOD_BIN_ROWS + SHEET_TAIL,
        sst_bin([sst_item("a"), record(BRT_SST_ITEM, b"\x00" + struct.pack("<I", 1_000_000) + b"z\x00")]))
    out["shared_index_past_table.xlsb"] = xlsb(
        sheet_head(0, 2, 0, 0) + row_header(0) + cell_shared(0, 0) + row_header(1) + cell_shared(0, 1)
        + row_header(2) + cell_shared(0, 2) + SHEET_TAIL,
        sst_bin([sst_item("head"), sst_item("one")]))
    # The .xlsb twin of text_column_past_limit.xlsx.
    out["text_column_past_limit.xlsb"] = xlsb(
        sheet_head(0, 100, 0, 0) + row_header(0) + cell_string(0, "text")
        + b"".join(row_header(r) + cell_shared(0, 0) for r in range(1, 101)) + SHEET_TAIL,
        sst_bin([sst_item("x" * 1024)]))
    return out


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "inputs")
    os.makedirs(out_dir, exist_ok=True)
    for name, data in sorted(cases().items()):
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
