#!/usr/bin/env bash
# Converts workbooks with two gridpack binaries and reports every difference
# in what they do: exit status, standard output, standard error and the
# bytes of the Parquet file. For checking that a change meant to keep
# behaviour (a restructuring, a faster path) really keeps it.
#
#   scripts/compare-outputs.sh OLD_BIN NEW_BIN [WORKBOOK...]
#
# Without workbooks it takes every .xlsx and .xlsb below the shared corpus
# ($GRIDPACK_CORPUS, else ../shared/corpus next to the project). Each
# workbook is converted once with no sheet option and then once per sheet
# index, until the old binary reports the index out of bounds (or cannot
# open the workbook at all). The word
# "buffered" in the writer's progress lines depends on the order in which
# the worker threads finish, so it is ignored. Exits 1 when anything
# differs, 0 otherwise.
set -uo pipefail

if (($# < 2)); then
  echo "usage: $0 OLD_BIN NEW_BIN [WORKBOOK...]" >&2
  exit 2
fi
old_bin=$(realpath "$1")
new_bin=$(realpath "$2")
shift 2

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if (($# > 0)); then
  workbooks=("$@")
else
  corpus=${GRIDPACK_CORPUS:-$root/../shared/corpus}
  mapfile -t workbooks < <(find "$corpus" -type f \( -name '*.xlsx' -o -name '*.xlsb' \) | sort)
fi
max_sheets=${GRIDPACK_COMPARE_MAX_SHEETS:-64}
timeout_seconds=${GRIDPACK_COMPARE_TIMEOUT:-300}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs one binary into $work/<side>.{status,out,err,parquet}. Both sides
# write to the same output path, since the progress lines print it.
run_side() {
  local side=$1 bin=$2
  shift 2
  rm -f "$work/out.parquet"
  timeout "$timeout_seconds" "$bin" "$@" -o "$work/out.parquet" >"$work/$side.out" 2>"$work/$side.err"
  echo $? >"$work/$side.status"
  sed -i 's/wrote buffered batch/wrote batch/' "$work/$side.out"
  if [ -f "$work/out.parquet" ]; then mv "$work/out.parquet" "$work/$side.parquet"; else rm -f "$work/$side.parquet"; fi
}

runs=0
differences=0
compare_run() {
  local what=$1
  shift
  run_side old "$old_bin" "$@"
  run_side new "$new_bin" "$@"
  runs=$((runs + 1))
  local differs=()
  cmp -s "$work/old.status" "$work/new.status" || differs+=("status $(cat "$work/old.status") -> $(cat "$work/new.status")")
  cmp -s "$work/old.out" "$work/new.out" || differs+=("stdout")
  cmp -s "$work/old.err" "$work/new.err" || differs+=("stderr")
  if [ -f "$work/old.parquet" ] || [ -f "$work/new.parquet" ]; then
    cmp -s "$work/old.parquet" "$work/new.parquet" || differs+=("parquet bytes")
  fi
  if ((${#differs[@]} > 0)); then
    differences=$((differences + 1))
    echo "DIFFERS $what: ${differs[*]}"
    diff "$work/old.out" "$work/new.out" | head -5
    diff "$work/old.err" "$work/new.err" | head -5
  fi
}

for workbook in "${workbooks[@]}"; do
  compare_run "$workbook (default sheet)" -i "$workbook"
  for ((index = 0; index < max_sheets; index++)); do
    compare_run "$workbook (sheet index $index)" -i "$workbook" --sheet-index "$index"
    grep -q -e "out of bounds" -e "Failed to open Excel file" "$work/old.err" && break
  done
done

echo "$runs runs over ${#workbooks[@]} workbooks, $differences with differences"
((differences == 0))
