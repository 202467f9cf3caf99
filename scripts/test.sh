#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite. Exits non-zero when any
# test fails. The quick tier (CTest labels unit and e2e) comes first, after
# only its own set-up (scripts/setup.sh quick); when it fails, nothing else
# runs. Then the full set-up and the whole suite, the quick tier again
# included: the full set-up adds tests to that tier (the benchmarks' floors
# tool), and one CTest run over everything keeps one summary of the suite;
# the quick tier costs well under a minute of it. Under CI=true it cross-builds gridpack.exe
# (scripts/build-windows.sh) before the rest, so that the suite also tests it under Wine;
# after the suite it checks the Debian package and the static executable
# (scripts/check-packages.sh), builds and checks the release archives
# (scripts/build-release.sh, scripts/check-release.sh), runs the README's
# Slurm array job on a one-node cluster of this machine (tests/cluster),
# runs the suite under the sanitizers
# (scripts/sanitize.sh; those builds leave NDEBUG undefined, so the
# contracts headers state as REQUIRES are checked by GRIDPACK_DCHECK across
# the whole suite) and each fuzz target for FUZZ_SECONDS (scripts/fuzz.sh). On two cores the sanitizer builds and runs take most
# of CI's time, so each fuzz target gets CI_FUZZ_SECONDS (default 20) there;
# the longer local run is in fuzz/README.md.
#
#   scripts/test.sh           # the whole suite (and, under CI=true, every stage)
#   scripts/test.sh --quick   # day-to-day: the quick set-up and build, then
#                             # only the unit and e2e tiers (no Node, corpus,
#                             # Wine, tmux or large generated workbook; the
#                             # README gives its time)
set -euo pipefail

quick=false
case ${1:-} in
  "") ;;
  --quick) quick=true ;;
  *)
    echo "usage: $0 [--quick]" >&2
    exit 2
    ;;
esac

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

# Each stage's wall time, printed as it ends, so that a slow CI run shows
# where its time went.
stage() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  echo "== stage $name: $((SECONDS - start)) s"
}

jobs=${GRIDPACK_JOBS:-$(nproc)}
quick_labels='^(unit|e2e)$'

stage setup-quick "$root/scripts/setup.sh" quick
stage quick ctest --test-dir build --output-on-failure -j "$jobs" -L "$quick_labels"
if [[ $quick == true ]]; then
  exit 0
fi

stage setup "$root/scripts/setup.sh"

if [[ "${CI:-}" == true ]]; then
  # gridpack.exe, which the suite then runs under Wine (CTest label windows).
  # The configure step registers that test now that the program exists.
  stage windows-build "$root/scripts/build-windows.sh"
  cmake -S . -B build >/dev/null
fi

# The release archives, from the programs the Windows build and the packages
# stage left (so only the archiving is new work), each unpacked and run as a
# user would.
release_archives() {
  "$root/scripts/build-release.sh"
  "$root/scripts/check-release.sh"
}

# The Slurm array job on a local cluster (CTest label cluster): it installs
# slurm-wlm and munge and starts their daemons as root, so only CI runs it,
# registering it for this one run.
cluster_tests() {
  cmake -S . -B build -DGRIDPACK_CLUSTER_TESTS=ON >/dev/null
  local status=0
  ctest --test-dir build -L cluster --no-tests=error --output-on-failure || status=$?
  cmake -S . -B build -DGRIDPACK_CLUSTER_TESTS=OFF >/dev/null
  return $status
}

stage suite ctest --test-dir build --output-on-failure -j "$jobs"

if [[ "${CI:-}" == true ]]; then
  # The Debian package from build/, the static executable from its own
  # small build folder: each converts the sample to the tested bytes.
  stage packages "$root/scripts/check-packages.sh"
  stage release release_archives
  stage cluster cluster_tests
  stage asan env SANITIZE_ONLY=asan "$root/scripts/sanitize.sh"
  stage tsan env SANITIZE_ONLY=tsan "$root/scripts/sanitize.sh"
  stage fuzz env FUZZ_SECONDS="${CI_FUZZ_SECONDS:-20}" "$root/scripts/fuzz.sh"
fi
