#!/usr/bin/env bash
# Builds the Debian package of gridpack from a build folder (default build/,
# as scripts/setup.sh leaves it) and prints its path:
#   scripts/build-deb.sh            # build/package/gridpack_<version>_<arch>.deb
#   BUILD_DIR=other scripts/build-deb.sh
# Install it with: sudo apt-get install ./build/package/gridpack_*.deb
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
jobs=${GRIDPACK_JOBS:-$(nproc)}

# CPack reads the executable's type with file and computes Depends with
# dpkg-shlibdeps.
"$root/scripts/install-packages.sh" dpkg-dev file
if [[ ! -f "$build/CPackConfig.cmake" ]]; then
  echo "$build is not configured: run ./scripts/setup.sh runtime first" >&2
  exit 1
fi
cmake --build "$build" -j "$jobs" --target gridpack gridpack_docs >/dev/null
rm -f "$build"/package/gridpack_*.deb
(cd "$build" && cpack -G DEB --config CPackConfig.cmake >/dev/null)
ls "$build"/package/gridpack_*.deb
