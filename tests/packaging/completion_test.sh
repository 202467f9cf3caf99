#!/usr/bin/env bash
# The bash completion, called as bash calls it: COMP_WORDS and COMP_CWORD set,
# _gridpack run, COMPREPLY read back.
#   completion_test.sh COMPLETION_SCRIPT GRIDPACK
set -uo pipefail
completion=$1
gridpack=$2

# shellcheck source=/dev/null
source "$completion" || { echo "FAIL: cannot source $completion"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir books sub
touch books/a.xlsx books/B.XLSB books/c.csv books/d.xls "books/with space.xlsx" books/out.parquet \
  books/e.xlsm books/f.XLTX books/g.Xltm books/h.xlam books/i.xla books/j.xlsm.bak
mkdir books/nested

failures=0
passes=0
# expect NAME "EXPECTED (sorted, one per line)" WORD...: completes the last word.
expect() {
  local name=$1 expected=$2
  shift 2
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _gridpack
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | LC_ALL=C sort)
  expected=$(printf '%s\n' "$expected" | sed '/^$/d' | LC_ALL=C sort)
  if [[ "$got" == "$expected" ]]; then
    passes=$((passes + 1))
  else
    failures=$((failures + 1))
    echo "FAIL: $name"
    echo "  words:    $*"
    echo "  expected: $(echo "$expected" | tr '\n' '|')"
    echo "  got:      $(echo "$got" | tr '\n' '|')"
  fi
}

# Every option of --help, long and short: the completion must offer exactly
# these for a bare '-'.
help_options=$("$gridpack" --help | grep '^ ' | grep -oE '(^|[ ,])--?[A-Za-z][A-Za-z-]*' | tr -d ' ,')
if [[ -z "$help_options" ]]; then
  echo "FAIL: no options read from $gridpack --help"
  exit 1
fi
expect "a dash offers every option of --help" "$help_options" gridpack -
expect "long options by prefix" $'--sheet-name\n--sheet-index\n--skip-rows' gridpack --s
expect "options after a complete option value" $'--output' gridpack -i a.xlsx --o

expect "--types offers its values" $'text\nauto' gridpack --types ''
expect "--types values by prefix" $'auto' gridpack -i a.xlsx --types a
expect "--types=VALUE as bash splits it" $'text' gridpack --types = t

workbooks=$'books/a.xlsx\nbooks/B.XLSB\nbooks/with space.xlsx\nbooks/nested\nbooks/e.xlsm\nbooks/f.XLTX'
workbooks+=$'\nbooks/g.Xltm\nbooks/h.xlam'
expect "--input offers workbooks and folders only" "$workbooks" gridpack --input books/
expect "-i offers workbooks and folders only" "$workbooks" gridpack -o x.parquet -i books/
expect "--input=VALUE as bash splits it" "$workbooks" gridpack --input = books/
expect "--input= with nothing typed yet" $'books\nsub' gridpack --input =
expect "a workbook by prefix" $'books/a.xlsx' gridpack -i books/a
expect "--output offers Parquet files and folders" $'books/out.parquet\nbooks/nested' gridpack -o books/
expect "no guess for a sheet name" "" gridpack -i books/a.xlsx --sheet-name ""
expect "no guess for a number" "" gridpack --batch-size 5
expect "nothing for a bare word" "" gridpack boo

if ((failures > 0)); then
  echo "$failures of $((passes + failures)) completion cases failed"
  exit 1
fi
echo "all $passes completion cases pass"
