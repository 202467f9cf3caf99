// The entries of a zip archive's central directory, for the floors tool:
// where each part's compressed bytes lie and what they inflate to. Zip64 is
// not read (no benchmark workbook needs it); such an archive is an error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace gridpack::bench {

struct ZipEntry {
  std::string name;
  std::uint16_t method = 0;       // 0 stored, 8 deflate
  std::uint32_t crc32 = 0;
  std::uint32_t uncompressed_size = 0;
  std::string_view data;          // the compressed bytes, inside the archive's bytes
};

// Every entry of `archive` (the whole file's bytes, which must outlive the
// result), in directory order.
Result<std::vector<ZipEntry>> read_zip_entries(std::string_view archive);

}  // namespace gridpack::bench
