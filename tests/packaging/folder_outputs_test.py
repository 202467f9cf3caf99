#!/usr/bin/python3
"""The many-workbooks scripts on small folders this test writes with
xlsxwriter: scripts/convert-folder.sh, and scripts/slurm-convert.sh with a
stand-in for sbatch that runs the array's tasks here one after another.

Each case is a folder of workbooks, Office lock files, a truncated workbook
and files an earlier run left in the target; a script run on it with or
without --keep-extension or --all-sheets (then with a stand-in for gridpack);
and what must follow: the exit status, lines of
the console, the Parquet files in the target (each byte for byte gridpack's
own conversion of its workbook, or the earlier run's file untouched), and
the manifest or the list of books. A refused run must leave the target as
it was and submit nothing.

    folder_outputs_test.py PROJECT_DIR GRIDPACK
"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

import xlsxwriter

# Runs the array job the way Slurm would, one task after another: each task
# with its index in SLURM_ARRAY_TASK_ID and its output in the log file
# named by --output (%A the job, %a the task). It records its arguments and
# prints the job's id, as --parsable does.
FAKE_SBATCH = r"""#!/usr/bin/env bash
set -euo pipefail
printf '%s\n' "$@" >"$SBATCH_RECORD"
while [[ $1 == --* ]]; do
  case $1 in
    --array=*) range=${1#--array=}; range=${range%%%*}; last=${range#1-} ;;
    --output=*) log=${1#--output=} ;;
  esac
  shift
done
for ((task = 1; task <= last; task++)); do
  file=${log//%A/4242}; file=${file//%a/$task}
  SLURM_ARRAY_TASK_ID=$task bash "$@" >"$file" 2>&1 || true
done
echo 4242
"""

# Stands in for a gridpack with --all-sheets: records its arguments, one
# run a line, and writes the input's path into its output (into
# <output>/Data.parquet with --all-sheets); an input named broken fails.
FAKE_GRIDPACK = r"""#!/usr/bin/env bash
set -euo pipefail
printf '%s\n' "$*" >>"$GRIDPACK_RECORD"
input=$2 output=$4
if [[ $input == *broken* ]]; then
  echo "Error converting file: cut short" >&2
  exit 1
fi
if [[ ${5:-} == --all-sheets ]]; then
  mkdir -p "$output"
  output=$output/Data.parquet
fi
printf '%s' "$input" >"$output"
"""

CLASH = "{lister}: these workbooks would write the same output file (names compared ignoring case), so none is converted:"
RENAME_OR_KEEP = ("Rename all but one in each group, or give --keep-extension first to name each "
                  "output <name>.<ext>.parquet.")
RENAME = "Their names differ only in case: rename all but one in each group."
CLASH_FOLDER = ("{lister}: these workbooks would write the same output folder (names compared ignoring case), "
                "so none is converted:")
RENAME_OR_KEEP_FOLDER = ("Rename all but one in each group, or give --keep-extension first to name each "
                         "output <name>.<ext>/.")
LOCK = "skipped {}: an Office lock file (present while the workbook is open), not a workbook"

# Files of a case: path -> what it holds. "book" a workbook of its own
# (its cells name its path), "xlsb" the project's .xlsb fixture, "broken"
# a workbook cut in half, "lock" the bytes of an Office lock file.
# Earlier: files already in the target -> their bytes.
# Outputs: every .parquet file expected in the target afterwards -> the
# workbook whose conversion it is, or "earlier" for an earlier run's file.
# Rows: the manifest (convert-folder.sh) or books.txt (slurm-convert.sh),
# as (input, output, status); books.txt has no status.
# Lines: lines the console must show, {source} and {target} standing for
# the folders and {lister} for scripts/list-workbooks.sh.
# Sbatch: the arguments the stand-in for sbatch was given.
# Logs: a task's log under the target -> text it must hold.
# Fake: run FAKE_GRIDPACK in place of gridpack (each output then holds its
# workbook's path); calls: the argument lines it must have been given, in
# any order, {source} and {target} standing for the folders.
CASES = [
    dict(name="all-sheets: each workbook's sheets in its own folder, the manifest naming it",
         script="folder", options=["--all-sheets"], fake=True,
         files={"report.xlsx": "book", "sub/other.xlsb": "xlsb"},
         status=0,
         outputs={"report/Data.parquet": "report.xlsx", "sub/other/Data.parquet": "sub/other.xlsb"},
         rows=[("report.xlsx", "report/", "converted"), ("sub/other.xlsb", "sub/other/", "converted")],
         calls=["--input {source}/report.xlsx --output {target}/report --all-sheets",
                "--input {source}/sub/other.xlsb --output {target}/sub/other --all-sheets"],
         lines=["converted 2 of 2 workbooks into {target}; job log {target}/joblog.tsv, "
                "manifest {target}/manifest.tsv"]),
    dict(name="all-sheets: folders equal ignoring case or extension refused",
         script="folder", options=["--all-sheets"], fake=True,
         files={"a.xlsx": "book", "a.xlsb": "xlsb", "A.XLSX": "book", "sub/q.xlsx": "book", "Sub/Q.xlsm": "book",
                "fine.xlsx": "book"},
         status=2, outputs=None,
         lines=[CLASH_FOLDER, "  A/:", "    A.XLSX", "    a.xlsb", "    a.xlsx", "  Sub/Q/:", "    Sub/Q.xlsm",
                "    sub/q.xlsx", RENAME_OR_KEEP_FOLDER]),
    dict(name="all-sheets with keep-extension: a folder per workbook of one name",
         script="folder", options=["--all-sheets", "--keep-extension"], fake=True,
         files={"report.xlsx": "book", "report.xlsb": "xlsb"},
         status=0,
         outputs={"report.xlsx/Data.parquet": "report.xlsx", "report.xlsb/Data.parquet": "report.xlsb"},
         rows=[("report.xlsb", "report.xlsb/", "converted"), ("report.xlsx", "report.xlsx/", "converted")],
         calls=["--input {source}/report.xlsb --output {target}/report.xlsb --all-sheets",
                "--input {source}/report.xlsx --output {target}/report.xlsx --all-sheets"],
         lines=["converted 2 of 2 workbooks into {target}; job log {target}/joblog.tsv, "
                "manifest {target}/manifest.tsv"]),
    dict(name="all-sheets with keep-extension still refuses names differing in case",
         script="folder", options=["--keep-extension", "--all-sheets"], fake=True,
         files={"report.xlsx": "book", "Report.xlsx": "book"},
         status=2, outputs=None,
         lines=[CLASH_FOLDER, "  Report.xlsx/:", "    Report.xlsx", "    report.xlsx", RENAME]),
    dict(name="all-sheets: a failure among good workbooks",
         script="folder", options=["--all-sheets"], fake=True,
         files={"a.xlsx": "book", "broken.xlsx": "book"},
         status=1, outputs={"a/Data.parquet": "a.xlsx"},
         rows=[("a.xlsx", "a/", "converted"), ("broken.xlsx", "broken/", "failed")],
         calls=["--input {source}/a.xlsx --output {target}/a --all-sheets",
                "--input {source}/broken.xlsx --output {target}/broken --all-sheets"],
         lines=["converted 1 of 2 workbooks into {target}; job log {target}/joblog.tsv, "
                "manifest {target}/manifest.tsv",
                "failed (1):", "  exit 1  convert_one broken.xlsx"]),
    dict(name="clash of case and extension refused",
         script="folder", options=[],
         files={"report.xlsx": "book", "report.XLSX": "book", "report.xlsb": "xlsb",
                "other.xlsx": "book"},
         status=2, outputs=None,
         lines=[CLASH, "  report.parquet:", "    report.XLSX", "    report.xlsb", "    report.xlsx",
                RENAME_OR_KEEP]),
    dict(name="clash of folder names refused, each group named",
         script="folder", options=[],
         files={"Sales/q1.xlsx": "book", "sales/Q1.xlsx": "book", "a.xlsx": "book", "A.xlsb": "xlsb",
                "b.xlsx": "book"},
         status=2, outputs=None,
         lines=[CLASH, "  A.parquet:", "    A.xlsb", "    a.xlsx", "  Sales/q1.parquet:",
                "    Sales/q1.xlsx", "    sales/Q1.xlsx", RENAME_OR_KEEP]),
    dict(name="clash of non-ASCII capitals refused",
         script="folder", options=[],
         files={"Été.xlsx": "book", "été.xlsx": "book"},
         status=2, outputs=None,
         lines=[CLASH, "  Été.parquet:", "    Été.xlsx", "    été.xlsx"]),
    dict(name="a path no list line can hold refused",
         script="folder", options=[],
         files={"tab\there.xlsx": "book", "fine.xlsx": "book"},
         status=1, outputs=None,
         lines=["{lister}: a workbook's path under {source} holds a tab or a line break; "
                "the list is one line per workbook"]),
    dict(name="keep-extension converts every workbook of one name",
         script="folder", options=["--keep-extension"],
         files={"report.xlsx": "book", "report.xlsb": "xlsb", "sub/report.xlsx": "book"},
         status=0,
         outputs={"report.xlsx.parquet": "report.xlsx", "report.xlsb.parquet": "report.xlsb",
                  "sub/report.xlsx.parquet": "sub/report.xlsx"},
         rows=[("report.xlsb", "report.xlsb.parquet", "converted"),
               ("report.xlsx", "report.xlsx.parquet", "converted"),
               ("sub/report.xlsx", "sub/report.xlsx.parquet", "converted")],
         lines=["converted 3 of 3 workbooks into {target}; job log {target}/joblog.tsv, "
                "manifest {target}/manifest.tsv"]),
    dict(name="keep-extension still refuses names differing in case",
         script="folder", options=["--keep-extension"],
         files={"report.xlsx": "book", "report.XLSX": "book", "report.xlsb": "xlsb"},
         status=2, outputs=None,
         lines=[CLASH, "  report.XLSX.parquet:", "    report.XLSX", "    report.xlsx", RENAME]),
    dict(name="lock files skipped",
         script="folder", options=[],
         files={"report.xlsx": "book", "~$report.xlsx": "lock", "sub/~$Budget.XLSB": "lock"},
         status=0, outputs={"report.parquet": "report.xlsx"},
         rows=[("report.xlsx", "report.parquet", "converted")],
         lines=[LOCK.format("sub/~$Budget.XLSB"), LOCK.format("~$report.xlsx"),
                "converted 1 of 1 workbooks into {target}; job log {target}/joblog.tsv, "
                "manifest {target}/manifest.tsv"]),
    dict(name="every extension gridpack reads is a workbook, others are not",
         script="folder", options=[],
         files={"macros.xlsm": "book", "sub/Form.XLTX": "book", "plan.xltm": "book", "tools.xlam": "book",
                "notes.txt": "lock", "old.xls": "lock"},
         status=0,
         outputs={"macros.parquet": "macros.xlsm", "sub/Form.parquet": "sub/Form.XLTX",
                  "plan.parquet": "plan.xltm", "tools.parquet": "tools.xlam"},
         rows=[("macros.xlsm", "macros.parquet", "converted"), ("plan.xltm", "plan.parquet", "converted"),
               ("sub/Form.XLTX", "sub/Form.parquet", "converted"),
               ("tools.xlam", "tools.parquet", "converted")],
         lines=["converted 4 of 4 workbooks into {target}; job log {target}/joblog.tsv, "
                "manifest {target}/manifest.tsv"]),
    dict(name="a macro workbook and its plain twin clash",
         script="folder", options=[],
         files={"report.xlsx": "book", "report.xlsm": "book"},
         status=2, outputs=None,
         lines=[CLASH, "  report.parquet:", "    report.xlsm", "    report.xlsx", RENAME_OR_KEEP]),
    dict(name="a failure among good workbooks leaves theirs and the earlier files",
         script="folder", options=[],
         files={"a.xlsx": "book", "broken.xlsx": "broken", "sub/c.xlsx": "book"},
         earlier={"broken.parquet": b"an earlier run's output", "gone.parquet": b"a removed workbook's"},
         status=1,
         outputs={"a.parquet": "a.xlsx", "sub/c.parquet": "sub/c.xlsx", "broken.parquet": "earlier",
                  "gone.parquet": "earlier"},
         rows=[("a.xlsx", "a.parquet", "converted"), ("broken.xlsx", "broken.parquet", "failed"),
               ("sub/c.xlsx", "sub/c.parquet", "converted")],
         lines=["converted 2 of 3 workbooks into {target}; job log {target}/joblog.tsv, "
                "manifest {target}/manifest.tsv",
                "failed (1):", "  exit 1  convert_one broken.xlsx"]),
    dict(name="slurm: clash refused before anything is submitted",
         script="slurm", options=[],
         files={"report.xlsx": "book", "Report.xlsb": "xlsb"},
         status=2, outputs=None,
         lines=[CLASH, "  Report.parquet:", "    Report.xlsb", "    report.xlsx", RENAME_OR_KEEP]),
    dict(name="slurm: keep-extension, lock file skipped, failure keeps the earlier file",
         script="slurm", options=["--keep-extension"],
         files={"report.xlsx": "book", "report.xlsb": "xlsb", "~$report.xlsx": "lock",
                "broken.xlsx": "broken"},
         earlier={"broken.xlsx.parquet": b"an earlier run's output"},
         status=0,
         outputs={"report.xlsx.parquet": "report.xlsx", "report.xlsb.parquet": "report.xlsb",
                  "broken.xlsx.parquet": "earlier"},
         rows=[("broken.xlsx", "broken.xlsx.parquet", None), ("report.xlsb", "report.xlsb.parquet", None),
               ("report.xlsx", "report.xlsx.parquet", None)],
         lines=[LOCK.format("~$report.xlsx"), "4242"],
         sbatch=["--parsable", "--array=1-3%8", "--output={target}/logs/%A_%a.log",
                 "{project}/scripts/convert-task.sh", "{target}/books.txt", "{source}", "{target}"],
         logs={"logs/4242_1.log": "broken.xlsx: Error converting file: ",
               "logs/4242_3.log": "report.xlsx: wrote {target}/report.xlsx.parquet"}),
]


def write_book(path, label):
    """A small workbook whose cells name it, so that each converts to bytes
    of its own."""
    book = xlsxwriter.Workbook(str(path))
    sheet = book.add_worksheet("Data")
    sheet.write_row(0, 0, ["source", "n"])
    sheet.write_row(1, 0, [label, len(label)])
    book.close()


def make_files(project, folder, files):
    for relative, kind in files.items():
        path = folder / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        if kind == "book":
            write_book(path, relative)
        elif kind == "xlsb":
            shutil.copyfile(project / "tests" / "xlsb" / "fixtures" / "mixed_inline.xlsb", path)
        elif kind == "broken":
            write_book(path, relative)
            whole = path.read_bytes()
            path.write_bytes(whole[:len(whole) // 2])
        elif kind == "lock":
            path.write_bytes(b"\x0bOffice User" + bytes(40))
        else:
            raise ValueError(kind)


def run_case(project, gridpack, scratch, case):
    """The case's problems, as a list of sentences."""
    source, target = scratch / "in", scratch / "out"
    make_files(project, source, case["files"])
    for relative, data in case.get("earlier", {}).items():
        (target / relative).parent.mkdir(parents=True, exist_ok=True)
        (target / relative).write_bytes(data)
    before = sorted(str(p.relative_to(scratch)) for p in scratch.rglob("*"))

    env = dict(os.environ, GRIDPACK=gridpack)
    fake = scratch / "bin"
    fake.mkdir()
    if case.get("fake"):
        (fake / "gridpack").write_text(FAKE_GRIDPACK)
        (fake / "gridpack").chmod(0o755)
        env["GRIDPACK"] = str(fake / "gridpack")
        env["GRIDPACK_RECORD"] = str(fake / "record")
    if case["script"] == "folder":
        command = [project / "scripts" / "convert-folder.sh", *case["options"], source, target, "2"]
    else:
        (fake / "sbatch").write_text(FAKE_SBATCH)
        (fake / "sbatch").chmod(0o755)
        env["PATH"] = f"{fake}:{env['PATH']}"
        env["SBATCH_RECORD"] = str(scratch / "sbatch-arguments")
        command = [project / "scripts" / "slurm-convert.sh", *case["options"], source, target]
    run = subprocess.run([str(c) for c in command], env=env, capture_output=True, text=True)
    console = (run.stdout + run.stderr).splitlines()

    problems = []
    if run.returncode != case["status"]:
        problems.append(f"exit status {run.returncode}, expected {case['status']}")
    for line in case["lines"]:
        line = line.format(target=target, source=source, lister=project / "scripts" / "list-workbooks.sh")
        if line not in console:
            problems.append(f"no console line {line!r}")

    if case["outputs"] is None:  # Refused: nothing written, nothing submitted.
        after = sorted(str(p.relative_to(scratch)) for p in scratch.rglob("*")
                       if p.relative_to(scratch).parts[0] != "bin")
        if after != before:
            problems.append(f"a refused run changed the folders: {sorted(set(after) ^ set(before))}")
        return problems, run

    found = {str(p.relative_to(target)) for p in target.rglob("*.parquet")}
    if found != set(case["outputs"]):
        problems.append(f"the target holds {sorted(found)}, expected {sorted(case['outputs'])}")
    for output, book in case["outputs"].items():
        path = target / output
        if not path.is_file():
            continue
        if book == "earlier":
            if path.read_bytes() != case["earlier"][output]:
                problems.append(f"the earlier run's {output} was changed")
            continue
        if case.get("fake"):
            if path.read_text() != str(source / book):
                problems.append(f"{output} is not the fake's output for {book}")
            continue
        expected = scratch / "expected.parquet"
        subprocess.run([gridpack, "-i", str(source / book), "-o", str(expected)],
                       check=True, capture_output=True)
        if path.read_bytes() != expected.read_bytes():
            problems.append(f"{output} is not gridpack's conversion of {book}")

    if case["script"] == "folder":
        listing, header = target / "manifest.tsv", [("input", "output", "status")]
        rows = header + case["rows"]
    else:
        listing, rows = target / "books.txt", [row[:2] for row in case["rows"]]
    got = [tuple(line.split("\t")) for line in listing.read_text().splitlines()] \
        if listing.is_file() else None
    if got != rows:
        problems.append(f"{listing.name} holds {got}, expected {rows}")
    if "calls" in case:
        want = sorted(c.format(target=target, source=source) for c in case["calls"])
        record = scratch / "bin" / "record"
        got = sorted(record.read_text().splitlines()) if record.is_file() else None
        if got != want:
            problems.append(f"gridpack was run with {got}, expected {want}")
    if "sbatch" in case:
        want = [a.format(target=target, source=source, project=project) for a in case["sbatch"]]
        record = scratch / "sbatch-arguments"
        got = record.read_text().splitlines() if record.is_file() else None
        if got != want:
            problems.append(f"sbatch was given {got}, expected {want}")
    for log, text in case.get("logs", {}).items():
        text = text.format(target=target)
        if not (target / log).is_file() or text not in (target / log).read_text():
            problems.append(f"{log} lacks {text!r}")
    return problems, run


def main():
    project, gridpack = pathlib.Path(sys.argv[1]).resolve(), sys.argv[2]
    failures = 0
    for case in CASES:
        with tempfile.TemporaryDirectory() as scratch:
            problems, run = run_case(project, gridpack, pathlib.Path(scratch), case)
        if problems:
            failures += 1
            print(f"FAIL {case['name']}: " + "; ".join(problems))
            print("     console:\n" + run.stdout + run.stderr)
        else:
            print(f"ok   {case['name']}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
