#!/usr/bin/python3
"""Builds the seed corpora of the fuzz targets from the project's own files.

Usage: fuzz/make_seeds.py OUT_DIR [SHARED_CORPUS_DIR]

Writes OUT_DIR/<target>/ for each fuzz target. Seeds come from the test
fixtures and examples of this repository, from the parts inside them, and
from small documents, argument lists and float bit patterns written here.
When SHARED_CORPUS_DIR is given, its small workbooks are linked (not
copied) as extra seeds of the container and reader targets.
"""
import io
import math
import os
import shutil
import struct
import sys
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURE_DIRS = ["tests/xlsx/fixtures", "tests/xlsb/fixtures", "tests/hostile/inputs", "examples"]
SHARED_SEED_MAX_BYTES = 256 * 1024
# Valid inputs whose few kilobytes expand to gigabytes of cell text: each run
# of them takes longer than the fuzzers' timeout, by design of the input.
HEAVY_INPUTS = {"text_column_2gib.xlsx"}


def workbooks(suffix):
    for rel in FIXTURE_DIRS:
        folder = os.path.join(ROOT, rel)
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            if name.endswith(suffix) and name not in HEAVY_INPUTS:
                yield os.path.join(folder, name)


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def parts(path):
    """Every member of a workbook archive as (name, bytes); none if it is not one."""
    try:
        with zipfile.ZipFile(path) as z:
            return [(info.filename, z.read(info)) for info in z.infolist()]
    except (zipfile.BadZipFile, OSError, RuntimeError, ValueError, EOFError):
        return []


def small_zips():
    out = {}
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_STORED) as z:
        z.writestr("a.txt", b"stored bytes")
        z.writestr("dir/", b"")
    out["stored.zip"] = buffer.getvalue()
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("x.xml", b"<a>" + b"<b>text</b>" * 50 + b"</a>")
        z.writestr("empty", b"")
    out["deflated.zip"] = buffer.getvalue()

    class Unseekable(io.RawIOBase):
        """Makes zipfile write data descriptors, as streaming writers do."""

        def __init__(self):
            self.data = bytearray()

        def writable(self):
            return True

        def write(self, b):
            self.data += b
            return len(b)

    sink = Unseekable()
    with zipfile.ZipFile(sink, "w", zipfile.ZIP_DEFLATED) as z:
        with z.open("streamed.bin", "w") as member:
            member.write(bytes(range(256)) * 8)
    out["descriptor.zip"] = bytes(sink.data)
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED, allowZip64=True) as z:
        with z.open("big.bin", "w", force_zip64=True) as member:
            member.write(b"z" * 1000)
    out["zip64.zip"] = buffer.getvalue()
    return out


XML_DOCS = {
    "plain.xml": b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<root a="1" b=\'two\'><x/>text</root>',
    "entities.xml": b"<r t=\"&lt;&amp;&gt;&quot;&apos;\">&#65;&#x42;&#x1F600;&amp;</r>",
    "cdata.xml": b"<r><![CDATA[ <not a tag> ]]>tail<!-- note --><?pi data?></r>",
    "namespaces.xml": b'<x:r xmlns:x="urn:a" xmlns="urn:b"><x:c x:a="v"/><d/></x:r>',
    "utf8.xml": "<r n=\"\u00e9\u4e2d\">\u00fc\U0001F600</r>".encode("utf-8"),
    "bom.xml": b"\xef\xbb\xbf<r/>",
    "whitespace.xml": b"<r \n\t a = \"1\" >\r\n  <s>\r</s>\n</r >",
    "doctype.xml": b'<!DOCTYPE r [<!ENTITY e "x">]><r>&e;</r>',
    "nested.xml": b"<a>" * 40 + b"</a>" * 40,
    "unclosed.xml": b"<a><b>",
    "mismatch.xml": b"<a></b>",
    "bad_ref.xml": b"<a>&#0;&#xD800;&nope;</a>",
}

ARGUMENT_LISTS = [
    ["gridpack", "-i", "book.xlsx", "-o", "out.parquet"],
    ["gridpack", "--input", "in.xlsb", "--output", "o", "--sheet-name", "Sheet 1"],
    ["gridpack", "--input=in.xlsx", "--output=o.parquet", "--sheet-index=3", "--skip-rows=2", "--batch-size=100"],
    ["gridpack", "-iin.xlsx", "-o=out", "--batch-size", "18446744073709551615"],
    ["gridpack", "-h"],
    ["gridpack", "-V"],
    ["gridpack", "--help=x"],
    ["gridpack", "--inptu", "a.xlsx"],
    ["gridpack", "-i", "a.xlsx", "-o", "b", "--", "extra"],
    ["gridpack", "-i", "-", "-o", "-x"],
    ["gridpack", "-i", "a", "-i", "b"],
    ["gridpack", "--batch-size", "18446744073709551616", "-i", "a", "-o", "b"],
    ["gridpack", "--skip-rows", "+1", "-i", "a", "-o", "b"],
    ["gridpack", "--sheet-name", "\u00e9t\u00e9", "-i", "a", "-o", "b"],
    ["C:\\tools\\gridpack.exe", "-x"],
    ["/usr/bin/gridpack", "--sheet-index"],
]

INTERESTING_DOUBLES = [
    0.0, -0.0, 1.0, -1.0, 0.1, 0.2, 0.30000000000000004, 1 / 3, 2 / 3, 100.0, 1e15, 1e16, 1e17, 1e21,
    1e22, 1e23, 123456789012345680.0, 9007199254740992.0, 9007199254740993.0, 5e-324, 2.2250738585072014e-308,
    2.225073858507201e-308, 1.7976931348623157e308, 1e-7, 1.5e-5, 45000.5, 44927.0, 3.14159, math.pi, math.e,
    math.inf, -math.inf, math.nan, 4.35, 0.000123, 1234567.125, 2 ** 63, 2 ** 64, -(2 ** 31), 1e-300,
]


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    out = sys.argv[1]
    shared = sys.argv[2] if len(sys.argv) == 3 else None
    shutil.rmtree(out, ignore_errors=True)

    for name, data in small_zips().items():
        write(os.path.join(out, "zip_archive"), name, data)
    for path in list(workbooks(".xlsx")) + list(workbooks(".xlsb")):
        base = os.path.basename(path)
        data = read(path)
        write(os.path.join(out, "zip_archive"), base, data)
        target = "xlsx_reader" if base.endswith(".xlsx") else "xlsb_reader"
        write(os.path.join(out, target), base, data)
        for part_name, part in parts(path):
            flat = base + "__" + part_name.replace("/", "_")
            if part_name.endswith(".xml") or part_name.endswith(".rels"):
                if len(part) <= 64 * 1024:
                    write(os.path.join(out, "xml_tokenizer"), flat, part)
            elif part_name.endswith(".bin") and base.endswith(".xlsb"):
                # The xlsb target also reads its input as a bare sheet part.
                write(os.path.join(out, "xlsb_reader"), flat, part)

    for name, data in XML_DOCS.items():
        write(os.path.join(out, "xml_tokenizer"), name, data)
    for i, words in enumerate(ARGUMENT_LISTS):
        write(os.path.join(out, "option_parser"), "args%02d" % i, b"\0".join(w.encode("utf-8") for w in words))
    for i, value in enumerate(INTERESTING_DOUBLES):
        write(os.path.join(out, "float_text"), "double%02d" % i, struct.pack("<d", value))

    if shared and os.path.isdir(shared):
        for dirpath, _, names in os.walk(shared):
            for name in sorted(names):
                path = os.path.join(dirpath, name)
                if os.path.getsize(path) > SHARED_SEED_MAX_BYTES:
                    continue
                link = os.path.relpath(path, shared).replace("/", "_")
                for suffix, targets in ((".xlsx", ["zip_archive", "xlsx_reader"]),
                                        (".xlsb", ["zip_archive", "xlsb_reader"])):
                    if name.lower().endswith(suffix):
                        for target in targets:
                            folder = os.path.join(out, "shared", target)
                            os.makedirs(folder, exist_ok=True)
                            os.symlink(path, os.path.join(folder, link))


if __name__ == "__main__":
    main()
