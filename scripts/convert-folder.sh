#!/usr/bin/env bash
# Converts every workbook (.xlsx, .xlsb, in any case) under SOURCE into a
# Parquet file at the same relative path under TARGET, JOBS conversions at a
# time (default: one per core), with GNU parallel. Each conversion is its
# own gridpack process; nothing is shared between them.
#
#   scripts/convert-folder.sh SOURCE TARGET [JOBS]
#
# TARGET/joblog.tsv gets one line per workbook with its exit status (column
# Exitval; 0 is success). Every successful conversion leaves a complete
# .parquet file (one with no rows for a sheet with no row below its header);
# a failed one leaves gridpack's output path as it was, and the script
# removes any file there from an earlier run, so every .parquet file under
# TARGET comes from this run. The error is printed tagged with the
# workbook's path. The script exits 0 when every workbook converted, 1
# otherwise. The gridpack run is $GRIDPACK, else the one on the PATH, else
# this clone's build.
set -euo pipefail

if (($# < 2 || $# > 3)); then
  echo "usage: $0 SOURCE TARGET [JOBS]" >&2
  exit 2
fi
source_dir=$1
target_dir=$2
jobs=${3:-$(nproc)}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
gridpack=${GRIDPACK:-$(command -v gridpack || echo "$root/build/src/cli/gridpack")}

mkdir -p "$target_dir"
target_dir=$(cd "$target_dir" && pwd)
joblog="$target_dir/joblog.tsv"
rm -f "$joblog"  # parallel appends to an existing log
# One workbook, given by its path relative to SOURCE. The job log's Command
# column reads "convert_one PATH", so it names the workbook.
convert_one() {
  local output="$target_dir/${1%.*}.parquet"
  mkdir -p "$(dirname "$output")"
  # Progress is dropped; an error message comes out, tagged with the path.
  "$gridpack" --input "$1" --output "$output" 2>&1 >/dev/null || {
    local status=$?
    rm -f "$output"
    return $status
  }
}
export -f convert_one
export gridpack target_dir

cd "$source_dir"
status=0
find -L . -type f \( -iname '*.xlsx' -o -iname '*.xlsb' \) -print0 | sort -z |
  parallel -0 --will-cite --jobs "$jobs" --joblog "$joblog" --tag convert_one || status=$?

# Job log columns: Seq Host Starttime JobRuntime Send Receive Exitval Signal Command.
failures=$(awk -F'\t' 'NR > 1 && ($7 != 0 || $8 != 0)' "$joblog")
total=$(($(wc -l <"$joblog") - 1))
failed=$(grep -c . <<<"$failures" || true)
echo "converted $((total - failed)) of $total workbooks into $target_dir; job log $joblog"
if ((status != 0 || failed != 0)); then
  echo "failed ($failed):" >&2
  awk -F'\t' '{ printf "  exit %s%s  %s\n", $7, ($8 != 0 ? " signal " $8 : ""), $9 }' <<<"$failures" >&2
  exit 1
fi
