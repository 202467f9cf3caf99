#!/usr/bin/env bash
# CI's check of dist/ as scripts/build-release.sh leaves it, done as a user
# who downloads it would: SHA256SUMS matches and names exactly the three
# artifacts; each archive, unpacked into an empty folder, holds one folder
# named like the archive with exactly the files it should, LICENSE and
# README equal to the clone's; and the program from each (gridpack.exe under
# Wine, the package's /usr/bin/gridpack) converts corpus workbooks to the
# same bytes as the tested build in build/.
#
#   scripts/check-release.sh [DIST]     # default dist/
#
# The corpus is ../shared/corpus next to the clone. Wine's prefix is kept in
# build/release-wine between runs ($WINEPREFIX when set), so only the first
# run pays for creating it.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
dist=$(cd "${1:-dist}" && pwd)
corpus="$root/../shared/corpus"
tested="$root/build/src/cli/gridpack"
books=(edr/Test10x10000.xlsb poi/51585.xlsx)
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
export WINEPREFIX=${WINEPREFIX:-$root/build/release-wine} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

fail() {
  echo "check-release: $*" >&2
  exit 1
}

[[ -x $tested ]] || fail "no tested build at $tested: run scripts/setup.sh first"
[[ -d $corpus ]] || fail "the shared corpus is missing: expected the workbooks at $corpus"
scratch=$(mktemp -d)
wine_started=false
cleanup() {
  if $wine_started; then "$wineserver" -k 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

mkdir "$scratch/expected"
for book in "${books[@]}"; do
  [[ -f $corpus/$book ]] || fail "the corpus lacks $book"
  "$tested" -i "$corpus/$book" -o "$scratch/expected/$(basename "$book").parquet" >/dev/null
done

echo "== SHA256SUMS"
(cd "$dist" && sha256sum --strict -c SHA256SUMS)
version=$("$tested" --version)
version=${version#gridpack }
linux="gridpack-$version-x86_64-linux"
windows="gridpack-$version-x86_64-windows"
deb="gridpack_${version}_amd64.deb"
listed=$(awk '{ print $2 }' "$dist/SHA256SUMS" | sed 's/^\*//' | LC_ALL=C sort)
wanted=$(printf '%s\n' "$deb" "$linux.tar.gz" "$windows.zip" | LC_ALL=C sort)
[[ $listed == "$wanted" ]] || fail "SHA256SUMS lists"$'\n'"$listed"$'\n'"instead of"$'\n'"$wanted"
present=$(cd "$dist" && ls -1 | LC_ALL=C sort)
[[ $present == "$(printf '%s\n' SHA256SUMS $wanted | LC_ALL=C sort)" ]] ||
  fail "dist/ holds"$'\n'"$present"

# Checks that folder $1, an archive unpacked into an empty folder, holds
# exactly the folder $2 with exactly the files listed after it.
check_layout() {
  local unpacked=$1 top=$2
  shift 2
  local entries
  entries=$(cd "$unpacked" && ls -1A)
  [[ $entries == "$top" ]] || fail "$top: the archive's top level holds '$entries', not one folder $top"
  local files
  files=$(cd "$unpacked/$top" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
  [[ $files == "$(printf '%s\n' "$@" | LC_ALL=C sort)" ]] ||
    fail "$top holds"$'\n'"$files"$'\n'"instead of"$'\n'"$(printf '%s\n' "$@")"
  cmp "$unpacked/$top/LICENSE" LICENSE
  cmp "$unpacked/$top/README.md" README.md
}

# Converts each workbook with the command "$@" (its last two words are
# -i/-o paths made by the function given as $1) and compares the bytes.
convert_and_compare() {
  local name=$1 path_of=$2
  shift 2
  mkdir -p "$scratch/out-$name"
  for book in "${books[@]}"; do
    local output="$scratch/out-$name/$(basename "$book").parquet"
    "$@" -i "$("$path_of" "$corpus/$book")" -o "$("$path_of" "$output")" >/dev/null
    cmp "$scratch/expected/$(basename "$book").parquet" "$output"
  done
  echo "$name: converts ${books[*]} to the same bytes as the tested build"
}
as_is() { echo "$1"; }
# The Z: drive path Wine gives a host path.
windows_path() { echo "Z:${1//\//\\}"; }

echo "== $linux.tar.gz"
mkdir "$scratch/linux"
tar -C "$scratch/linux" -xzf "$dist/$linux.tar.gz"
check_layout "$scratch/linux" "$linux" gridpack LICENSE README.md doc/gridpack.1 \
  complete/gridpack.bash complete/_gridpack
[[ -x $scratch/linux/$linux/gridpack ]] || fail "$linux/gridpack is not executable"
if ldd "$scratch/linux/$linux/gridpack" 2>&1 | grep -q '=>'; then
  fail "$linux/gridpack loads shared libraries"
fi
[[ $("$scratch/linux/$linux/gridpack" --version) == "gridpack $version" ]] || fail "$linux/gridpack: wrong --version"
convert_and_compare linux as_is "$scratch/linux/$linux/gridpack"

echo "== $windows.zip"
mkdir "$scratch/windows"
(cd "$scratch/windows" && unzip -q "$dist/$windows.zip")
check_layout "$scratch/windows" "$windows" gridpack.exe LICENSE README.md
mkdir -p "$WINEPREFIX"
# One persistent server for the runs below; the first start in a fresh
# prefix fills it. Services wineboot starts would hold a captured pipe open.
"$wineserver" -p || true  # a server already running for the prefix also serves
wine_started=true
"$wine" wineboot --init >/dev/null 2>&1
convert_and_compare windows windows_path "$wine" "$scratch/windows/$windows/gridpack.exe"

echo "== $deb"
mkdir "$scratch/deb"
dpkg-deb -x "$dist/$deb" "$scratch/deb"
copyright="$scratch/deb/usr/share/doc/gridpack/copyright"
grep -qx 'License: Apache-2.0' "$copyright" || fail "the package's copyright file does not say License: Apache-2.0"
[[ $(dpkg-deb -f "$dist/$deb" Version) == "$version" ]] || fail "$deb: wrong Version"
convert_and_compare package as_is "$scratch/deb/usr/bin/gridpack"
echo "check-release: dist/ is complete and every program in it converts like the tested build"
