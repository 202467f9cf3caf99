#!/usr/bin/env bash
# scripts/convert-task.sh without a scheduler: which line of the list each
# way of numbering the task picks (Slurm's 1-based array index, Kubernetes'
# 0-based completion index, an explicit line, and the first winning), what
# it prints and writes for a success and for a failure (which leaves a file
# already at its output path as it was), and that bad numbering or a line
# naming no output is a usage error that converts nothing. With
# --all-sheets (gridpack replaced by a stand-in that records its arguments):
# the output folder gridpack is given, and a list made for the other way of
# converting refused.
#
#   convert_task_test.sh PROJECT_DIR GRIDPACK
set -euo pipefail

project=$(cd "$1" && pwd)
gridpack=$2
task="$project/scripts/convert-task.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

source_dir="$scratch/books"
mkdir -p "$source_dir/sub dir"
cp "$project/examples/sample.xlsx" "$source_dir/first.xlsx"
cp "$project/examples/sample.xlsx" "$source_dir/sub dir/second.xlsx"
size=$(stat -c %s "$project/examples/sample.xlsx")
head -c $((size / 2)) "$project/examples/sample.xlsx" >"$source_dir/broken.xlsx"
"$gridpack" -i "$project/examples/sample.xlsx" -o "$scratch/expected.parquet" >/dev/null
# Lines as scripts/list-workbooks.sh writes them, and a last one naming
# the workbook alone.
printf '%s\t%s\n' first.xlsx first.parquet "sub dir/second.xlsx" "sub dir/second.parquet" \
  broken.xlsx broken.parquet >"$scratch/books.txt"
printf '%s\n' first.xlsx >>"$scratch/books.txt"

# name | environment (KEY=VALUE words) | extra argument | status | output written | text expected in the output
# | output already there before the run (a copy of the expected output, as another run would leave it)
# (GRIDPACK is this build's unless the environment names another.)
cases=(
  "explicit line||2|0|sub dir/second.parquet|sub dir/second.xlsx: wrote"
  "slurm array index 1 is line 1|SLURM_ARRAY_TASK_ID=1||0|first.parquet|first.xlsx: wrote"
  "kubernetes index 0 is line 1|JOB_COMPLETION_INDEX=0||0|first.parquet|first.xlsx: wrote"
  "kubernetes index 1 is line 2|JOB_COMPLETION_INDEX=1||0|sub dir/second.parquet|sub dir/second.xlsx: wrote"
  "slurm wins over kubernetes|SLURM_ARRAY_TASK_ID=2 JOB_COMPLETION_INDEX=0||0|sub dir/second.parquet|sub dir/second.xlsx: wrote"
  "explicit line wins|SLURM_ARRAY_TASK_ID=2|1|0|first.parquet|first.xlsx: wrote"
  "failure: error tagged with the book|SLURM_ARRAY_TASK_ID=3||1||broken.xlsx: Error converting file: "
  "failure leaves the file already at its output path|SLURM_ARRAY_TASK_ID=3||1|broken.parquet|broken.xlsx: Error converting file: |broken.parquet"
  "no numbering at all|||2||neither SLURM_ARRAY_TASK_ID nor JOB_COMPLETION_INDEX"
  "line 0|SLURM_ARRAY_TASK_ID=0||2||must be a number from 1"
  "line not a number||x|2||must be a number from 1"
  "line naming no output|SLURM_ARRAY_TASK_ID=4||2||line 4 of $scratch/books.txt names no output"
  "line past the list|SLURM_ARRAY_TASK_ID=5||2||has no line 5"
)

for case in "${cases[@]}"; do
  IFS='|' read -r name environment line want_status want_file want_text earlier <<<"$case"
  target="$scratch/out"
  rm -rf "$target"
  if [[ -n $earlier ]]; then
    mkdir -p "$(dirname "$target/$earlier")"
    cp "$scratch/expected.parquet" "$target/$earlier"
  fi
  args=("$scratch/books.txt" "$source_dir" "$target")
  [[ -n $line ]] && args+=("$line")
  status=0
  # shellcheck disable=SC2086 # the environment words split on purpose
  output=$(env -u SLURM_ARRAY_TASK_ID -u JOB_COMPLETION_INDEX GRIDPACK="$gridpack" $environment \
    "$task" "${args[@]}" 2>&1) || status=$?
  written=$(cd "$scratch" && { find out -name '*.parquet' 2>/dev/null || true; } | sed 's|^out/||')
  problems=()
  ((status == want_status)) || problems+=("exit status $status, expected $want_status")
  [[ $written == "$want_file" ]] || problems+=("wrote '$written', expected '$want_file'")
  [[ $output == *"$want_text"* ]] || problems+=("output lacks '$want_text'")
  if [[ -n $want_file && -f $target/$want_file ]] && ! cmp -s "$target/$want_file" "$scratch/expected.parquet"; then
    problems+=("$want_file differs from gridpack's own conversion of the sample")
  fi
  if ((${#problems[@]} == 0)); then
    echo "ok   $name"
  else
    echo "FAIL $name: $(IFS=';'; echo "${problems[*]}")"
    echo "     output: $output"
    failures=$((failures + 1))
  fi
done

# --all-sheets, with a stand-in for gridpack: it records its arguments and
# makes its output folder with one sheet's file in it.
fake="$scratch/fake-gridpack"
cat >"$fake" <<'FAKE'
#!/usr/bin/env bash
printf '%s\n' "$*" >"$FAKE_RECORD"
mkdir -p "$4" && : >"$4/Data.parquet"
FAKE
chmod +x "$fake"
printf '%s\t%s\n' first.xlsx first/ "sub dir/second.xlsx" "sub dir/second/" first.xlsx first.parquet \
  >"$scratch/sheets.txt"

# name | option | line | status | gridpack's arguments ({source}, {target}) | text expected in the output
sheet_cases=(
  "all sheets into the line's folder|--all-sheets|1|0|--input {source}/first.xlsx --output {target}/first --all-sheets|first.xlsx: wrote {target}/first"
  "a folder's parent made|--all-sheets|2|0|--input {source}/sub dir/second.xlsx --output {target}/sub dir/second --all-sheets|wrote {target}/sub dir/second"
  "a file line refused with --all-sheets|--all-sheets|3|2||line 3 of $scratch/sheets.txt names an output file, not a folder"
  "a folder line refused without --all-sheets||1|2||line 1 of $scratch/sheets.txt names an output folder, not a file; give --all-sheets"
)
for case in "${sheet_cases[@]}"; do
  IFS='|' read -r name option line want_status want_args want_text <<<"$case"
  target="$scratch/out"
  rm -rf "$target" "$scratch/record"
  want_args=${want_args//\{source\}/$source_dir}
  want_args=${want_args//\{target\}/$target}
  want_text=${want_text//\{target\}/$target}
  args=()
  [[ -n $option ]] && args+=("$option")
  args+=("$scratch/sheets.txt" "$source_dir" "$target" "$line")
  status=0
  output=$(env -u SLURM_ARRAY_TASK_ID -u JOB_COMPLETION_INDEX GRIDPACK="$fake" FAKE_RECORD="$scratch/record" \
    "$task" "${args[@]}" 2>&1) || status=$?
  got_args=$(cat "$scratch/record" 2>/dev/null || true)
  problems=()
  ((status == want_status)) || problems+=("exit status $status, expected $want_status")
  [[ $got_args == "$want_args" ]] || problems+=("gridpack was run with '$got_args', expected '$want_args'")
  [[ $output == *"$want_text"* ]] || problems+=("output lacks '$want_text'")
  if ((want_status != 0)) && [[ -e $target ]]; then
    problems+=("a refused line made $target")
  fi
  if ((${#problems[@]} == 0)); then
    echo "ok   $name"
  else
    echo "FAIL $name: $(IFS=';'; echo "${problems[*]}")"
    echo "     output: $output"
    failures=$((failures + 1))
  fi
done
((failures == 0))
