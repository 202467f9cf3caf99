#!/usr/bin/env bash
# Converts every workbook gridpack reads (.xlsx, .xlsm, .xltx, .xltm, .xlam,
# .xlsb, in any case) under SOURCE into a
# Parquet file at the same relative path under TARGET, JOBS conversions at a
# time (default: one per core), with GNU parallel. Each conversion is its
# own gridpack process; nothing is shared between them.
#
#   scripts/convert-folder.sh [--keep-extension] [--all-sheets] SOURCE TARGET [JOBS]
#
# The workbooks and their outputs are those scripts/list-workbooks.sh
# lists: sub/report.xlsx becomes TARGET/sub/report.parquet, or with
# --keep-extension TARGET/sub/report.xlsx.parquet. With --all-sheets every
# sheet of each workbook is converted (gridpack --all-sheets) into the
# workbook's output folder: TARGET/sub/report/<sheet>.parquet, or with
# --keep-extension TARGET/sub/report.xlsx/<sheet>.parquet, and the
# manifest names the folder (sub/report/). Office's lock files
# (~$name.xlsx) are skipped with a line each. Workbooks whose outputs would
# be the same file (names compared ignoring case) are refused before
# anything is converted or written: each group is named and the script
# exits 2.
#
# Each workbook is converted by scripts/convert-task.sh, which prints the
# workbook's path and gridpack's error when it fails. TARGET/joblog.tsv gets
# one line per workbook with its exit status (column Exitval; 0 is success),
# and TARGET/manifest.tsv one line per workbook of this run (columns input,
# output, status: converted, failed, or stopped when the run was stopped
# before the workbook's conversion ended). Every successful conversion
# leaves a complete .parquet file (one with no rows for a sheet with no row
# below its header); a failed one leaves its output path as it was, so
# TARGET may still hold files of earlier runs: the outputs of workbooks
# removed since, and for a workbook that failed now, its last good
# conversion. The manifest says which files this run wrote. The script exits 0 when every workbook converted, 1
# otherwise. The gridpack run is $GRIDPACK, else the one on the PATH, else
# this clone's build.
set -euo pipefail

keep_extension=()
all_sheets=()
while (($# > 0)); do
  case $1 in
    --keep-extension) keep_extension=(--keep-extension) ;;
    --all-sheets) all_sheets=(--all-sheets) ;;
    *) break ;;
  esac
  shift
done
if (($# < 2 || $# > 3)); then
  echo "usage: $0 [--keep-extension] [--all-sheets] SOURCE TARGET [JOBS]" >&2
  exit 2
fi
source_dir=$(cd "$1" && pwd)
jobs=${3:-$(nproc)}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
gridpack=${GRIDPACK:-$(command -v gridpack || echo "$root/build/src/cli/gridpack")}
task="$root/scripts/convert-task.sh"

list=$(mktemp)
trap 'rm -f "$list"' EXIT
# Refuses clashing outputs (status 2) before TARGET is touched.
"$root/scripts/list-workbooks.sh" "${keep_extension[@]}" "${all_sheets[@]}" "$source_dir" >"$list"

mkdir -p "$2"
target_dir=$(cd "$2" && pwd)
joblog="$target_dir/joblog.tsv"
manifest="$target_dir/manifest.tsv"
rm -f "$joblog" "$manifest"  # parallel appends to an existing log
# One workbook, given by its path relative to SOURCE, so that the job log's
# Command column ("convert_one PATH") names it: the task converts the line
# of the list that names it (each workbook is on one line). What the task
# wrote is in the manifest; only errors are printed.
convert_one() {
  local line
  line=$(book=$1 awk -F '\t' '$1 == ENVIRON["book"] { print NR; exit }' "$list")
  # shellcheck disable=SC2086 # the option, or no word at all
  GRIDPACK=$gridpack "$task" $sheets_option "$list" "$source_dir" "$target_dir" "$line" >/dev/null
}
export -f convert_one
sheets_option=${all_sheets[*]}  # An array is not exported: the option, or nothing.
export gridpack task list source_dir target_dir sheets_option

status=0
cut -f 1 "$list" | tr '\n' '\0' |
  parallel -0 --will-cite --jobs "$jobs" --joblog "$joblog" convert_one || status=$?

# Job log columns: Seq Host Starttime JobRuntime Send Receive Exitval Signal
# Command. parallel numbers its jobs from 1 in the order of its input, so
# job N is line N of the list.
awk -F '\t' '
  BEGIN { print "input\toutput\tstatus" }
  FNR == NR { if (FNR > 1) state[$1] = ($7 == 0 && $8 == 0) ? "converted" : "failed"; next }
  { print $1 "\t" $2 "\t" (FNR in state ? state[FNR] : "stopped") }' "$joblog" "$list" >"$manifest"
failures=$(awk -F'\t' 'NR > 1 && ($7 != 0 || $8 != 0)' "$joblog")
total=$(wc -l <"$list")
converted=$(grep -c $'\tconverted$' "$manifest" || true)
echo "converted $converted of $total workbooks into $target_dir; job log $joblog, manifest $manifest"
if ((status != 0 || converted != total)); then
  {
    echo "failed ($((total - converted))):"
    if [[ -n $failures ]]; then
      awk -F'\t' '{ printf "  exit %s%s  %s\n", $7, ($8 != 0 ? " signal " $8 : ""), $9 }' <<<"$failures"
    fi
    awk -F'\t' '$3 == "stopped" { print "  stopped  " $1 }' "$manifest"
  } >&2
  exit 1
fi
