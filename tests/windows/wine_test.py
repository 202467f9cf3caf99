#!/usr/bin/env python3
"""gridpack.exe under Wine, held against the Linux build.

Every case runs the Windows program under Wine and, where the behaviour is
meant to be the same, the Linux program with the same arguments: standard
output, standard error and exit status must match (the Windows program
names itself "gridpack.exe" in usage lines; the Linux one is run as
"gridpack"). Cases where Windows differs on purpose (either slash separates
path components) state their expectation. Conversions of real workbooks
must give byte-identical Parquet files, which DuckDB then reads.

All cases share one Wine prefix and one running wineserver, so Wine starts
once.

Usage: wine_test.py --linux-exe PATH --windows-exe PATH --work DIR
                    --source-dir DIR [--corpus DIR]
"""

import argparse
import os
import shutil
import stat
import subprocess
import sys
import zipfile
from pathlib import Path

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
TIMEOUT = 300

failures = []


def check(name, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + name, flush=True)
    if not ok:
        failures.append(name)
        if detail:
            print("     " + detail.replace("\n", "\n     "), flush=True)


def windows_path(path):
    """The Z: drive path Wine gives a host path."""
    return "Z:" + str(path).replace("/", "\\")


class Runner:
    def __init__(self, args):
        self.linux_exe = os.path.abspath(args.linux_exe)
        self.work = Path(args.work).resolve()
        self.prefix = self.work / "wine-prefix"
        self.exe_dir = self.work / "bin"
        self.exe_dir.mkdir(parents=True, exist_ok=True)
        self.windows_exe = self.exe_dir / "gridpack.exe"
        shutil.copyfile(args.windows_exe, self.windows_exe)
        self.base_env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": os.environ.get("HOME", "/root"),
            "WINEPREFIX": str(self.prefix),
            "WINEDEBUG": "-all",
            "LANG": "C.UTF-8",
            # No Mono or Gecko installer prompts while the prefix is made.
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
        }

    def start(self):
        # A persistent server: every later wine64 call joins it. The first
        # start in a fresh prefix fills it (about 20 s).
        self.prefix.mkdir(parents=True, exist_ok=True)
        # Fails when a server for this prefix is already running: also fine.
        subprocess.run([WINESERVER, "-p"], env=self.base_env)
        # Not captured: the services wineboot starts outlive it and would
        # hold a captured pipe open.
        subprocess.run([WINE, "wineboot", "--init"], env=self.base_env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=TIMEOUT)

    def stop(self):
        subprocess.run([WINESERVER, "-k"], env=self.base_env)

    def windows(self, words, env=None, program=None):
        exe = program or self.windows_exe
        full_env = dict(self.base_env, **(env or {}))
        result = subprocess.run([WINE, str(exe)] + words, env=full_env, capture_output=True,
                                timeout=TIMEOUT, cwd=self.work)
        return result.returncode, result.stdout, result.stderr

    def linux(self, words, env=None, argv0="gridpack"):
        full_env = {"PATH": self.base_env["PATH"], **(env or {})}
        result = subprocess.run([argv0] + words, executable=self.linux_exe, env=full_env,
                                capture_output=True, timeout=TIMEOUT, cwd=self.work)
        return result.returncode, result.stdout, result.stderr


def same_as_linux(runner, name, windows_words, linux_words=None, env=None):
    """Runs both programs; the Windows outcome must equal the Linux one once
    "gridpack.exe" reads "gridpack" and each path printed reads as the
    Linux path given in its place. Whether the writer reports a batch as
    "buffered" depends on which worker finished first, on either system."""
    linux_words = linux_words if linux_words is not None else windows_words
    win = runner.windows(windows_words, env)
    lin = runner.linux(linux_words, env)
    replacements = [(b"gridpack.exe", b"gridpack")] + [
        (w.encode(), l.encode()) for w, l in zip(windows_words, linux_words) if w != l]
    def normal(text):
        for windows_text, linux_text in replacements:
            text = text.replace(windows_text, linux_text)
        return text.replace(b"wrote buffered batch", b"wrote batch")
    check(name, (win[0], normal(win[1]), normal(win[2])) == (lin[0], normal(lin[1]), lin[2]),
          "windows: %r\nlinux:   %r" % (win, lin))
    return win


def expect(runner, name, words, status, stderr=None, stdout=None, env=None):
    got = runner.windows(words, env)
    ok = got[0] == status and (stderr is None or got[2] == stderr) and (
        stdout is None or got[1] == stdout)
    check(name, ok, "got %r" % (got,))
    return got


def command_line_cases(runner):
    version = runner.linux(["--version"])[1]
    win = same_as_linux(runner, "help", ["--help"])
    check("help names no colour when redirected", b"\x1b" not in win[1])
    check("usage names the program as written",
          b"gridpack.exe" in runner.windows([])[2] and b"gridpack.exe" in runner.windows(["-x"])[2])
    # A copy under another name still calls itself gridpack in --version.
    renamed = runner.exe_dir / "renamed-tool.exe"
    shutil.copyfile(runner.windows_exe, renamed)
    got = runner.windows(["-V"], program=renamed)
    check("version under another program name", got == (0, version, b""), repr(got))
    got = runner.windows([], program=renamed)
    check("usage under another program name", b"renamed-tool.exe" in got[2] and got[0] == 2,
          repr(got))
    same_as_linux(runner, "nothing given", [])
    same_as_linux(runner, "similar option suggested", ["--sheet", "x"])
    same_as_linux(runner, "unknown short option", ["-x"])
    same_as_linux(runner, "unexpected bare word", ["-i", "a.xlsx", "-o", "b.parquet", "extra"])
    same_as_linux(runner, "repeated option", ["-i", "a.xlsx", "--input=b.xlsx"])
    same_as_linux(runner, "empty path", ["--input", "", "-o", "b"])
    same_as_linux(runner, "bad number", ["-i", "a.xlsx", "-o", "b", "--batch-size", "ten"])
    same_as_linux(runner, "colour off when redirected, terminal variables set", ["-x"],
                  env={"TERM": "xterm", "CLICOLOR": "1"})
    same_as_linux(runner, "forced colour", ["-x"], env={"CLICOLOR_FORCE": "1"})
    same_as_linux(runner, "NO_COLOR beats forced colour", ["-x"],
                  env={"CLICOLOR_FORCE": "1", "NO_COLOR": "1"})


def extension_cases(runner, book):
    unsupported = b"Error: Unsupported file extension. Please use .xlsx or .xlsb\n"
    for name, path in [("old format", "book.xls"), ("csv", "book.csv"), ("no extension", "book"),
                       ("only a dot name", ".xlsx"), ("empty extension", "book."),
                       ("trailing extension", "book.xlsx.bak")]:
        same_as_linux(runner, "extension: " + name, ["-i", path, "-o", "o.parquet"])
    # Windows separates components with either slash; Linux only with "/".
    expect(runner, "extension: backslash separates the folder", ["-i", "dir.xlsx\\book", "-o", "o"],
           1, unsupported)
    expect(runner, "extension: slash separates the folder", ["-i", "dir.xlsx/book", "-o", "o"],
           1, unsupported)
    # A folder path written with trailing separators still names the workbook.
    out = runner.work / "dispatch.parquet"
    for name, path in [("upper-case extension and backslashes", windows_path(book.upper_copy)),
                       ("forward slashes", "Z:" + str(book.upper_copy)),
                       ("xlsb dispatch", windows_path(book.xlsb))]:
        got = runner.windows(["-i", path, "-o", windows_path(out)])
        check("dispatch: " + name, got[0] == 0 and b"Writer thread: finished." in got[1], repr(got))


def bad_input_cases(runner, book, scratch):
    missing = scratch / "missing"
    folder = scratch / "folder.xlsx"
    folder.mkdir(exist_ok=True)
    damaged = scratch / "damaged.xlsx"
    damaged.write_bytes(book.xlsx.read_bytes()[: len(book.xlsx.read_bytes()) // 2])
    readonly = scratch / "readonly.parquet"
    readonly.write_bytes(b"")
    os.chmod(readonly, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
    # Each run fails alike on both systems: the same status, output and
    # first error line. The cause lines hold each system's own words for
    # the failure; for these cases the Windows ones are checked in full.
    # (Windows' text, and Wine's own wording of the same error code.)
    path_not_found = [b"The system cannot find the path specified", b"Path not found"]
    opened = b"Error converting file: Failed to open Excel file\n  caused by: cannot open '%s'\n"
    created = b"Error converting file: Failed to create output file\n  caused by: cannot create '%s'\n"
    cases = [
        ("missing input", [missing / "Book.xlsx", scratch / "o.parquet"],
         [opened % windows_path(missing / "Book.xlsx").encode() + b"  caused by: " + text + b"\n"
          for text in path_not_found]),
        ("folder as input", [folder, scratch / "o.parquet"], None),
        ("damaged archive", [damaged, scratch / "o.parquet"], None),
        ("missing output folder", [book.xlsx, missing / "o.parquet"],
         [created % windows_path(missing / "o.parquet").encode() + b"  caused by: " + text + b"\n"
          for text in path_not_found]),
        ("output is a folder", [book.xlsx, scratch], None),
        # Root may write a read-only file on Linux and, under Wine, on Windows.
        ("read-only output", [book.xlsx, readonly], None),
    ]
    for name, (source, target), windows_stderr in cases:
        win = runner.windows(["-i", windows_path(source), "-o", windows_path(target)])
        lin = runner.linux(["-i", str(source), "-o", str(target)])
        def first_line(text):
            return text.split(b"\n", 1)[0]
        win_out = win[1].replace(windows_path(source).encode(), str(source).encode()).replace(
            windows_path(target).encode(), str(target).encode())
        check("bad input: " + name,
              (win[0], win_out, first_line(win[2])) == (lin[0], lin[1], first_line(lin[2])),
              "windows: %r\nlinux:   %r" % (win, lin))
        if windows_stderr is not None:
            check("bad input, Windows' causes: " + name, win[2] in windows_stderr,
                  "got %r\nwanted one of %r" % (win[2], windows_stderr))
    # A misspelt sheet: the causes name the sheets, the same on both systems.
    sheet = same_as_linux(runner, "bad input: misspelt sheet name",
                          ["-i", windows_path(book.xlsx), "-o", windows_path(scratch / "o.parquet"),
                           "--sheet-name", "Order"],
                          ["-i", str(book.xlsx), "-o", str(scratch / "o.parquet"), "--sheet-name", "Order"])
    check("bad input: misspelt sheet name lists the sheets",
          sheet[2] == b"Error converting file: Failed to get worksheet cells reader\n"
                      b"  caused by: no sheet named 'Order'; the workbook's sheets are 'Orders', 'Notes'\n",
          repr(sheet))
    os.chmod(readonly, stat.S_IRUSR | stat.S_IWUSR)


def minimal_xlsx(path, rows):
    """A one-sheet workbook whose sheet data is `rows`, written with zipfile."""
    main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    package_rel = "http://schemas.openxmlformats.org/package/2006/relationships"
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as book:
        book.writestr("[Content_Types].xml", "<Types/>")
        book.writestr("_rels/.rels", f'<Relationships xmlns="{package_rel}"><Relationship Id="rId1" '
                      f'Type="{rel}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
        book.writestr("xl/workbook.xml", f'<workbook xmlns="{main}" xmlns:r="{rel}"><sheets>'
                      '<sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>')
        book.writestr("xl/_rels/workbook.xml.rels", f'<Relationships xmlns="{package_rel}"><Relationship '
                      f'Id="rId1" Type="{rel}/worksheet" Target="worksheets/sheet1.xml"/></Relationships>')
        book.writestr("xl/worksheets/sheet1.xml", f'<worksheet xmlns="{main}"><dimension ref="A1:B3"/>'
                      f'<sheetData>{rows}</sheetData></worksheet>')


def output_replacement_cases(runner, scratch):
    """The output is written under a temporary name and renamed over the
    output path (MoveFileExW) only when complete; a failure once the writer
    has started leaves the old file and no temporary file."""
    good = scratch / "replace-good.xlsx"
    minimal_xlsx(good, '<row r="1"><c r="A1" t="inlineStr"><is><t>a</t></is></c></row>'
                       '<row r="2"><c r="A2"><v>1</v></c></row><row r="3"><c r="A3"><v>2</v></c></row>')
    bad = scratch / "replace-bad.xlsx"
    minimal_xlsx(bad, '<row r="1"><c r="A1" t="inlineStr"><is><t>a</t></is></c></row>'
                      '<row r="2"><c r="A2"><v>1</v></c></row><row r="3"><c r="A3x"><v>2</v></c></row>')
    old = b"an old file from an earlier run"
    for name, source, status, stderr in [
            ("an existing file is replaced", good, 0, b""),
            ("a failure after the writer started leaves the old file", bad, 1,
             b"Error converting file: Failed to read cell\n"
             b"  caused by: part xl/worksheets/sheet1.xml, row 3\n"
             b"  caused by: malformed cell reference 'A3x'\n")]:
        folder = scratch / ("replace " + name)
        folder.mkdir()
        out = folder / "out.parquet"
        out.write_bytes(old)
        got = runner.windows(["-i", windows_path(source), "-o", windows_path(out)])
        data = out.read_bytes()
        left = sorted(p.name for p in folder.iterdir())
        if status == 0:
            kept = data.startswith(b"PAR1") and data.endswith(b"PAR1")
        else:
            kept = data == old and b"Found headers: 2 columns" in got[1]
        check("output: " + name,
              got[0] == status and got[2].replace(b"\r\n", b"\n") == stderr and kept and left == ["out.parquet"],
              "got %r, folder %r" % (got, left))


def conversion_cases(runner, workbooks, scratch, node, source_dir):
    """Each workbook converted by both programs with the same options; the
    files must be identical byte for byte. Returns the workbooks whose
    files were compared."""
    written = []
    compared = []
    for index, (book, options) in enumerate(workbooks):
        name = "%s %s" % (book.relative_to(book.parents[1]), " ".join(options))
        win_out = scratch / ("w%03d.parquet" % index)
        lin_out = scratch / ("l%03d.parquet" % index)
        win = same_as_linux(runner, "convert: " + name.strip(),
                            ["-i", windows_path(book), "-o", windows_path(win_out)] + options,
                            ["-i", str(book), "-o", str(lin_out)] + options)
        # Every success leaves a file, on either system.
        if win[0] == 0:
            check("identical Parquet: " + name.strip(),
                  win_out.exists() and lin_out.exists() and
                  win_out.read_bytes() == lin_out.read_bytes())
            written.append(win_out)
            compared.append(book)
    listing = scratch / "written.txt"
    listing.write_text("".join(str(p) + "\n" for p in written))
    result = subprocess.run([node, str(source_dir / "tests/e2e/read_all.mjs"), str(listing)],
                            capture_output=True, text=True, cwd=source_dir)
    check("DuckDB reads every file gridpack.exe wrote (%d)" % len(written),
          result.returncode == 0, result.stdout[-3000:] + result.stderr[-2000:])
    return compared


class Book:
    pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--linux-exe", required=True)
    parser.add_argument("--windows-exe", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--corpus", default=None)
    parser.add_argument("--node", default="node")
    args = parser.parse_args()

    source_dir = Path(args.source_dir).resolve()
    corpus = Path(args.corpus or source_dir / ".." / "shared" / "corpus").resolve()
    runner = Runner(args)
    scratch = runner.work / "scratch"
    shutil.rmtree(scratch, ignore_errors=True)
    scratch.mkdir(parents=True)

    book = Book()
    book.xlsx = source_dir / "examples" / "sample.xlsx"
    book.upper_copy = scratch / "Sample.XLSX"
    shutil.copyfile(book.xlsx, book.upper_copy)
    book.xlsb = source_dir / "tests" / "xlsb" / "fixtures" / "mixed_shared.xlsb"

    # Non-ASCII names reach CreateFileW intact.
    unicode_dir = scratch / "données ünïcode 表"
    unicode_dir.mkdir()
    shutil.copyfile(book.xlsx, unicode_dir / "классы.xlsx")

    workbooks = [(book.xlsx, []), (book.xlsx, ["--batch-size", "2"]), (book.xlsb, []),
                 (unicode_dir / "классы.xlsx", ["--skip-rows", "1"])]
    if corpus.is_dir():
        found = sorted(p for p in corpus.rglob("*") if p.suffix in (".xlsx", ".xlsb"))
        workbooks += [(p, []) for p in found]
    else:
        check("corpus present at %s" % corpus, False)

    runner.start()
    try:
        command_line_cases(runner)
        extension_cases(runner, book)
        bad_input_cases(runner, book, scratch)
        output_replacement_cases(runner, scratch)
        compared = conversion_cases(runner, workbooks, scratch, args.node, source_dir)
        from_corpus = [p for p in compared if p.is_relative_to(corpus)]
        for suffix in (".xlsx", ".xlsb"):
            count = sum(p.suffix == suffix for p in from_corpus)
            check("at least 10 corpus %s workbooks compared (%d)" % (suffix, count), count >= 10)
        check("at least 20 corpus workbooks compared (%d)" % len(from_corpus),
              len(from_corpus) >= 20)
    finally:
        runner.stop()

    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
