#!/usr/bin/env bash
# CI's check of what users install: the Debian package (built from build/,
# which the test run has built) and the static executable (its own small
# build folder). Each installed or extracted gridpack converts the sample,
# and its file must equal, byte for byte, the one the tested build writes.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

sample=examples/sample.xlsx
./build/src/cli/gridpack -i "$sample" -o "$scratch/expected.parquet" >/dev/null

# Converts the sample with $1 and compares the output with the tested build's.
convert_and_compare() {
  local program=$1 name=$2
  "$program" -i "$sample" -o "$scratch/$name.parquet" >/dev/null
  cmp "$scratch/expected.parquet" "$scratch/$name.parquet"
  echo "$name: converts $sample to the same bytes as the tested build"
}

echo "== Debian package"
deb=$("$root/scripts/build-deb.sh")
dpkg-deb -I "$deb"
contents=$(dpkg-deb -c "$deb")
echo "$contents"
depends=$(dpkg-deb -f "$deb" Depends)
[[ -n "$depends" ]] || { echo "the package has no Depends line" >&2; exit 1; }
for path in ./usr/bin/gridpack ./usr/share/man/man1/gridpack.1.gz \
            ./usr/share/bash-completion/completions/gridpack ./usr/share/doc/gridpack/copyright; do
  grep -q " $path\$" <<<"$contents" || { echo "the package lacks $path" >&2; exit 1; }
done
dpkg-deb -x "$deb" "$scratch/deb"
"$scratch/deb/usr/bin/gridpack" --version
convert_and_compare "$scratch/deb/usr/bin/gridpack" package

echo "== static executable"
static=$("$root/scripts/build-static.sh")
ls -l "$static"
ldd "$static" || true
if ldd "$static" 2>&1 | grep -Eq 'lib(zstd|isal|fmt|z|stdc\+\+|gcc_s)\.so'; then
  echo "the static executable still loads a shared library" >&2
  exit 1
fi
"$static" --version
convert_and_compare "$static" static
