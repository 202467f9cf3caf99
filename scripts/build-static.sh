#!/usr/bin/env bash
# Builds the self-contained gridpack (GRIDPACK_STATIC: no shared library at
# all) in its own small build folder, the program only, and prints its path:
#   scripts/build-static.sh         # build-static/src/cli/gridpack
# Copy that one file to any x86-64 Linux.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-static}
jobs=${GRIDPACK_JOBS:-$(nproc)}

# The static archives: zlib's here, glibc's and libstdc++'s come with g++.
"$root/scripts/install-packages.sh" zlib1g-dev
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGRIDPACK_STATIC=ON \
  -DGRIDPACK_BUILD_TESTS=OFF -DGRIDPACK_BUILD_BENCHMARKS=OFF -DGRIDPACK_FUZZ=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target gridpack >/dev/null
echo "$build/src/cli/gridpack"
