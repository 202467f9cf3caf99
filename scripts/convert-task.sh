#!/usr/bin/env bash
# One task of an array job on a cluster: converts the workbook named on one
# line of LIST into its Parquet file under TARGET.
#
#   convert-task.sh [--all-sheets] LIST SOURCE TARGET [LINE]
#
# A line of LIST, as scripts/list-workbooks.sh writes it, is the workbook's
# path relative to SOURCE, a tab, and the output's path relative to TARGET;
# a line without the tab is refused (exit 2), as its output would be named
# by no check that it is the only one of its name.
#
# With --all-sheets every sheet of the workbook is converted, by gridpack
# --all-sheets, into the output folder: the line's output is then a folder,
# with a closing slash, as list-workbooks.sh --all-sheets writes it
# (sub/report/ gives TARGET/sub/report/<sheet>.parquet). A line whose
# output is a folder without --all-sheets, or a file with it, is refused
# (exit 2): the list was made for the other way of converting.
#
# The line is LINE when given; else $SLURM_ARRAY_TASK_ID (a Slurm array job
# submitted with --array=1-<lines>, as scripts/slurm-convert.sh does); else
# $JOB_COMPLETION_INDEX + 1 (a Kubernetes Indexed Job counts from 0).
# Every task reads one workbook and writes one file (or folder) no other
# task writes (list-workbooks.sh refuses a list where two outputs are the
# same, even in names that differ only in case), so tasks need nothing from each
# other; the scheduler records each task's exit status and may retry a
# task alone.
#
# The script is self-contained: Slurm runs a copy of it from its spool
# folder, so it finds nothing beside itself. The gridpack run is $GRIDPACK,
# else the one on the PATH. It prints one line: what it wrote, or the
# workbook's path and gridpack's error (then it ends with gridpack's
# status). A failed conversion leaves the output path as it was, since
# gridpack puts its file in place only once it is whole; the script
# removes nothing, so a file there from an earlier run stays.
#SBATCH --job-name=gridpack
set -euo pipefail

all_sheets=false
if [[ ${1:-} == --all-sheets ]]; then
  all_sheets=true
  shift
fi
if (($# < 3 || $# > 4)); then
  echo "usage: $0 [--all-sheets] LIST SOURCE TARGET [LINE]" >&2
  exit 2
fi
list=$1 source_dir=$2 target_dir=$3
if (($# == 4)); then
  line=$4
elif [[ -n ${SLURM_ARRAY_TASK_ID:-} ]]; then
  line=$SLURM_ARRAY_TASK_ID
elif [[ -n ${JOB_COMPLETION_INDEX:-} ]]; then
  line=$((JOB_COMPLETION_INDEX + 1))
else
  echo "$0: no line given, and neither SLURM_ARRAY_TASK_ID nor JOB_COMPLETION_INDEX is set" >&2
  exit 2
fi
if [[ ! $line =~ ^[1-9][0-9]*$ ]]; then
  echo "$0: line must be a number from 1, not '$line'" >&2
  exit 2
fi

entry=$(sed -n "${line}p" "$list")
if [[ -z $entry ]]; then
  echo "$0: $list has no line $line" >&2
  exit 2
fi
if [[ $entry != *$'\t'* ]]; then
  echo "$0: line $line of $list names no output (a workbook's path, a tab, its output's path); scripts/list-workbooks.sh writes such a list" >&2
  exit 2
fi
book=${entry%%$'\t'*}
output="$target_dir/${entry#*$'\t'}"
if $all_sheets && [[ $output != */ ]]; then
  echo "$0: line $line of $list names an output file, not a folder; scripts/list-workbooks.sh --all-sheets writes a list for --all-sheets" >&2
  exit 2
fi
if ! $all_sheets && [[ $output == */ ]]; then
  echo "$0: line $line of $list names an output folder, not a file; give --all-sheets to convert every sheet into it" >&2
  exit 2
fi
gridpack=${GRIDPACK:-gridpack}
sheets=()
if $all_sheets; then
  output=${output%/}
  sheets=(--all-sheets)
fi
mkdir -p "$(dirname "$output")"

# Progress is dropped; gridpack's error lines are kept, tagged with the book.
status=0
error=$("$gridpack" --input "$source_dir/$book" --output "$output" "${sheets[@]}" 2>&1 >/dev/null) || status=$?
if ((status != 0)); then
  echo "$book: ${error:-gridpack ended with status $status}" >&2
  exit "$status"
fi
# A successful conversion always leaves its file (with no rows for a sheet
# with no row below its header), or its folder; a success without one is
# reported.
if [[ ! -e $output ]]; then
  echo "$book: gridpack reported success but $output does not exist" >&2
  exit 1
fi
echo "$book: wrote $output"
