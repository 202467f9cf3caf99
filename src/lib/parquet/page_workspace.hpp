// The scratch state of page building, kept from page to page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "columnar/text_ref.hpp"
#include "parquet/page_compressor.hpp"

namespace gridpack::parquet {

// The scratch buffers of page building and the compression context. Only
// one page is built at a time, so one set serves every column of a row
// group, and a wide table does not hold a set of buffers per column.
struct PageWorkspace {
  explicit PageWorkspace(PageCompressor c) : compressor(std::move(c)) {}

  PageCompressor compressor;
  std::string body;        // The page being assembled, uncompressed.
  std::string compressed;  // Its compressed bytes.
  std::vector<std::string_view> run_values;  // The non-null values of one run.
  std::vector<TextRef> run_refs;             // The same, for a run given by reference.
  std::vector<std::uint64_t> run_hashes;     // Their hashes, for dictionary lookups.
};

}  // namespace gridpack::parquet
