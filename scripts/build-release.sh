#!/usr/bin/env bash
# Builds the release artifacts of this version into dist/ and prints their
# paths:
#   gridpack-<version>-x86_64-linux.tar.gz    the static gridpack, its man
#                                             page, completions, README, LICENSE
#   gridpack-<version>-x86_64-windows.zip     gridpack.exe, README, LICENSE
#   gridpack_<version>_amd64.deb              the Debian package
#   SHA256SUMS                                sha256sum's lines for the three
# Each archive holds one folder named like the archive itself.
#
# The programs come from the usual build scripts (scripts/build-static.sh,
# scripts/build-windows.sh, scripts/build-deb.sh, which needs build/
# configured: scripts/setup.sh). Each builds only what is out of date, so
# after CI has built all three this takes seconds. The archives' entries are
# sorted, owned by root and dated at the last commit (SOURCE_DATE_EPOCH
# when set), so the same sources and programs give the same archive bytes.
# scripts/check-release.sh checks dist/.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
dist="$root/dist"

"$root/scripts/install-packages.sh" zip binutils binutils-mingw-w64-x86-64 >&2
static=$("$root/scripts/build-static.sh")
"$root/scripts/build-windows.sh" >&2
exe="$root/build-windows/src/cli/gridpack.exe"
deb=$("$root/scripts/build-deb.sh")

version=$("$static" --version)
version=${version#gridpack }
deb_version=$(dpkg-deb -f "$deb" Version)
if [[ ! $version =~ ^[0-9][0-9A-Za-z.+~-]*$ || $deb_version != "$version" ]]; then
  echo "build-release: the static gridpack says version '$version', the package '$deb_version'" >&2
  exit 1
fi
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 0)}
# The Windows strip writes this time, not the current one, into the
# program's header.
export SOURCE_DATE_EPOCH=$epoch

rm -rf "$dist"
mkdir -p "$dist"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

# Fixes the modes and dates of everything under folder $1.
settle() {
  find "$1" -type d -exec chmod 755 {} +
  find "$1" -type f -exec chmod 644 {} +
  find "$1" -exec touch -h -d "@$epoch" {} +
}

linux="gridpack-$version-x86_64-linux"
mkdir -p "$stage/$linux/doc" "$stage/$linux/complete"
strip -o "$stage/$linux/gridpack" "$static"
# The man page and completions as build/ generated them for the package.
cp build/docs/gridpack.1 "$stage/$linux/doc/gridpack.1"
cp build/packaging/completion/gridpack.bash "$stage/$linux/complete/gridpack.bash"
cp build/packaging/completion/_gridpack "$stage/$linux/complete/_gridpack"
cp README.md LICENSE "$stage/$linux/"
settle "$stage/$linux"
chmod 755 "$stage/$linux/gridpack"
tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner --format=gnu -cf - "$linux" |
  gzip -9 -n >"$dist/$linux.tar.gz"

windows="gridpack-$version-x86_64-windows"
mkdir -p "$stage/$windows"
x86_64-w64-mingw32-strip -o "$stage/$windows/gridpack.exe" "$exe"
cp README.md LICENSE "$stage/$windows/"
settle "$stage/$windows"
# Zip stores local time: UTC here, so the dates do not depend on the machine.
(cd "$stage" && find "$windows" | LC_ALL=C sort | TZ=UTC zip -q -X -9 "$dist/$windows.zip" -@)

cp "$deb" "$dist/"

(cd "$dist" && sha256sum -- "$linux.tar.gz" "$windows.zip" "$(basename "$deb")" >SHA256SUMS)
ls -1 "$dist"/*
