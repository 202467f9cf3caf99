#!/usr/bin/env bash
# Lists the workbooks (every extension gridpack reads: .xlsx, .xlsm, .xltx,
# .xltm, .xlam and .xlsb, in any case) under SOURCE, each with
# the Parquet file it becomes: one line per workbook, its path relative to
# SOURCE, a tab, and its output's path relative to the target folder, in
# byte order of the workbook paths. scripts/convert-folder.sh and
# scripts/slurm-convert.sh convert what this list says, and
# scripts/convert-task.sh takes it as its LIST.
#
#   scripts/list-workbooks.sh [--keep-extension] [--all-sheets] SOURCE >LIST
#
# A workbook's output is its path with the extension replaced:
# sub/report.xlsx becomes sub/report.parquet. With --keep-extension the
# extension stays in the name: sub/report.xlsx.parquet. With --all-sheets
# the output is a folder, for gridpack --all-sheets to write one file per
# sheet into, written with a closing slash: sub/report/ (with
# --keep-extension too, sub/report.xlsx/).
#
# Office's lock files (~$report.xlsx, present while a workbook is open) are
# not workbooks: each is skipped with a line on standard error.
#
# Outputs that would be the same file (or folder) are refused before anything is
# listed: when two workbooks' outputs are equal ignoring case (targets get
# copied to file systems that ignore case), the script names each such
# group on standard error, lists nothing and exits 2. Case is folded as the
# C.UTF-8 locale folds it (every letter with a one-to-one lower case, A-Z
# and accented or Greek or Cyrillic capitals alike), or A-Z alone where the
# system lacks that locale. A path holding a tab or a line break cannot be
# one line of the list: the script refuses it, exiting 1.
set -euo pipefail

keep_extension=false
all_sheets=false
while (($# > 0)); do
  case $1 in
    --keep-extension) keep_extension=true ;;
    --all-sheets) all_sheets=true ;;
    *) break ;;
  esac
  shift
done
if (($# != 1)); then
  echo "usage: $0 [--keep-extension] [--all-sheets] SOURCE" >&2
  exit 2
fi
if $all_sheets; then
  ending=/ kind=folder
else
  ending=.parquet kind=file
fi
cd "$1"
# The folding of ${name,,} follows the shell's own locale.
if [[ $(LC_ALL=C.UTF-8 locale charmap 2>/dev/null) == UTF-8 ]]; then
  LC_ALL=C.UTF-8
else
  LC_ALL=C
fi

books=(-type f \( -iname '*.xlsx' -o -iname '*.xlsb' -o -iname '*.xlsm' -o -iname '*.xltx' -o -iname '*.xltm'
  -o -iname '*.xlam' \))
if [[ -n $(find -L . "${books[@]}" \( -path $'*\n*' -o -path $'*\t*' \) -print -quit) ]]; then
  echo "$0: a workbook's path under $PWD holds a tab or a line break; the list is one line per workbook" >&2
  exit 1
fi

# Every workbook's line, after its output name folded to lower case:
# "folded output<TAB>workbook<TAB>output".
keyed=()
while IFS= read -r book; do
  if [[ ${book##*/} == '~$'* ]]; then
    echo "skipped $book: an Office lock file (present while the workbook is open), not a workbook" >&2
    continue
  fi
  if $keep_extension; then
    output="$book$ending"
  else
    output="${book%.*}$ending"
  fi
  keyed+=("${output,,}"$'\t'"$book"$'\t'"$output")
done < <(find -L . "${books[@]}" | sed 's|^\./||' | LC_ALL=C sort)
((${#keyed[@]} > 0)) || exit 0

# Lines with the same folded output follow each other once sorted by it;
# each run of two or more is a group of clashing workbooks.
clashes=$(printf '%s\n' "${keyed[@]}" | LC_ALL=C sort -t $'\t' -k1,1 -s | awk -F '\t' '
  $1 != key { flush(); key = $1; count = 0; members = ""; first = $3 }
  { count++; members = members "    " $2 "\n" }
  END { flush() }
  function flush() { if (count > 1) printf "  %s:\n%s", first, members }')
if [[ -n $clashes ]]; then
  {
    echo "$0: these workbooks would write the same output $kind (names compared ignoring case), so none is converted:"
    printf '%s\n' "$clashes"
    if $keep_extension; then
      echo "Their names differ only in case: rename all but one in each group."
    else
      echo "Rename all but one in each group, or give --keep-extension first to name each output <name>.<ext>$ending."
    fi
  } >&2
  exit 2
fi
printf '%s\n' "${keyed[@]}" | cut -f 2-
