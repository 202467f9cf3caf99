#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite. Exits non-zero when any
# test fails. Under CI=true it first cross-builds gridpack.exe
# (scripts/build-windows.sh) so that the suite also tests it under Wine;
# after the suite it checks the Debian package and the static executable
# (scripts/check-packages.sh), builds in Debug (build-debug) and runs the
# unit tier there, where the contracts headers state (GRIDPACK_DCHECK) are
# checked, runs the suite under the sanitizers
# (scripts/sanitize.sh) and each fuzz target for FUZZ_SECONDS
# (scripts/fuzz.sh). On two cores the sanitizer builds and runs take most
# of CI's time, so each fuzz target gets CI_FUZZ_SECONDS (default 20) there;
# the longer local run is in fuzz/README.md.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

"$root/scripts/setup.sh"

if [[ "${CI:-}" == true ]]; then
  # gridpack.exe, which the suite then runs under Wine (CTest label windows).
  # The configure step registers that test now that the program exists.
  "$root/scripts/build-windows.sh"
  cmake -S . -B build >/dev/null
fi

jobs=${GRIDPACK_JOBS:-$(nproc)}
ctest --test-dir build --output-on-failure -j "$jobs"

if [[ "${CI:-}" == true ]]; then
  # The Debian package from build/, the static executable from its own
  # small build folder: each converts the sample to the tested bytes.
  "$root/scripts/check-packages.sh"
  # Debug: the contracts headers state as REQUIRES are checked; unit tier only.
  cmake -S "$root" -B "$root/build-debug" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGRIDPACK_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build "$root/build-debug" -j "$jobs"
  ctest --test-dir "$root/build-debug" -L unit --output-on-failure -j "$jobs"
  "$root/scripts/sanitize.sh"
  FUZZ_SECONDS=${CI_FUZZ_SECONDS:-20} "$root/scripts/fuzz.sh"
fi
