# The libraries the program links, found once for the whole tree.
#
# Every build: zstd (page compression) and fmt (message formatting).
# Inflating zip parts: ISA-L by default, for its speed. GRIDPACK_STATIC links
# one self-contained executable instead; Debian ships static archives of
# zstd and zlib but none of ISA-L or fmt, so that build inflates with zlib
# and compiles fmt into the program from its headers. Both inflaters decode
# the same deflate data to the same bytes, so the output files do not
# change.
#
# The Windows build is a cross build (scripts/build-windows.sh) whose
# libraries, ISA-L included, are static archives built from Debian's source
# packages into one prefix, searched through the toolchain file's
# CMAKE_FIND_ROOT_PATH.
#
# Provides: PkgConfig::ZSTD or gridpack_zstd_static (through gridpack_zstd),
# fmt::fmt, gridpack_inflate_library and GRIDPACK_INFLATE (isal or zlib).
find_package(PkgConfig REQUIRED)

add_library(gridpack_zstd INTERFACE)
add_library(gridpack_inflate_library INTERFACE)

# zstd from its static archive: both self-contained builds link it so.
function(gridpack_link_static_zstd)
  find_library(GRIDPACK_ZSTD_ARCHIVE NAMES libzstd.a REQUIRED)
  find_path(GRIDPACK_ZSTD_INCLUDE zstd.h REQUIRED)
  target_link_libraries(gridpack_zstd INTERFACE ${GRIDPACK_ZSTD_ARCHIVE})
  target_include_directories(gridpack_zstd INTERFACE ${GRIDPACK_ZSTD_INCLUDE})
endfunction()

if(WIN32)
  gridpack_link_static_zstd()

  find_library(GRIDPACK_ISAL_ARCHIVE NAMES libisal.a REQUIRED)
  find_path(GRIDPACK_ISAL_INCLUDE isa-l/igzip_lib.h REQUIRED)
  target_link_libraries(gridpack_inflate_library INTERFACE ${GRIDPACK_ISAL_ARCHIVE})
  target_include_directories(gridpack_inflate_library INTERFACE ${GRIDPACK_ISAL_INCLUDE})
  set(GRIDPACK_INFLATE isal)

  find_package(fmt REQUIRED)
elseif(GRIDPACK_STATIC)
  gridpack_link_static_zstd()

  set(ZLIB_USE_STATIC_LIBS ON)
  find_package(ZLIB REQUIRED)
  target_link_libraries(gridpack_inflate_library INTERFACE ZLIB::ZLIB)
  set(GRIDPACK_INFLATE zlib)

  add_library(fmt::fmt INTERFACE IMPORTED)
  target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY=1)
else()
  pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
  target_link_libraries(gridpack_zstd INTERFACE PkgConfig::ZSTD)

  target_link_libraries(gridpack_inflate_library INTERFACE PkgConfig::ISAL)
  set(GRIDPACK_INFLATE isal)

  find_package(fmt REQUIRED)
endif()

# The tests and benchmarks write and read deflate data with ISA-L directly.
if(NOT WIN32 AND (NOT GRIDPACK_STATIC OR GRIDPACK_BUILD_TESTS OR GRIDPACK_BUILD_BENCHMARKS))
  pkg_check_modules(ISAL REQUIRED IMPORTED_TARGET libisal)
endif()
