#!/usr/bin/env bash
# Cross-builds gridpack.exe for 64-bit Windows into build-windows/: one
# statically linked executable with nothing else to install.
#
# The compiler (MinGW-w64, POSIX threads) and Wine come from Debian by
# package name. The libraries the program links (zstd, ISA-L, fmt) are
# Debian's source packages,
# fetched with apt-get source through a private sources list (the machine's
# apt configuration is never touched; apt checks the archive's signatures)
# and built once with the cross compiler into a cache outside the clone:
#   ${XDG_CACHE_HOME:-~/.cache}/gridpack/mingw-deps/<versions>/
# so that later runs and fresh clones on the same machine reuse them. Safe
# to run again: it does only what is missing.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=${GRIDPACK_JOBS:-$(nproc)}

"$root/scripts/install-packages.sh" g++-mingw-w64-x86-64-posix wine64 nasm dpkg-dev make cmake ninja-build

cc=x86_64-w64-mingw32-gcc-posix
toolchain="$root/cmake/mingw-w64-x86_64.cmake"

# Debian 12's own versions of the libraries (bookworm main), pinned so that
# the build is the same on every machine; the Linux build uses the same
# upstream releases.
sources=(libzstd=1.5.4+dfsg2-5 libisal=2.30.0-5 fmtlib=9.1.0+ds1-2)
compiler_version=$($cc -dumpfullversion)
key="gcc-${compiler_version}_$(IFS=_; echo "${sources[*]}" | tr '=' '-')"

cache=${GRIDPACK_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/gridpack}
prefix="$cache/mingw-deps/$key"

# Writes a deb-src entry for bookworm main, from the Debian mirror the
# machine's own apt sources use and with the Debian archive keyring, into
# the private sources folder $1.
write_private_sources() {
  local mirror
  mirror=$(cat /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null |
           grep -oE '(https?|file)://[^ ]*/debian/?( |$)' | head -n 1 | tr -d ' ' || true)
  if [ -z "$mirror" ]; then
    echo "build-windows: no Debian mirror found in the machine's apt sources" >&2
    exit 1
  fi
  printf 'Types: deb-src\nURIs: %s\nSuites: bookworm\nComponents: main\nSigned-By: %s\n' \
    "$mirror" /usr/share/keyrings/debian-archive-keyring.gpg >"$1/debian-src.sources"
}

build_dependencies() {
  local work
  work=$(mktemp -d "$cache/mingw-deps/work.XXXXXX")
  # apt's download user must be able to write here.
  chmod 755 "$work"
  mkdir -p "$work/parts" "$work/lists/partial" "$work/cache/archives/partial" "$work/stage"
  write_private_sources "$work/parts"
  local apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/parts"
                     -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache"
                     -o APT::Sandbox::User=root)
  apt-get "${apt_options[@]}" update
  (cd "$work" && apt-get "${apt_options[@]}" source --download-only "${sources[@]}")
  (cd "$work" && for dsc in *.dsc; do dpkg-source --no-check -x "$dsc" >/dev/null; done)
  local stage="$work/stage"
  mkdir -p "$stage/include/isa-l" "$stage/lib"

  echo "build-windows: building zstd"
  local zstd_dir
  zstd_dir=$(echo "$work"/libzstd-*/)
  make -C "$zstd_dir/lib" -j "$jobs" libzstd.a CC=$cc AR=x86_64-w64-mingw32-ar \
    ZSTD_LEGACY_SUPPORT=0 ZSTD_NO_ASM=1 >"$work/zstd.log"
  cp "$zstd_dir/lib/libzstd.a" "$stage/lib/"
  cp "$zstd_dir/lib/zstd.h" "$zstd_dir/lib/zstd_errors.h" "$zstd_dir/lib/zdict.h" "$stage/include/"

  echo "build-windows: building ISA-L"
  local isal_dir
  isal_dir=$(echo "$work"/libisal-*/)
  # Its assembler probes print compiler errors on the way; they are expected.
  make -C "$isal_dir" -f Makefile.unx -j "$jobs" arch=mingw CC=$cc AS=nasm \
    lib_name=libisal.a libisal.a >"$work/isal.log" 2>&1
  cp "$isal_dir/libisal.a" "$stage/lib/"
  cp "$isal_dir"/include/*.h "$stage/include/isa-l/"

  echo "build-windows: building fmt"
  local fmt_dir
  fmt_dir=$(echo "$work"/fmtlib-*/)
  cmake -S "$fmt_dir" -B "$work/fmt-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$stage" -DCMAKE_INSTALL_LIBDIR=lib \
    -DFMT_TEST=OFF -DFMT_DOC=OFF -DFMT_INSTALL=ON >"$work/fmt.log"
  cmake --build "$work/fmt-build" -j "$jobs" >>"$work/fmt.log"
  cmake --install "$work/fmt-build" >>"$work/fmt.log"

  # Published whole or not at all: a run cut short leaves only its work folder.
  rm -rf "$prefix"
  mv "$stage" "$prefix"
  rm -rf "$work"
}

mkdir -p "$cache/mingw-deps"
(
  # One builder at a time; a second run waits and then finds the prefix.
  flock 9
  if [ ! -d "$prefix" ]; then
    echo "build-windows: building ${sources[*]} for Windows into $prefix"
    build_dependencies
  fi
) 9>"$cache/mingw-deps/.lock"

cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DGRIDPACK_WINDOWS_DEPS="$prefix" -DCMAKE_BUILD_TYPE=Release \
  -DGRIDPACK_BUILD_TESTS=OFF -DGRIDPACK_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-windows -j "$jobs" --target gridpack
echo "build-windows: $root/build-windows/src/cli/gridpack.exe"
