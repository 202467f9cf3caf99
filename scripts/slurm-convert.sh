#!/usr/bin/env bash
# Converts every workbook gridpack reads (.xlsx, .xlsm, .xltx, .xltm, .xlam,
# .xlsb, in any case) under SOURCE into a
# Parquet file at the same relative path under TARGET with a Slurm array
# job: one task per workbook, AT_ONCE of them running at a time (default 8).
# SOURCE and TARGET must be on storage every node sees.
#
#   scripts/slurm-convert.sh [--keep-extension] SOURCE TARGET [AT_ONCE]
#
# It writes the list of workbooks and their outputs to TARGET/books.txt
# with scripts/list-workbooks.sh (sub/report.xlsx becomes
# TARGET/sub/report.parquet, or with --keep-extension
# TARGET/sub/report.xlsx.parquet; Office's lock files are skipped with a
# line each), submits
#   sbatch --array=1-<lines>%AT_ONCE --output=TARGET/logs/%A_%a.log \
#     scripts/convert-task.sh TARGET/books.txt SOURCE TARGET
# and prints the job's id. Workbooks whose outputs would be the same file
# (names compared ignoring case) are refused before anything is written or
# submitted: each group is named and the script exits 2. Task i converts
# line i; its log, TARGET/logs/<job>_<i>.log, says what it wrote or why it
# failed, and its exit status is gridpack's. A failed task leaves its
# output path as it was (a file of an earlier run stays there). Other
# sbatch options come from sbatch's own environment variables
# (SBATCH_PARTITION, SBATCH_TIMELIMIT, SBATCH_ACCOUNT, ...). The tasks run
# $GRIDPACK, else the gridpack on the PATH, else this clone's build (sbatch
# hands the environment to the tasks).
set -euo pipefail

keep_extension=()
if [[ ${1:-} == --keep-extension ]]; then
  keep_extension=(--keep-extension)
  shift
fi
if (($# < 2 || $# > 3)); then
  echo "usage: $0 [--keep-extension] SOURCE TARGET [AT_ONCE]" >&2
  exit 2
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source_dir=$(cd "$1" && pwd)
at_once=${3:-8}
GRIDPACK=${GRIDPACK:-$(command -v gridpack || echo "$root/build/src/cli/gridpack")}
# The tasks start in SOURCE, so a path to the program is made absolute here.
if [[ $GRIDPACK == */* ]]; then GRIDPACK=$(realpath -- "$GRIDPACK"); fi
export GRIDPACK

# Refuses clashing outputs (status 2) before TARGET is touched.
books=$("$root/scripts/list-workbooks.sh" "${keep_extension[@]}" "$source_dir")
if [[ -z $books ]]; then
  echo "$0: no workbook (.xlsx, .xlsm, .xltx, .xltm, .xlam, .xlsb) under $source_dir" >&2
  exit 1
fi
mkdir -p "$2/logs"
target_dir=$(cd "$2" && pwd)
list="$target_dir/books.txt"
printf '%s\n' "$books" >"$list"
count=$(wc -l <"$list")

cd "$source_dir"
sbatch --parsable --array="1-$count%$at_once" --output="$target_dir/logs/%A_%a.log" \
  "$root/scripts/convert-task.sh" "$list" "$source_dir" "$target_dir"
