#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite. Exits non-zero when any
# test fails. Under CI=true it then runs the suite under the sanitizers
# (scripts/sanitize.sh) and each fuzz target for FUZZ_SECONDS
# (scripts/fuzz.sh; CI_FUZZ_SECONDS per target under CI, default below).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

"$root/scripts/setup.sh"

jobs=${GRIDPACK_JOBS:-$(nproc)}
ctest --test-dir build --output-on-failure -j "$jobs"

if [[ "${CI:-}" == true ]]; then
  "$root/scripts/sanitize.sh"
  FUZZ_SECONDS=${CI_FUZZ_SECONDS:-60} "$root/scripts/fuzz.sh"
fi
