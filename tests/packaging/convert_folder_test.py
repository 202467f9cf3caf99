#!/usr/bin/env python3
"""scripts/convert-folder.sh, the README's many-workbooks example, run as the
README shows it on twenty workbooks of the shared corpus (in subfolders, one
name with a space): every workbook has one line in the job log, every
success left a Parquet file that DuckDB reads whole (one with no rows for a
sheet with no rows below its header), every failure left no file, is reported and has its exit status in the
log, and the script's own status says whether all converted.

    convert_folder_test.py PROJECT_DIR GRIDPACK NODE
"""
import os
import pathlib
import shlex
import shutil
import subprocess
import sys
import tempfile

COUNT = 20


def fail(message):
    print(f"FAIL: {message}")
    sys.exit(1)


def pick_workbooks(corpus):
    """Twenty workbooks spread over the corpus's writers: every seventh in
    sorted order."""
    books = sorted(p for p in corpus.rglob("*")
                   if p.is_file() and p.suffix.lower() in (".xlsx", ".xlsb"))
    picked = books[::7][:COUNT]
    if len(picked) < COUNT:
        fail(f"the corpus at {corpus} has only {len(books)} workbooks; {COUNT} spread ones needed")
    return picked


def main():
    project, gridpack, node = pathlib.Path(sys.argv[1]), sys.argv[2], sys.argv[3]
    corpus = (project / ".." / "shared" / "corpus").resolve()
    if not corpus.is_dir():
        fail(f"the shared corpus is missing: expected the workbooks at {corpus}")

    with tempfile.TemporaryDirectory() as scratch:
        scratch = pathlib.Path(scratch)
        source, target = scratch / "in", scratch / "out"
        expected = set()
        for i, book in enumerate(pick_workbooks(corpus)):
            relative = pathlib.Path(book.relative_to(corpus))
            if i == 0:  # One name with a space, to check the quoting.
                relative = relative.with_name("with space " + relative.name)
            (source / relative).parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(book, source / relative)
            expected.add(str(relative))

        run = subprocess.run([str(project / "scripts" / "convert-folder.sh"), str(source),
                              str(target), "2"],
                             env=dict(os.environ, GRIDPACK=gridpack),
                             capture_output=True, text=True)
        print(run.stdout, run.stderr, sep="")

        lines = (target / "joblog.tsv").read_text().splitlines()
        statuses = {}
        for line in lines[1:]:
            fields = line.split("\t")
            words = shlex.split(fields[8])
            if words[0] != "convert_one" or len(words) != 2:
                fail(f"unexpected command in the job log: {fields[8]}")
            book = str(pathlib.Path(words[1]))
            if book in statuses:
                fail(f"{book} appears twice in the job log")
            statuses[book] = (int(fields[6]), int(fields[7]))
        if set(statuses) != expected:
            fail(f"the job log names {sorted(statuses)}, the folder holds {sorted(expected)}")

        converted = [b for b, s in statuses.items() if s == (0, 0)]
        failed = [b for b in statuses if b not in converted]
        outputs = {str(p.relative_to(target)) for p in target.rglob("*.parquet")}
        for book in converted:
            parquet = str(pathlib.Path(book).with_suffix(".parquet"))
            if parquet not in outputs:
                fail(f"{book} converted but left no file")
        stray = outputs - {str(pathlib.Path(b).with_suffix(".parquet")) for b in converted}
        if stray:
            fail(f"Parquet files left by failed conversions: {sorted(stray)}")
        for book in failed:
            if book not in run.stderr:
                fail(f"the failure of {book} is not reported")
        if (run.returncode == 0) != (not failed):
            fail(f"exit status {run.returncode} with {len(failed)} failed conversions")
        if not converted:
            fail("no workbook converted")

        listing = scratch / "outputs.txt"
        listing.write_text("".join(str(target / p) + "\n" for p in sorted(outputs)))
        read = subprocess.run([node, str(project / "tests" / "e2e" / "read_all.mjs"), str(listing)],
                              capture_output=True, text=True)
        if read.returncode != 0:
            fail("DuckDB cannot read every output:\n" + read.stdout + read.stderr)
        print(f"{len(converted)} converted and read back, {len(failed)} failed and logged")


if __name__ == "__main__":
    main()
