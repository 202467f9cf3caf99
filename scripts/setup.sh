#!/usr/bin/env bash
# Installs what gridpack needs on Debian 12, then configures and builds into
# build/. Safe to run again: it installs only what is missing and rebuilds
# only what changed.
#
#   scripts/setup.sh           # developers: everything the tests, benchmarks,
#                              # sanitizers, fuzzers and packaging need; builds all
#   scripts/setup.sh quick     # the quick tier (scripts/test.sh --quick): adds
#                              # GoogleTest and what configuring the tests needs;
#                              # no Node, clang or benchmarks; builds the program
#                              # and the unit and e2e test executables only
#   scripts/setup.sh runtime   # users: only the compiler, CMake, Ninja and the
#                              # libraries gridpack links; builds only the program
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

mode=${1:-full}
case $mode in
  runtime | quick | full) ;;
  *)
    echo "usage: $0 [runtime|quick|full]" >&2
    exit 2
    ;;
esac

# Building and running gridpack.
packages=(g++ cmake ninja-build pkg-config libzstd-dev libisal-dev libfmt-dev)
if [[ $mode != runtime ]]; then
  # Configuring and building the tests.
  packages+=(
    libexpat1-dev  # the XML tokenizer's tests hold it to expat
    zlib1g-dev  # the static build and the zlib inflater's tests
    libgtest-dev libgmock-dev
    python3  # configuring tests/packaging
    python3-xlsxwriter parallel  # the folder scripts' e2e test writes workbooks and runs them
  )
fi
if [[ $mode == full ]]; then
  packages+=(
    build-essential libbenchmark-dev
    clang-14 libclang-rt-14-dev
    python3-openpyxl python3-xlsxwriter
    unzip hyperfine time parallel
    tmux  # a real terminal for the status line's test
    dpkg-dev file  # scripts/build-deb.sh
  )
  # Node may come from elsewhere than Debian's nodejs package.
  command -v node >/dev/null 2>&1 || packages+=(nodejs)
  command -v npm >/dev/null 2>&1 || packages+=(npm)
fi
"$root/scripts/install-packages.sh" "${packages[@]}"

jobs=${GRIDPACK_JOBS:-$(nproc)}
if [[ $mode == runtime ]]; then
  # Options are given each time: the cache remembers them, and build/ may
  # have been configured for the tests before.
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DGRIDPACK_BUILD_TESTS=OFF -DGRIDPACK_BUILD_BENCHMARKS=OFF -DGRIDPACK_FUZZ=OFF
  cmake --build build -j "$jobs"  # with the tests and benchmarks off: the program and its man page
  exit 0
fi

if [[ $mode == quick ]]; then
  # A build/ configured before keeps its other options (the benchmarks, if
  # on, put the floors tool's e2e test in the quick tier); a new one leaves
  # the benchmarks out.
  options=()
  [ -f build/CMakeCache.txt ] || options+=(-DGRIDPACK_BUILD_BENCHMARKS=OFF)
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DGRIDPACK_BUILD_TESTS=ON -DGRIDPACK_FUZZ=OFF -DGRIDPACK_CLUSTER_TESTS=OFF "${options[@]}"
  cmake --build build -j "$jobs" --target quick_tests
  exit 0
fi

# Node packages used by the tests (independent Parquet readers, fixture
# writers) and by scripts/show-parquet.mjs. npm ci installs exactly what the
# lock files say.
for dir in tests/interop tests/xlsb/fixture-writer; do
  if [ -f "$dir/package-lock.json" ]; then
    if [ ! -d "$dir/node_modules" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
      (cd "$dir" && npm ci --no-audit --no-fund)
    fi
  fi
done

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DGRIDPACK_BUILD_TESTS=ON -DGRIDPACK_BUILD_BENCHMARKS=ON -DGRIDPACK_FUZZ=OFF \
  -DGRIDPACK_CLUSTER_TESTS=OFF  # root and daemons: only CI=true scripts/test.sh turns it on
cmake --build build -j "$jobs"
