#!/usr/bin/env bash
# scripts/slurm-convert.sh, the README's Slurm recipe, run as the README
# shows it on a real one-node Slurm cluster started here: Debian's munged,
# slurmctld and slurmd on localhost, with a generated key and configuration
# in a scratch folder, all stopped at the end whatever happens.
#
# The array job converts twenty workbooks of the shared corpus (every
# seventh, one under a name with a space) and a truncated copy of one,
# which must fail. Then: every task has a state and an exit status, and a
# log naming the workbook of its own line of the list; every success left
# its Parquet file, which DuckDB reads;
# every failure left no file and its error is in its log.
#
#   slurm_array_test.sh PROJECT_DIR GRIDPACK NODE
#
# Needs root (the daemons run as root here) and installs slurm-wlm and
# munge when missing.
set -euo pipefail

if (($# != 3)); then
  echo "usage: $0 PROJECT_DIR GRIDPACK NODE" >&2
  exit 2
fi
project=$(cd "$1" && pwd)
gridpack=$2
node=$3
corpus="$project/../shared/corpus"
COUNT=20
TIMEOUT=300  # seconds for the cluster to come up, and again for the job

fail() {
  echo "FAIL: $*"
  exit 1
}

[[ -d $corpus ]] || fail "the shared corpus is missing: expected the workbooks at $corpus"
(($(id -u) == 0)) || fail "this test starts munged, slurmctld and slurmd as root; run it as root"
"$project/scripts/install-packages.sh" slurm-wlm munge

scratch=$(mktemp -d)
chmod 700 "$scratch"
pids=()
job=""

stop_cluster() {
  local status=$?
  set +e
  if [[ -n $job ]]; then scancel "$job" 2>/dev/null; fi
  # The daemons in the reverse order of their start, each by its own id.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill -TERM "${pids[i]}" 2>/dev/null
  done
  for pid in "${pids[@]}"; do
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  if ((status != 0)); then
    for log in "$scratch"/munge/munged.log "$scratch"/slurmctld.log "$scratch"/slurmd.log; do
      [[ -f $log ]] && { echo "--- last lines of $log"; tail -n 20 "$log"; }
    done
  fi
  rm -rf "$scratch"
  exit "$status"
}
trap stop_cluster EXIT
trap 'exit 1' INT TERM HUP

# Waits until the command "$@" succeeds, at most TIMEOUT seconds.
wait_for() {
  local what=$1
  shift
  local deadline=$((SECONDS + TIMEOUT))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || fail "$what: not within $TIMEOUT s"
    sleep 0.5
  done
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# --- MUNGE: its own key and socket, nothing of the machine's.
mkdir -m 700 "$scratch/munge"
head -c 1024 /dev/urandom >"$scratch/munge/munge.key"
chmod 400 "$scratch/munge/munge.key"
socket="$scratch/munge/munge.socket"
munged --foreground --force --socket="$socket" --key-file="$scratch/munge/munge.key" \
  --pid-file="$scratch/munge/munged.pid" --log-file="$scratch/munge/munged.log" \
  --seed-file="$scratch/munge/munged.seed" >"$scratch/munge/stdout.log" 2>&1 &
pids+=($!)
munge_round_trip() { munge --socket="$socket" --no-input | unmunge --socket="$socket"; }
wait_for "munged answering on $socket" munge_round_trip

# --- Slurm: one node, this machine, under its short host name.
host=$(hostname -s)
mkdir -p "$scratch/state" "$scratch/spool"
export SLURM_CONF="$scratch/slurm.conf"
cat >"$SLURM_CONF" <<EOF
ClusterName=gridpack-test
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$scratch/state
SlurmdSpoolDir=$scratch/spool
SlurmctldPidFile=$scratch/slurmctld.pid
SlurmdPidFile=$scratch/slurmd.pid
SlurmctldLogFile=$scratch/slurmctld.log
SlurmdLogFile=$scratch/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
# Start the next task as soon as one ends.
SchedulerType=sched/builtin
SchedulerParameters=batch_sched_delay=0,sched_min_interval=0
MpiDefault=none
SwitchType=switch/none
ReturnToService=2
# Finished tasks stay known to scontrol long enough to be checked.
MinJobAge=3600
NodeName=$host NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=local Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
slurmctld -D -i -f "$SLURM_CONF" >"$scratch/slurmctld.stdout" 2>&1 &
pids+=($!)
wait_for "slurmctld answering" scontrol ping
slurmd -D -N "$host" -f "$SLURM_CONF" >"$scratch/slurmd.stdout" 2>&1 &
pids+=($!)
node_idle() { [[ $(sinfo -h -n "$host" -o %t) == idle ]]; }
wait_for "node $host idle" node_idle
echo "cluster up: $(sinfo -h -o '%P %D %t %N')"

# --- The workbooks: links to the corpus, and one damaged copy.
source_dir="$scratch/books"
target_dir="$scratch/parquet"
mapfile -t picked < <(cd "$corpus" &&
  find -L . -type f \( -iname '*.xlsx' -o -iname '*.xlsb' \) | sed 's|^\./||' | LC_ALL=C sort |
  awk 'NR % 7 == 1' | head -n "$COUNT")
((${#picked[@]} == COUNT)) || fail "the corpus at $corpus has too few workbooks for $COUNT spread ones"
for i in "${!picked[@]}"; do
  book=${picked[i]}
  name=$book
  if ((i == 1)); then name="$(dirname "$book")/with space $(basename "$book")"; fi
  mkdir -p "$source_dir/$(dirname "$name")"
  ln -s "$corpus/$book" "$source_dir/$name"
done
damaged="damaged/truncated.xlsx"
mkdir -p "$source_dir/damaged"
whole="$corpus/${picked[1]}"
head -c $(($(stat -L -c %s "$whole") * 2 / 3)) "$whole" >"$source_dir/$damaged"

# --- The recipe, as the README gives it: from the clone, with the program
# given by a relative path when it lies there.
job=$(cd "$project" &&
  GRIDPACK=$(realpath --relative-to=. -- "$gridpack") scripts/slurm-convert.sh "$source_dir" "$target_dir" 4)
job=${job%%;*}
[[ $job =~ ^[0-9]+$ ]] || fail "slurm-convert.sh printed '$job', not a job id"
echo "submitted array job $job"
# Done when the controller answers and lists none of its tasks.
job_done() {
  local queued
  queued=$(squeue -h -j "$job") && [[ -z $queued ]]
}
wait_for "array job $job finished" job_done

mapfile -t books <"$target_dir/books.txt"
((${#books[@]} == COUNT + 1)) || fail "books.txt lists ${#books[@]} workbooks, not $((COUNT + 1))"
declare -A state exit_code
while read -r line; do
  task=$(grep -o ' ArrayTaskId=[0-9]*' <<<"$line" | cut -d= -f2)
  state[$task]=$(grep -o ' JobState=[A-Z_]*' <<<"$line" | cut -d= -f2)
  exit_code[$task]=$(grep -o ' ExitCode=[0-9:]*' <<<"$line" | cut -d= -f2)
done < <(scontrol -o show job "$job")

listing="$scratch/outputs.txt"
: >"$listing"
converted=0 failed=0
damaged_failed=false
for task in $(seq "${#books[@]}"); do
  # A line is the workbook, a tab, and its output under the target.
  book=${books[task - 1]%%$'\t'*}
  log="$target_dir/logs/${job}_${task}.log"
  output="$target_dir/${book%.*}.parquet"
  [[ ${books[task - 1]} == "$book"$'\t'"${book%.*}.parquet" ]] ||
    fail "line $task of books.txt is '${books[task - 1]}', not $book and its output ${book%.*}.parquet"
  [[ -n ${state[$task]:-} ]] || fail "task $task ($book) is not in scontrol's record of job $job"
  [[ -f $log ]] || fail "task $task ($book) left no log at $log"
  grep -qF -- "$book: " "$log" || fail "the log of task $task does not name $book:"$'\n'"$(cat "$log")"
  if [[ ${exit_code[$task]} == 0:0 ]]; then
    [[ ${state[$task]} == COMPLETED ]] || fail "task $task ($book): exit 0:0 but state ${state[$task]}"
    grep -qF -- "$book: wrote $output" "$log" ||
      fail "task $task ($book) succeeded, but its log does not say what it wrote:"$'\n'"$(cat "$log")"
    [[ -f $output ]] || fail "task $task logged that it wrote $output, which does not exist"
    echo "$output" >>"$listing"
    converted=$((converted + 1))
  else
    [[ ${state[$task]} == FAILED ]] || fail "task $task ($book): exit ${exit_code[$task]} but state ${state[$task]}"
    [[ ! -e $output ]] || fail "the failed task $task ($book) left $output"
    grep -qF -e "$book: Error converting file: " -e "$book: gridpack ended with status" "$log" ||
      fail "the failure of task $task ($book) is not in its log:"$'\n'"$(cat "$log")"
    failed=$((failed + 1))
    [[ $book == "$damaged" ]] && damaged_failed=true
  fi
done
$damaged_failed || fail "the truncated workbook $damaged did not fail"
((converted > 0)) || fail "no workbook converted"
stray=$(cd "$target_dir" && find . -name '*.parquet' | sed "s|^\./|$target_dir/|" | LC_ALL=C sort |
  comm -23 - <(LC_ALL=C sort "$listing"))
[[ -z $stray ]] || fail "Parquet files no successful task wrote: $stray"

"$node" "$project/tests/e2e/read_all.mjs" "$listing" || fail "DuckDB cannot read every output"
echo "array job $job: $converted converted and read back, $failed failed and logged"
