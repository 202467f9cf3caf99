#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (build-fuzz), builds their
# seed corpora from the project's own fixtures (fuzz/make_seeds.py), and runs
# each target for FUZZ_SECONDS (default 60). Any crash, sanitizer report,
# leak, timeout or out-of-memory fails the script; the reproducer is left
# in build-fuzz/artifacts/<target>/ and the log in build-fuzz/logs/.
#
#   scripts/fuzz.sh                          # every target, 60 s each
#   FUZZ_SECONDS=3600 scripts/fuzz.sh        # the longer local run
#   FUZZ_TARGETS="xlsx_reader" scripts/fuzz.sh
#
# Inputs found to add coverage are kept in build-fuzz/corpus/<target>/, so a
# later run goes on from there.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
jobs=${GRIDPACK_JOBS:-2}
targets=(${FUZZ_TARGETS:-zip_archive xml_tokenizer xlsx_reader xlsb_reader option_parser float_text})

# -O1 and line tables only (-g1) keep the build short; the sanitizers, the
# fuzzer's coverage and symbolized reports need no more.
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja \
  -DGRIDPACK_FUZZ=ON -DGRIDPACK_BUILD_TESTS=OFF -DGRIDPACK_BUILD_BENCHMARKS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" >/dev/null
ninja -C "$build" -j "$jobs" "${targets[@]/%/_fuzzer}"

shared="$root/../shared/corpus"
/usr/bin/python3 "$root/fuzz/make_seeds.py" "$build/seeds" "$shared"

failed=()
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target/"
  log="$build/logs/$target.log"
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  dirs=("$corpus" "$build/seeds/$target")
  [[ -d "$build/seeds/shared/$target" ]] && dirs+=("$build/seeds/shared/$target")
  status=0
  "$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$artifacts" "${dirs[@]}" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [[ $status -ne 0 ]]; then
    echo "fuzz: $target FAILED (status $status); log $log; reproducer in $artifacts"
    tail -n 40 "$log"
    failed+=("$target")
  else
    echo "fuzz: $target ok: ${runs:-?} executions in ${seconds} s"
  fi
done

if [[ ${#failed[@]} -ne 0 ]]; then
  echo "fuzz: failures in: ${failed[*]}"
  exit 1
fi
