#!/usr/bin/env bash
# Converts every workbook (.xlsx, .xlsb, in any case) under SOURCE into a
# Parquet file at the same relative path under TARGET with a Slurm array
# job: one task per workbook, AT_ONCE of them running at a time (default 8).
# SOURCE and TARGET must be on storage every node sees.
#
#   scripts/slurm-convert.sh SOURCE TARGET [AT_ONCE]
#
# It writes the list of workbooks to TARGET/books.txt, submits
#   sbatch --array=1-<lines>%AT_ONCE --output=TARGET/logs/%A_%a.log \
#     scripts/convert-task.sh TARGET/books.txt SOURCE TARGET
# and prints the job's id. Task i converts line i; its log,
# TARGET/logs/<job>_<i>.log, says what it wrote or why it failed, and its
# exit status is gridpack's. Other sbatch options come from sbatch's own
# environment variables (SBATCH_PARTITION, SBATCH_TIMELIMIT, SBATCH_ACCOUNT,
# ...). The tasks run $GRIDPACK, else the gridpack on the PATH, else this
# clone's build (sbatch hands the environment to the tasks).
set -euo pipefail

if (($# < 2 || $# > 3)); then
  echo "usage: $0 SOURCE TARGET [AT_ONCE]" >&2
  exit 2
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source_dir=$(cd "$1" && pwd)
mkdir -p "$2/logs"
target_dir=$(cd "$2" && pwd)
at_once=${3:-8}
GRIDPACK=${GRIDPACK:-$(command -v gridpack || echo "$root/build/src/cli/gridpack")}
# The tasks start in SOURCE, so a path to the program is made absolute here.
if [[ $GRIDPACK == */* ]]; then GRIDPACK=$(realpath -- "$GRIDPACK"); fi
export GRIDPACK

cd "$source_dir"
books=(-type f \( -iname '*.xlsx' -o -iname '*.xlsb' \))
if [[ -n $(find -L . "${books[@]}" -name $'*\n*' -print -quit) ]]; then
  echo "$0: a workbook's path under $source_dir holds a line break; the list is one path per line" >&2
  exit 1
fi
list="$target_dir/books.txt"
find -L . "${books[@]}" | sed 's|^\./||' | LC_ALL=C sort >"$list"
count=$(wc -l <"$list")
if ((count == 0)); then
  echo "$0: no .xlsx or .xlsb file under $source_dir" >&2
  exit 1
fi

sbatch --parsable --array="1-$count%$at_once" --output="$target_dir/logs/%A_%a.log" \
  "$root/scripts/convert-task.sh" "$list" "$source_dir" "$target_dir"
