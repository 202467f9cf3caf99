// The page-building state that the column writers of one file share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "parquet/page_compressor.hpp"

namespace gridpack::parquet {

// What the column writers of one file share. Only one column writes a page
// at a time, so one compression context and one set of page buffers serve
// them all, and a wide table does not hold a set of buffers per column.
struct PageWorkspace {
  explicit PageWorkspace(PageCompressor c) : compressor(std::move(c)) {}

  PageCompressor compressor;
  std::string body;        // The page being assembled, uncompressed.
  std::string compressed;  // Its compressed bytes.
  std::string page;        // A dictionary page: header and compressed bytes.
  std::vector<std::string_view> run_values;  // The non-null values of one run.
  std::vector<std::uint64_t> run_hashes;     // Their hashes, for dictionary lookups.
};

}  // namespace gridpack::parquet
