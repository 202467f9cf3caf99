#!/usr/bin/env bash
# Runs the test suite under sanitizers: the whole suite but the windows tier
# (the cross-built gridpack.exe, not instrumented) under AddressSanitizer
# and UndefinedBehaviorSanitizer (build-asan), then the tests labelled
# `threads` under ThreadSanitizer (build-tsan). Both builds stop a process at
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
# which is CI's only contract-checking build. Test inputs that are written
# once are shared with the plain build (usually already there).
configure() {
  cmake -S "$root" -B "$1" -G Ninja -DGRIDPACK_SANITIZE="$2" -DGRIDPACK_BUILD_BENCHMARKS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" -DGRIDPACK_TEST_CACHE="$root/build/test-cache" >/dev/null
}

export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

if [[ -z "$only" || "$only" == asan ]]; then
  configure "$root/build-asan" address,undefined
  ninja -C "$root/build-asan" -j "$jobs"
  # The windows tier runs the cross-built gridpack.exe, which no sanitizer
  # instruments; the plain suite has already run it. The duckdb.* cases run
  # the same conversions as their e2e twins and only read the files back
  # with DuckDB as well, which the plain suite has done.
  ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs" -LE windows -E '^duckdb\.'
fi

if [[ -z "$only" || "$only" == tsan ]]; then
  # The tests whose code starts threads carry the label `threads` (their
  # executables are marked THREADS where they are defined, and the target
  # threads_tests builds just those); the executable goes too, for the
  # cases that run it.
  configure "$root/build-tsan" thread
  ninja -C "$root/build-tsan" -j "$jobs" gridpack threads_tests
  ctest --test-dir "$root/build-tsan" --output-on-failure -j "$jobs" -L threads
fi
