#!/usr/bin/env bash
# Runs the test suite under sanitizers: the whole suite but the windows tier
# (the cross-built gridpack.exe, not instrumented) under AddressSanitizer
# and UndefinedBehaviorSanitizer (build-asan), then the tests that start
# threads under ThreadSanitizer (build-tsan). Both builds stop a process at
# its first report (-fno-sanitize-recover=all), so any report fails a test.
#
#   scripts/sanitize.sh            # both
#   SANITIZE_ONLY=asan scripts/sanitize.sh
#   SANITIZE_ONLY=tsan scripts/sanitize.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${GRIDPACK_JOBS:-2}
only=${SANITIZE_ONLY:-}

# -O1 halves the build time of -O2 and keeps stack traces readable; line
# tables (-g1) are all a symbolized report needs and compile in about 60%
# of the time of full debug information. The flags replace
# RelWithDebInfo's own, so NDEBUG stays undefined: every contract a header
# states as REQUIRES is checked (GRIDPACK_DCHECK) while the sanitizers run,
# which is CI's only contract-checking build.
configure() {
  cmake -S "$root" -B "$1" -G Ninja -DGRIDPACK_SANITIZE="$2" -DGRIDPACK_BUILD_BENCHMARKS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" >/dev/null
}

export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

if [[ -z "$only" || "$only" == asan ]]; then
  configure "$root/build-asan" address,undefined
  ninja -C "$root/build-asan" -j "$jobs"
  # The windows tier runs the cross-built gridpack.exe, which no sanitizer
  # instruments; the plain suite has already run it.
  ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs" -LE windows
fi

if [[ -z "$only" || "$only" == tsan ]]; then
  # The tests whose code starts threads: the channels, the batch workers,
  # the writer thread and the converter, the read-ahead of large parts
  # (alone, over the archive's parts, and in the executable, whose TSan
  # report would fail the e2e case). An entry may add a gtest filter
  # after a colon.
  tsan_tests=(core_tests batch_tests batch_writer_tests sheet_converter_tests
              read_ahead_source_test zip_archive_test damaged_large_part_tests)
  configure "$root/build-tsan" thread
  ninja -C "$root/build-tsan" -j "$jobs" gridpack "${tsan_tests[@]%%:*}"
  # CTest names the gtest cases, not the executables, so the executables
  # are run directly.
  for entry in "${tsan_tests[@]}"; do
    t=${entry%%:*}
    filter=*
    [[ "$entry" == *:* ]] && filter=${entry#*:}
    exe=$(find "$root/build-tsan/tests" -type f -name "$t" -perm -u+x | head -1)
    echo "tsan: $entry"
    "$exe" --gtest_brief=1 "--gtest_filter=$filter"
  done
fi
