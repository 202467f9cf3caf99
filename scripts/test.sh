#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite. Exits non-zero when any
# test fails.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

"$root/scripts/setup.sh"

jobs=${GRIDPACK_JOBS:-$(nproc)}
ctest --test-dir build --output-on-failure -j "$jobs"
